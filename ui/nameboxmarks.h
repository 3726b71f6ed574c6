#pragma once

#include "editingsession.h"

#include <QColor>
#include <QLineEdit>
#include <array>

// What the four name boxes show about their codes: a tool tip with the code the write will
// use, a tinted box for a character that has no code of its own, and as the placeholder of
// an empty box the character its held code writes.
class NameBoxMarks {
public:
    static inline const QColor markColour{0xFF, 0xD8, 0xD8};

    explicit NameBoxMarks(std::array<QLineEdit *, namecodes::positionCount> boxes) : m_boxes(boxes) {}

    // Box `position` (1..4) shows its note.
    void mark(int position, const namecodes::BoxNote &note);

    // The characters the name write puts, one per position.
    void showPlaceholders(const std::array<QString, namecodes::positionCount> &name);

    // The boxes take the name the session holds (a slot's name just read, or none), with its
    // marks and placeholders; each box that holds a code opens the next one.
    void showName(const EditingSession &session);

private:
    std::array<QLineEdit *, namecodes::positionCount> m_boxes;
};
