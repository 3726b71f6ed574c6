#include "settings.h"

#include "paths.h"
#include "programfolder.h"
#include "textfile.h"

namespace settings {

std::optional<Split> lastSplit(const QString &line)
{
    const qsizetype i = line.lastIndexOf(separator);
    if (i < 0)
        return std::nullopt;
    return Split{line.left(i), line.mid(i + 1)};
}

std::optional<QString> readLine(const QString &appDir)
{
    std::optional<QString> line = textfile::readFirstLine(paths::appFile(appDir, fileName), lineLimit);
    // No path holds a NUL, and a file's name ends at one when it is opened: a path with one
    // would show one file in its box and open another. The line ends there.
    if (const qsizetype nul = line ? line->indexOf(QChar(u'\0')) : -1; nul >= 0)
        line->truncate(nul);
    return line;
}

namespace {

// lu.dat is one line split at its last separator: a line end inside a path ends the line
// early, and a separator in the game path moves the split. Such a path would come back cut.
std::optional<Message> cannotHold(const QString &savePath, const QString &gamePath)
{
    const auto hasLineEnd = [](const QString &path) { return path.contains(u'\r') || path.contains(u'\n'); };
    const QString cannotKeep = QStringLiteral("%1的路径中有%2，设置文件 lu.dat 存不下这个路径，没有改动，两个路径这次没有保存。");
    if (hasLineEnd(savePath))
        return messages::error(cannotKeep.arg(QStringLiteral("存档文件"), QStringLiteral("换行")));
    if (hasLineEnd(gamePath))
        return messages::error(cannotKeep.arg(QStringLiteral("游戏执行文件"), QStringLiteral("换行")));
    if (gamePath.contains(separator))
        return messages::error(cannotKeep.arg(QStringLiteral("游戏执行文件"), QStringLiteral("“〓”")));
    return std::nullopt;
}

} // namespace

std::optional<Message> write(const QString &appDir, const QString &savePath, const QString &gamePath)
{
    if (auto refused = cannotHold(savePath, gamePath))
        return refused;
    switch (textfile::replaceWithLine(paths::appFile(appDir, fileName), savePath + separator + gamePath)) {
    case textfile::WriteResult::Ok:
        return std::nullopt;
    case textfile::WriteResult::NotEncodable:
        return messages::error(QStringLiteral("路径中有无法保存的字符，设置文件 lu.dat 没有改动，两个路径这次没有保存。"));
    case textfile::WriteResult::NotRegular:
        return messages::error(QStringLiteral("设置文件 lu.dat 不是普通文件（设备、管道或目录），没有改动，两个路径这次没有保存。"));
    case textfile::WriteResult::Failed:
        break;
    }
    if (const std::optional<QString> cause = programfolder::unwritableCause(appDir))
        return messages::error(QStringLiteral("%1；设置文件 lu.dat 没有保存，两个路径这次没有保存。").arg(*cause));
    return messages::error(QStringLiteral("设置文件 lu.dat 无法写入（文件只读或磁盘已满？），原文件没有改动，两个路径这次没有保存。"));
}

} // namespace settings
