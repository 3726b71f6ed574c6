#pragma once

#include "message.h"
#include "paths.h"
#include "savelayout.h"

#include <QByteArray>
#include <QString>
#include <optional>

class SaveBackups;

namespace fileaccess {
class OpenFile;
struct FileIdentity;
}

// What a slot load keeps of the save file: its size and its bytes up to the end of the
// last slot's name field (the window shows the name too). Loading reads no more than that, so a huge file costs the
// same as a small one, and the window behaves as if the whole file had been read.
struct SaveBuffer {
    qint64 length = 0;
    QByteArray head;
};

namespace saveslot {

// Reads the save file named by the path text; nothing when it cannot be opened (missing,
// a folder, unreadable, empty path). Never creates a file.
std::optional<SaveBuffer> read(const QString &savePathText, const paths::WinePrefixes &prefixes);

// The same through a save opened already (openRegular), read from its start.
std::optional<SaveBuffer> read(const fileaccess::OpenFile &save);

// The slot's ten values, or nothing when the file is shorter than the slot needs.
std::optional<SlotValues> values(const SaveBuffer &buffer, int slot);

// The eight bytes of the slot's name field, or nothing when the file is too short for them.
std::optional<QByteArray> nameBytes(const SaveBuffer &buffer, int slot);

} // namespace saveslot

// Writes the slot's values into the save file: twelve bytes (the weapon twice and one
// byte cleared), nothing else, all or none of them (writeAllOrNothing). A message when the
// path is empty or the file could not be written; nothing on success. The save file is backed
// up before its first write in a run.
std::optional<Message> CommitSlot(const QString &savePathText, const paths::WinePrefixes &prefixes, int slot, const SlotValues &values,
                                  SaveBackups &backups);

// The same through the save opened already for ReadWrite (openRegular of the path text): the
// kept copy and the write go through that one file, whatever the path names by then. On
// success `written` (when given) is the file the save's name leads to afterwards: the commit
// puts a new file in the old one's place.
std::optional<Message> CommitSlot(const QString &savePathText, const paths::WinePrefixes &prefixes, fileaccess::OpenFile save, int slot,
                                  const SlotValues &values, SaveBackups &backups, fileaccess::FileIdentity *written = nullptr);

// What a byte edit wrote, as numbers, for the note that follows it.
struct ByteEdit {
    qint64 offset = 0;
    quint8 value = 0;
    qint64 lengthBefore = 0;   // the save file's length before the write
    qint64 lengthAfter = 0;    // longer when the offset lay at or past the end
};

// Writes one byte at any offset of the save file, both given as hex text; a write past
// the end lengthens the file. On success `written` (when given) says what was written.
std::optional<Message> EditSaveByte(const QString &savePathText, const paths::WinePrefixes &prefixes, const QString &offsetText,
                                    const QString &valueText, SaveBackups &backups, ByteEdit *written = nullptr);

// The same through the save opened already for ReadWrite (openRegular of the path text): the
// kept copy, the length before and the write all come from that one file.
std::optional<Message> EditSaveByte(const QString &savePathText, fileaccess::OpenFile save, const QString &offsetText,
                                    const QString &valueText, SaveBackups &backups, ByteEdit *written = nullptr);
// The question to ask before a byte edit that would lengthen the save (its offset lies at or
// past the end; a far offset would grow the file by megabytes of zeros): it names the old and
// the new length. Nothing for an edit inside the file, or one EditSaveByte refuses anyway.
std::optional<Message> byteEditQuestion(const QString &savePathText, const paths::WinePrefixes &prefixes, const QString &offsetText,
                                        const QString &valueText);

// The note after a byte edit: "已在地址 6A4 写入值 2B", and how the file grew when it did.
QString byteEditNote(const ByteEdit &edit);

// The words of the slot writes and the byte edit.
namespace saveslot::texts {
inline const QString saveNotFound = QStringLiteral("记录文件没有找到！");
inline const QString offsetBox = QStringLiteral("地址");
inline const QString offsetToFill = QStringLiteral("要修改的地址");
inline const QString valueBox = QStringLiteral("值");
inline const QString valueToFill = QStringLiteral("要写入的值");
inline const QString fillHexBox = QStringLiteral("请先填写%1（16进制）！");
inline const QString notHex = QStringLiteral("%1“%2”中有不是16进制数字的字符（只能用 0-9 和 A-F），存档没有改动。");
inline const QString byteWritten = QStringLiteral("已在地址 %1 写入值 %2");
inline const QString byteEditTitle = QStringLiteral("确定修改");
inline const QString lengthensSave = QStringLiteral("地址 %1 在存档文件的末尾之后：写入会把存档文件由 %2 字节加长到 %3 字节"
                                                    "（中间补 0）。\n仍然写入吗？");
inline const QString saveLengthened = QStringLiteral("，存档文件由 %1 字节加长到 %2 字节");
} // namespace saveslot::texts
