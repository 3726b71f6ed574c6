#include "saveslot.h"

#include "hextext.h"
#include "inplacewriter.h"
#include "paths.h"
#include "savebackup.h"

#include <QFile>
#include <QFileInfo>

namespace saveslot {

std::optional<SaveBuffer> read(const QString &savePathText)
{
    const QString path = paths::fsPath(savePathText);
    // Only regular files: opening a pipe would block, and a device is no save file.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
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

std::optional<Message> CommitSlot(const QString &savePathText, int slot, const SlotValues &values,
                                  SaveBackups &backups)
{
    if (savePathText.isEmpty())
        return messages::emptySavePath;
    if (slot < 1 || slot > savelayout::slotCount)
        return std::nullopt;
    if (auto refused = backups.beforeWrite(savePathText))
        return refused;

    // The writer never creates a file: a missing save is refused like an unwritable one.
    const WriteStatus status = writeInPlace(savePathText, commitRuns(slot, values));
    if (status == WriteStatus::Missing || status == WriteStatus::NoAccess)
        return messages::error(QStringLiteral("记录文件没有找到！"));
    return saveWriteMessage(status);
}

std::optional<Message> EditSaveByte(const QString &savePathText, const QString &offsetText,
                                    const QString &valueText, SaveBackups &backups)
{
    if (savePathText.isEmpty())
        return messages::emptySavePath;
    if (auto refused = backups.beforeWrite(savePathText))
        return refused;

    const ByteRun run{HexToInt(offsetText), QByteArray(1, char(quint8(HexToInt(valueText))))};
    return saveWriteMessage(writeInPlace(savePathText, {run}));
}
