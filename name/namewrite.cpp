/*
 * Turns the four name codes into the eight bytes of a slot's name field and writes them into the
 * save file in place. The path-taking writeName opens the save for reading and writing, then hands
 * it to the other writeName. That one checks the path and the slot, lets the backups keep a copy,
 * and then writes one byte run at the slot's name offset.
 */
#include "namewrite.h"

#include "hextext.h"
#include "savebackup.h"
#include "savelayout.h"

namespace namewrite {

// Each of the four codes gives two bytes of the name field.
static_assert(savelayout::nameLength == 2 * namecodes::positionCount);

QByteArray nameBytes(const namecodes::NameCodes &codes)
{
    QByteArray bytes;
    bytes.reserve(savelayout::nameLength);
    for (const QString &code : codes) {
        // For "1A2B" this takes "1A" and then "2B"; the mask keeps only the low byte of each
        // value.
        bytes.append(char(HexToInt(QStringView(code).left(2)) & 0xFF));
        bytes.append(char(HexToInt(QStringView(code).right(2)) & 0xFF));
    }
    return bytes;
}

std::optional<Message> writeName(const QString &savePathText, const paths::WinePrefixes &prefixes, std::optional<int> slot,
                                 const namecodes::NameCodes &codes, SaveBackups &backups)
{
    return writeName(savePathText, fileaccess::openRegular(savePathText, fileaccess::Access::ReadWrite, prefixes), slot, codes,
                     backups);
}

std::optional<Message> writeName(const QString &savePathText, fileaccess::OpenFile save, std::optional<int> slot,
                                 const namecodes::NameCodes &codes, SaveBackups &backups)
{
    if (savePathText.isEmpty())
        return messages::emptySavePath;
    if (!slot)
        return std::nullopt;
    Q_ASSERT(*slot >= 1 && *slot <= savelayout::slotCount);

    // A refusal from the backups stops the write before any byte of the save changes.
    if (std::optional<Message> refused = backups.beforeWrite(save))
        return refused;

    const ByteRun run{savelayout::offsetOf(*slot, savelayout::nameField), nameBytes(codes)};
    // The open save is moved into the write, so it cannot be used after this line.
    return saveWriteMessage(writeInPlace(std::move(save), {run}));
}

} // namespace namewrite
