#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

// The codes behind the four name boxes of the main window (positions 1..4, one character
// each). A code is what the name write stores for that character: normally four hex digits,
// empty while the box has never had a known character.
namespace namecodes {

constexpr int positionCount = 4;

using NameCodes = std::array<QString, positionCount>;

// The game's own code for one of the 62 ASCII letters and digits (case-sensitive),
// as four upper-case hex digits; nothing for any other text.
std::optional<QString> builtInCode(const QString &text);

// The code box `position` (1..4) takes when its text changes to `text`; nothing means
// it keeps the code it had. Letters and digits use the built-in code anywhere. Only the
// first box consults the table text (the last record of the character wins, over a
// built-in code too); the other boxes know only "亚".
std::optional<QString> codeForBox(int position, const QString &text, const QString &tableText);

// The same for a change of box `position`, updating `codes`. The first box reads
// AppDir\mingzi.txt afresh each time, so records added meanwhile count. Returns the code the
// text has (codeForBox's answer).
std::optional<QString> boxChanged(NameCodes &codes, int position, const QString &text, const QString &appDir);

// What a name box tells the player about the code its position will write: the tool tip,
// and whether the box holds a character that has no code of its own (the write then stores
// the code an earlier character left, or 0000).
struct BoxNote {
    QString toolTip;
    bool characterWithoutCode = false;
};

// `ownCode` is codeForBox's answer for the box's text, `heldCode` the code the position holds.
BoxNote noteForBox(const QString &text, const std::optional<QString> &ownCode, const QString &heldCode);

// The name a save holds, one character per position, read back through the built-in codes,
// "亚" and the table text (the last record of a code wins); an empty position (00 00) gives an
// empty text, a code nothing knows gives "？".
std::array<QString, positionCount> decodeName(const QByteArray &nameBytes, const QString &tableText);

} // namespace namecodes
