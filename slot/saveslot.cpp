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
    if (path.isEmpty() || QFileInfo(path).isDir())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    SaveBuffer buffer;
    buffer.length = file.size();
    buffer.head = file.read(std::min(buffer.length, savelayout::minimumLength(savelayout::slotCount)));
    if (buffer.head.size() < std::min(buffer.length, savelayout::minimumLength(savelayout::slotCount)))
        return std::nullopt;
    return buffer;
}

std::optional<SlotValues> values(const SaveBuffer &buffer, int slot)
{
    // A short file leaves the window's values as they were rather than half-loaded.
    if (buffer.length < savelayout::minimumLength(slot) || buffer.head.size() < savelayout::minimumLength(slot))
        return std::nullopt;
    SlotValues result{};
    for (int e = 0; e < savelayout::EntryCount; ++e)
        result[e] = quint8(buffer.head[savelayout::offsetOf(slot, savelayout::valueFields[e])]);
    return result;
}

} // namespace saveslot

namespace {

const Message emptySavePath{QStringLiteral("请先填写游戏存档文件的路径！"), messages::errorTitle};

// The writes of a commit, in the order they are made.
QList<ByteRun> commitRuns(int slot, const SlotValues &v)
{
    using namespace savelayout;
    const auto at = [slot](Field field, int value) {
        return ByteRun{offsetOf(slot, field), QByteArray(1, char(quint8(value)))};
    };
    const auto field = [](Entry e) { return valueFields[e]; };
    return {
        at(field(Life), v[Life]),
        at(field(Peerless), v[Peerless]),
        at(field(Attack), v[Attack]),
        at(field(Defence), v[Defence]),
        at(weaponStatCopy, v[Weapon]),
        at(field(ItemSlots), v[ItemSlots]),
        at(field(Voice), v[Voice]),
        at(field(Appearance), v[Appearance]),
        at(clearedByCommit, 0),
        at(field(Gender), v[Gender]),
        at(field(Weapon), v[Weapon]),
        at(field(Moveset), v[Moveset]),
    };
}

} // namespace

std::optional<Message> CommitSlot(const QString &savePathText, int slot, const SlotValues &values,
                                  SaveBackups &backups)
{
    if (savePathText.isEmpty())
        return emptySavePath;
    if (slot < 1 || slot > savelayout::slotCount)
        return std::nullopt;
    if (auto refused = backups.beforeWrite(savePathText))
        return refused;

    // The writer never creates a file: a missing save is refused like an unwritable one.
    switch (writeInPlace(savePathText, commitRuns(slot, values))) {
    case WriteStatus::Ok:
        return std::nullopt;
    case WriteStatus::Missing:
    case WriteStatus::NoAccess:
        return Message{QStringLiteral("记录文件没有找到！"), messages::errorTitle};
    case WriteStatus::Failed:
        break;
    }
    return Message{QStringLiteral("写入存档文件时出错，存档可能只写入了一部分；写入前的存档已备份在程序目录的 backup 文件夹中。"),
                   messages::errorTitle};
}

std::optional<Message> EditSaveByte(const QString &savePathText, const QString &offsetText,
                                    const QString &valueText, SaveBackups &backups)
{
    if (savePathText.isEmpty())
        return emptySavePath;
    if (auto refused = backups.beforeWrite(savePathText))
        return refused;

    const ByteRun run{HexToInt(offsetText), QByteArray(1, char(quint8(HexToInt(valueText))))};
    switch (writeInPlace(savePathText, {run})) {
    case WriteStatus::Ok:
        return std::nullopt;
    case WriteStatus::Missing:
        return Message{QStringLiteral("存档文件不存在，没有写入任何内容！"), messages::errorTitle};
    case WriteStatus::NoAccess:
        return Message{QStringLiteral("存档文件无法写入（只读、是文件夹或被其他程序占用），没有写入任何内容！"),
                       messages::errorTitle};
    case WriteStatus::Failed:
        break;
    }
    return Message{QStringLiteral("写入存档文件时出错！"), messages::errorTitle};
}
