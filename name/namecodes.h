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
    QString why;   // for a character without a code: why the box has none (the tip's second line)
};

// `ownCode` is codeForBox's answer for the box's text, `heldCode` the code the position holds.
BoxNote noteForBox(const QString &text, const std::optional<QString> &ownCode, const QString &heldCode);

// The same, with why a character has no code in this box: boxes 2..4 do not consult the
// table, so a character it lists still has none there; box 1 names the table to add it to.
BoxNote noteForBox(int position, const QString &text, const std::optional<QString> &ownCode, const QString &heldCode,
                   const QString &tableText);

// A code that no character stands for, as a box shows it: "[A1FE]". It is no character a box
// takes, so it is shown only where nothing can be typed (an empty box's placeholder).
QString unknownCodeText(const QString &code);

// The name a save holds, one character per position, read back through the built-in codes,
// "亚" and the table text (the last record of a code wins); an empty position (00 00) gives an
// empty text, a code nothing knows its unknownCodeText.
std::array<QString, positionCount> decodeName(const QByteArray &nameBytes, const QString &tableText);

// The codes of the name a save holds, one per position: four hex digits, empty for 00 00
// (the name write puts 0000 back for it).
NameCodes codesOf(const QByteArray &nameBytes);

// What the four boxes show of a name read from a save: each position's character, an empty
// text where the position is empty or its code stands for no character (the placeholder then
// shows the code), with the notes that the held codes write it back unchanged.
struct ReadName {
    NameCodes codes;
    std::array<QString, positionCount> texts;
    std::array<BoxNote, positionCount> notes;
};
ReadName readName(const QByteArray &nameBytes, const QString &tableText);

} // namespace namecodes
