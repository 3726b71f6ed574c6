#pragma once

#include "message.h"
#include "paths.h"
#include "savelayout.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace fileaccess {
class OpenFile;
}

// Checks of the save box's file before anything is read from it or written into it: the
// player may have chosen a picture, an archive or a program instead of the save, or a save
// too short for the chosen slot. They only tell; the caller decides what to refuse.
namespace savefilecheck {

// How many bytes from the file's start otherFormat looks at (a program's header lies further in).
constexpr qint64 headLength = 4096;

// The one sentence that names a file of a known other format ("这是一张 JPG 图片，不是存档文件。"),
// from its first bytes and its file name; nothing when it may be a save. The game's picture
// archives have no signature of their own and are known by their ending ".pd2".
std::optional<QString> otherFormat(QByteArrayView head, QStringView fileName);

// The check when the save path is set and before every write into the save: a folder, a
// pipe or a device, a file another program holds without sharing, a file of another format,
// or a path on a drive letter that no Wine prefix has. Nothing when the file may be a save,
// and when it is otherwise missing or unreadable (loading reports that).
std::optional<Message> checkSavePath(const QString &savePathText, const paths::WinePrefixes &prefixes);

// The same for the save the path text was opened as already (openRegular, for reading or
// writing), whether or not it opened: what the open found is told, the path is not opened again.
std::optional<Message> checkSavePath(const QString &savePathText, const paths::WinePrefixes &prefixes, const fileaccess::OpenFile &opened);

// The same check of a save that is open already (for a write, which then goes through this
// file): its head is read through the open file, the path is not opened again.
std::optional<Message> checkOpenedSave(const fileaccess::OpenFile &save);

// A slot the file is too short for: for its values 1718 + 64·(k−1) bytes, for its name
// 1732 + 64·(k−1). One message that names the slot and the file's length; nothing when the
// part fits, or for a slot number outside 1..4.
std::optional<Message> slotTooShort(qint64 fileLength, int slot,
                                    savelayout::SlotPart part = savelayout::SlotPart::Values);

} // namespace savefilecheck
