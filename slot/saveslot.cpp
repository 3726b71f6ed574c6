#include "saveslot.h"

#include "atomicwriter.h"
#include "fileaccess.h"
#include "hextext.h"
#include "inplacewriter.h"
#include "savebackup.h"

#include <QFile>

#include <algorithm>

namespace saveslot {

std::optional<SaveBuffer> read(const QString &savePathText, const paths::WinePrefixes &prefixes)
{
    // Only regular files, checked on the open file: a pipe or a device is no save file.
    return read(fileaccess::openRegular(savePathText, fileaccess::Access::Read, prefixes));
}

std::optional<SaveBuffer> read(const fileaccess::OpenFile &save)
{
    QFile file;
    if (!save.lendTo(file) || !file.seek(0))
        return std::nullopt;
    SaveBuffer buffer;
    buffer.length = file.size();
    buffer.head = file.read(std::min(buffer.length, savelayout::headLength));
    if (buffer.head.size() < std::min(buffer.length, savelayout::headLength))
        return std::nullopt;
    return buffer;
}

std::optional<SlotValues> values(const SaveBuffer &buffer, int slot)
{
    // A short file leaves the window's values as they were rather than half-loaded. A slot
    // number outside 1..4 would take its offsets from other parts of the file, or before it.
    if (slot < 1 || slot > savelayout::slotCount)
        return std::nullopt;
    if (buffer.length < savelayout::minimumLength(slot) || buffer.head.size() < savelayout::minimumLength(slot))
        return std::nullopt;
    SlotValues result{};
    for (std::size_t e = 0; e < result.size(); ++e)
        result[e] = quint8(buffer.head[savelayout::offsetOf(slot, savelayout::valueFields[e])]);
    return result;
}

std::optional<QByteArray> nameBytes(const SaveBuffer &buffer, int slot)
{
    const qint64 base = savelayout::offsetOf(slot, savelayout::nameField);
    if (buffer.head.size() < base + savelayout::nameLength)
        return std::nullopt;
    return buffer.head.mid(base, savelayout::nameLength);
}

} // namespace saveslot

namespace {

// The commit's bytes as runs: neighbouring bytes of the layout's commit writes go out
// together (four runs per slot).
QList<ByteRun> commitRuns(int slot, const SlotValues &values)
{
    QList<ByteRun> runs;
    for (const savelayout::CommitWrite &write : savelayout::commitWrites) {
        const qint64 offset = savelayout::offsetOf(slot, write.field);
        // Every value the window holds fits a byte (a loaded byte, or a selector position).
        const char byte = write.value ? char(quint8(values[std::size_t(*write.value)])) : '\0';
        if (!runs.isEmpty() && runs.back().offset + runs.back().bytes.size() == offset)
            runs.back().bytes.append(byte);
        else
            runs.append(ByteRun{offset, QByteArray(1, byte)});
    }
    return runs;
}

} // namespace

std::optional<Message> CommitSlot(const QString &savePathText, const paths::WinePrefixes &prefixes, int slot, const SlotValues &values,
                                  SaveBackups &backups)
{
    return CommitSlot(savePathText, prefixes, fileaccess::openRegular(savePathText, fileaccess::Access::ReadWrite, prefixes), slot, values,
                      backups);
}

std::optional<Message> CommitSlot(const QString &savePathText, const paths::WinePrefixes &prefixes, fileaccess::OpenFile save, int slot,
                                  const SlotValues &values, SaveBackups &backups, fileaccess::FileIdentity *written)
{
    if (savePathText.isEmpty())
        return messages::emptySavePath;
    if (slot < 1 || slot > savelayout::slotCount)
        return std::nullopt;
    if (auto refused = backups.beforeWrite(save))
        return refused;

    // The slot's bytes lie in two blocks apart: a commit cut off between them would leave a
    // slot whose two weapon bytes disagree, so the save takes all of them or none.
    const WriteStatus status = writeAllOrNothing(savePathText, std::move(save), commitRuns(slot, values), prefixes, written);
    // The writer never creates a file. Only a missing one is "not found"; a read-only file,
    // a folder or a pipe is told in the words of the other writes of the save.
    if (status == WriteStatus::Missing)
        return messages::error(saveslot::texts::saveNotFound);
    return saveWriteMessage(status);
}

