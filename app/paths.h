#pragma once

#include <QString>
#include <optional>

// The program forms game and program paths the way the game's platform writes them,
// with backslashes ("AppDir\lu.dat", GameDir + "media\data\model\"). Only file access
// turns such a text into a file-system path, through fsPath.
namespace paths {

// On Windows the text unchanged. Elsewhere backslashes become "/" and every component
// that does not exist with its exact case is looked up case-insensitively, because a
// game's folders copied onto a case-sensitive disk rarely keep the case the program uses.
QString fsPath(const QString &programPath);

// The file-system form of the text without the case lookup: what fsPath gives for a path
// that exists exactly as typed. Opening this first, and looking up the case only when it is
// missing, spares every file access a walk of the path.
QString plainPath(const QString &programPath);

// A program file: AppDir directly followed by a name that begins with a backslash.
inline QString appFile(const QString &appDir, const QString &name) { return appDir + name; }

} // namespace paths

// The game directory: the game executable path less its last 23 characters (the length
// of the executable's own file name), formed anew from the box at every use. A text shorter
// than that gives no directory, and no game file may then be touched.
std::optional<QString> GameDir(const QString &gameExecutableText);
