#pragma once

#include "message.h"
#include "namecodes.h"

#include <QByteArray>
#include <QLineEdit>
#include <array>
#include <optional>

// What the four name boxes show about their codes: a tool tip with the code the write will
// use, a tinted box for a character that has no code of its own, and the slot's current
// name as the placeholder of the empty boxes.
class NameBoxMarks {
public:
    static inline const QColor markColour{0xFF, 0xD8, 0xD8};

    explicit NameBoxMarks(std::array<QLineEdit *, namecodes::positionCount> boxes);

    // After a change of box `position` (1..4): `ownCode` is the code its text has, if any,
    // `heldCode` the code the position holds now.
    void mark(int position, const std::optional<QString> &ownCode, const QString &heldCode);

    // The name the slot holds in the save (its eight bytes), decoded with the table text.
    void showSavedName(const std::optional<QByteArray> &nameBytes, const QString &tableText);

    // The question to ask before a name write while a box shows a character without a code.
    std::optional<Message> questionBeforeWrite() const;

private:
    std::array<QLineEdit *, namecodes::positionCount> m_boxes;
    std::array<QString, namecodes::positionCount> m_withoutCode;   // tool tip of a marked box
};