namespace {

// The byte edit's boxes must hold hex digits only: the hex reading counts any other character
// (a blank, "G", "x", a full-width digit) as 0, and an empty box as 0, which would write a
// byte the player never meant, at offset 0 for an empty address.
std::optional<Message> checkHexBox(const QString &text, const QString &box, const QString &whatToFill)
{
    if (text.isEmpty())
        return messages::error(saveslot::texts::fillHexBox.arg(whatToFill));
    const auto isHexDigit = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    };
    if (!std::all_of(text.begin(), text.end(), isHexDigit))
        return messages::error(saveslot::texts::notHex.arg(box, text));
    return std::nullopt;
}

} // namespace

std::optional<Message> EditSaveByte(const QString &savePathText, const paths::WinePrefixes &prefixes, const QString &offsetText,
                                    const QString &valueText, SaveBackups &backups, ByteEdit *written)
{
    return EditSaveByte(savePathText, fileaccess::openRegular(savePathText, fileaccess::Access::ReadWrite, prefixes), offsetText,
                        valueText, backups, written);
}

std::optional<Message> EditSaveByte(const QString &savePathText, fileaccess::OpenFile save, const QString &offsetText,
                                    const QString &valueText, SaveBackups &backups, ByteEdit *written)
{
    if (savePathText.isEmpty())
        return messages::emptySavePath;
    if (auto refused = checkHexBox(offsetText, saveslot::texts::offsetBox, saveslot::texts::offsetToFill))
        return refused;
    if (auto refused = checkHexBox(valueText, saveslot::texts::valueBox, saveslot::texts::valueToFill))
        return refused;
    if (auto refused = backups.beforeWrite(save))
        return refused;

    ByteEdit edit;
    edit.offset = HexToInt(offsetText);
    edit.value = quint8(HexToInt(valueText));
    // The length of the file that is written, as it was opened: the note tells how it grew.
    edit.lengthBefore = save.size();
    if (auto failed = saveWriteMessage(writeInPlace(std::move(save), {{edit.offset, QByteArray(1, char(edit.value))}})))
        return failed;
    edit.lengthAfter = std::max(edit.lengthBefore, edit.offset + 1);
    if (written)
        *written = edit;
    return std::nullopt;
}

std::optional<Message> byteEditQuestion(const QString &savePathText, const paths::WinePrefixes &prefixes, const QString &offsetText,
                                        const QString &valueText)
{
    if (savePathText.isEmpty() || checkHexBox(offsetText, {}, {}) || checkHexBox(valueText, {}, {}))
        return std::nullopt;
    const fileaccess::OpenFile save = fileaccess::openRegular(savePathText, fileaccess::Access::Read, prefixes);
    if (!save.isOpen())
        return std::nullopt;
    const qint64 offset = HexToInt(offsetText);
    if (offset < save.size())
        return std::nullopt;
    return Message{saveslot::texts::lengthensSave.arg(QString::number(offset, 16).toUpper())
                       .arg(save.size())
                       .arg(offset + 1),
                   saveslot::texts::byteEditTitle};
}

QString byteEditNote(const ByteEdit &edit)
{
    QString note = saveslot::texts::byteWritten.arg(QString::number(edit.offset, 16).toUpper(),
                                                    QStringLiteral("%1").arg(edit.value, 2, 16, QChar(u'0')).toUpper());
    if (edit.lengthAfter > edit.lengthBefore)
        note += saveslot::texts::saveLengthened.arg(edit.lengthBefore).arg(edit.lengthAfter);
    return note;
}
