#pragma once

#include "message.h"

#include <QString>
#include <optional>

// mingzi.txt in AppDir: the codes of the characters a name may use beyond letters and digits.
// Only its first line counts, the table text: 5-character records without separator, the
// character followed by its code as four hex digits, high byte first ("亚889F").
// Positions count characters of the decoded text, so a record is always 5 of them.
namespace chartable {

inline const QString fileName = QStringLiteral("\\mingzi.txt");
constexpr int codeLength = 4;
constexpr int recordLength = 1 + codeLength;

// The table text, read afresh; a missing, empty or unreadable file is an empty table.
QString readTable(const QString &appDir);

// The character list the character table window shows: a blank before the character of every
// record. A short last record still lists its character.
QString listText(const QString &tableText);

// The code recorded for a one-character text: the characters after the last record of it
// (fewer than four if the table ends sooner), or nothing when no record has it.
std::optional<QString> lookup(const QString &tableText, const QString &character);

// Adds one record to AppDir\mingzi.txt as typed into the character table window
// (character box, code box): at the end of the first line, or before a short last record so
// that it is found; every other line of the file stays as it was. A message says what was refused or failed; the file is then
// left as it was. Codes are stored as typed: no check for hex digits or duplicates.
std::optional<Message> addRecord(const QString &appDir, const QString &character, const QString &code);

} // namespace chartable
