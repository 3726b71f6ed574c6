#include "namewrite.h"

#include "hextext.h"
#include "savebackup.h"
#include "savelayout.h"

namespace namewrite {

QByteArray nameBytes(const namecodes::NameCodes &codes)
{
    QByteArray bytes;
    bytes.reserve(savelayout::nameLength);
    for (const QString &code : codes) {
        bytes.append(char(HexToInt(QStringView(code).left(2)) & 0xFF));
        bytes.append(char(HexToInt(QStringView(code).right(2)) & 0xFF));
    }
    return bytes;
}

std::optional<Message> writeName(const QString &savePathText, std::optional<int> slot,
                                 const namecodes::NameCodes &codes, SaveBackups &backups)
{
    if (savePathText.isEmpty())
        return Message{QStringLiteral("请先填写游戏存档文件的路径！"), messages::errorTitle};
    if (!slot)
        return std::nullopt;
    Q_ASSERT(*slot >= 1 && *slot <= savelayout::slotCount);

    if (std::optional<Message> refused = backups.beforeWrite(savePathText))
        return refused;

    const ByteRun run{savelayout::offsetOf(*slot, savelayout::nameField), nameBytes(codes)};
    switch (writeInPlace(savePathText, {run})) {
    case WriteStatus::Ok:
        return std::nullopt;
    case WriteStatus::Missing:
        return Message{QStringLiteral("找不到游戏存档文件：\n%1\n名字没有写入。").arg(savePathText), messages::errorTitle};
    case WriteStatus::NoAccess:
        return Message{QStringLiteral("游戏存档文件无法写入（只读、被其他程序占用或不是文件）：\n%1\n名字没有写入。").arg(savePathText),
                       messages::errorTitle};
    case WriteStatus::Failed:
        break;
    }
    return Message{QStringLiteral("写入游戏存档文件时出错：\n%1\n名字可能没有完整写入。").arg(savePathText), messages::errorTitle};
}

} // namespace namewrite
