#pragma once

#include "inplacewriter.h"
#include "message.h"
#include "namecodes.h"

#include <QByteArray>
#include <QString>
#include <optional>

class SaveBackups;

// The name write: the four name codes into the name field of a save slot.
namespace namewrite {

// The eight bytes of the name field: for each code, HexToInt of its first two characters,
// then of its last two (an empty code gives 0, 0; a one-character code that character twice).
QByteArray nameBytes(const namecodes::NameCodes &codes);

// Writes the name into slot 1..4 of the save file named by the path text: exactly the eight
// bytes of the name field, nothing around them. An empty path text is refused before
// anything else; without a chosen slot nothing happens. The save file is backed up before
// the first write to it in this run. A message tells what went wrong; none on success.
std::optional<Message> writeName(const QString &savePathText, const paths::WinePrefixes &prefixes, std::optional<int> slot,
                                 const namecodes::NameCodes &codes, SaveBackups &backups);

// The same through the save opened already for ReadWrite (openRegular of the path text): the
// kept copy and the write go through that one file.
std::optional<Message> writeName(const QString &savePathText, fileaccess::OpenFile save, std::optional<int> slot,
                                 const namecodes::NameCodes &codes, SaveBackups &backups);

} // namespace namewrite
