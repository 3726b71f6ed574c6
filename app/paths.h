#pragma once

#include "gamelayout.h"
#include "message.h"

#include <QString>
#include <QStringList>
#include <optional>

class QProcessEnvironment;

// The program forms game and program paths the way the game's platform writes them,
// with backslashes ("AppDir\lu.dat", GameDir + gamelayout::modelFolder). Only file access
// turns such a text into a file-system path, through fsPath.
namespace paths {

// The Wine prefixes drive letters are resolved through, in order: a value, never a setting of
// the process. The editing session owns the editor's (listed at start from the player's
// environment, then those its search for games found) and passes them to every operation that
// resolves a path the player gave; the script runner takes what the editor handed it. None:
// no drive letter leads anywhere, as for the paths the program forms itself from AppDir.
// Drive letters are the system's own on Windows, where the prefixes are never asked for.
struct WinePrefixes {
    QStringList folders;
    friend bool operator==(const WinePrefixes &, const WinePrefixes &) = default;
};

// On Windows the text unchanged. Elsewhere a leading "~" or "~/" is the home folder,
// backslashes become "/" and every component
// that does not exist with its exact case is looked up case-insensitively, because a
// game's folders copied onto a case-sensitive disk rarely keep the case the program uses.
// A path that starts with a drive letter ("C:\users\…", "z:/…", "C:name") is a path inside a
// Wine prefix: its "." and ".." are taken within the drive as Windows takes them (".." stops
// at the drive's root), then the letter is taken through the prefix's dosdevices link
// (c: -> ../drive_c, z: -> /) of the first of the prefixes in which the whole path exists,
// else of the first that has the drive at all. With no prefix that has the drive the path is
// empty, which opens and creates nothing (missingWineDrive says why).
QString fsPath(const QString &programPath, const WinePrefixes &prefixes);

// For a path on a drive letter that none of the prefixes has: the clause that says so, without
// an ending mark, for the message that reports the missing file. Nothing for any other path.
std::optional<QString> missingWineDrive(const QString &programPath, const WinePrefixes &prefixes);

// The editor's script runner is another process: the editor hands it its prefixes in the
// runner's environment, and the runner takes them from there (none when nothing was handed
// over) and resolves every path of the script through them.
void handWinePrefixesTo(QProcessEnvironment &environment, const WinePrefixes &prefixes);
WinePrefixes handedWinePrefixes(const QProcessEnvironment &environment);

// The file-system form of the text without the case lookup: what fsPath gives for a path
// that exists exactly as typed. Opening this first, and looking up the case only when it is
// missing, spares every file access a walk of the path. A path from a drive letter is
// fsPath's own: taken as it stands it would be a folder "C:" of the current folder.
QString plainPath(const QString &programPath, const WinePrefixes &prefixes);

// A program file: AppDir directly followed by a name that begins with a backslash.
inline QString appFile(const QString &appDir, const QString &name) { return appDir + name; }

} // namespace paths

// The game directory: the game executable path less the length of the executable's own file
// name (gamelayout::executableNameLength), formed anew from the box at every use. A text
// shorter than that gives no directory, and no game file may then be touched.
std::optional<QString> GameDir(const QString &gameExecutableText);

// What to tell the player when the box gives no game directory (empty, or too short);
// nothing when GameDir gives one. This is all an operation needs to form the game's paths;
// whether the folder is the game's is gamepath::problem's to say.
inline std::optional<Message> gameDirProblem(const QString &gameExecutableText)
{
    if (gameExecutableText.isEmpty())
        return messages::emptyGamePath;
    if (!GameDir(gameExecutableText))
        return messages::error(QStringLiteral("游戏执行文件的路径太短，得不到游戏目录：%1\n路径应以 %2 个字符长的游戏执行文件名结尾。")
                                   .arg(gameExecutableText, QString::number(gamelayout::executableNameLength)));
    return std::nullopt;
}
