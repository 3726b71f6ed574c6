#pragma once

#include "chartable.h"
#include "message.h"

#include <QString>
#include <optional>

// The character table (AppDir\mingzi.txt) as the windows see it: the list the character table
// window shows and the record it adds. The windows reach the table only through here.
namespace nametable {

// A record's code: four hex digits, high byte first.
inline constexpr int codeLength = chartable::codeLength;

// The list of the table's characters, read afresh.
QString listText(const QString &appDir);

// Adds the character with its code as typed; a message says what was refused or failed.
std::optional<Message> addRecord(const QString &appDir, const QString &character, const QString &code);

} // namespace nametable
