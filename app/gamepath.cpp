#include "gamepath.h"

#include "gamelayout.h"
#include "paths.h"
#include "stringview.h"

#include <QFileInfo>

#include <algorithm>

namespace gamepath {

namespace {
QString nameLength()
{
    return QString::number(gamelayout::executableNameLength);
}

// The model folder as a message names it: without its last separator.
QString modelFolderText()
{
    return toQString(gamelayout::modelFolder).chopped(1);
}
} // namespace

bool isGameFolder(const QString &gameDir, const paths::WinePrefixes &prefixes)
{
    return QFileInfo(paths::fsPath(gameDir + toQString(gamelayout::modelFolder), prefixes)).isDir();
}

std::optional<Message> problem(const QString &gamePathText, const paths::WinePrefixes &prefixes)
{
    if (gamePathText.isEmpty())
        return messages::emptyGamePath;
    if (QFileInfo(paths::fsPath(gamePathText, prefixes)).isDir())
        return messages::error(QStringLiteral("所选的是一个文件夹，请选择游戏安装文件夹里的游戏执行文件（文件名为%1个字符）。").arg(nameLength()));
    const qsizetype separator = std::max(gamePathText.lastIndexOf(u'\\'), gamePathText.lastIndexOf(u'/'));
    const QString name = gamePathText.mid(separator + 1);
    // GameDir cuts the executable name's length off the text: only the game's own file name
    // leaves exactly its folder, with the separator that the game paths are appended to.
    if (name.size() != gamelayout::executableNameLength)
        return messages::error(QStringLiteral("所选文件“%1”不是游戏的执行文件（游戏执行文件的名字是%2个字符），请选择游戏安装文件夹里的游戏执行文件。")
                             .arg(name, nameLength()));
    if (separator < 0)
        return messages::error(QStringLiteral("游戏执行文件的路径中没有它所在的文件夹，请用“…”按钮选择游戏安装文件夹里的游戏执行文件。"));
    const std::optional<QString> gameDir = GameDir(gamePathText);
    if (const std::optional<QString> drive = paths::missingWineDrive(gamePathText, prefixes))
        return messages::error(*drive + QStringLiteral("，所以找不到游戏执行文件，请选择游戏安装文件夹里的游戏执行文件。"));
    if (!gameDir || !isGameFolder(*gameDir, prefixes))
        return messages::error(QStringLiteral("所选执行文件旁边没有 %1 文件夹，请选择游戏安装文件夹（其中有 %2 文件夹）里的游戏执行文件。")
                          .arg(modelFolderText(), toQString(gamelayout::topFolder)));
    return std::nullopt;
}

QString expectedLayout()
{
    return QStringLiteral("应选择游戏安装文件夹里的游戏执行文件：文件名为%1个字符，同一文件夹里有 %2 文件夹。")
        .arg(nameLength(), toQString(gamelayout::modelFolder));
}

} // namespace gamepath
