#include "gamepath.h"

#include "paths.h"

#include <QFileInfo>

#include <algorithm>

namespace gamepath {

std::optional<Message> problem(const QString &gamePathText)
{
    if (gamePathText.isEmpty())
        return messages::emptyGamePath;
    if (QFileInfo(paths::fsPath(gamePathText)).isDir())
        return messages::error(QStringLiteral("所选的是一个文件夹，请选择游戏安装文件夹里的游戏执行文件（文件名为23个字符）。"));
    const qsizetype separator = std::max(gamePathText.lastIndexOf(u'\\'), gamePathText.lastIndexOf(u'/'));
    const QString name = gamePathText.mid(separator + 1);
    // The game folder is the text less 23 characters: only the game's own file name leaves
    // exactly its folder, with the separator that the game paths are appended to.
    if (name.size() != paths::executableNameLength)
        return messages::error(QStringLiteral("所选文件“%1”不是游戏的执行文件（游戏执行文件的名字是23个字符），请选择游戏安装文件夹里的游戏执行文件。")
                                   .arg(name));
    if (separator < 0)
        return messages::error(QStringLiteral("游戏执行文件的路径中没有它所在的文件夹，请用“…”按钮选择游戏安装文件夹里的游戏执行文件。"));
    const std::optional<QString> gameDir = GameDir(gamePathText);
    if (const std::optional<QString> drive = paths::missingWineDrive(gamePathText))
        return messages::error(*drive + QStringLiteral("，所以找不到游戏执行文件，请选择游戏安装文件夹里的游戏执行文件。"));
    if (!gameDir || !QFileInfo(paths::fsPath(*gameDir + QStringLiteral("media\\data\\model\\"))).isDir())
        return messages::error(QStringLiteral("所选执行文件旁边没有 media\\data\\model 文件夹，请选择游戏安装文件夹（其中有 media 文件夹）里的游戏执行文件。"));
    return std::nullopt;
}

} // namespace gamepath
