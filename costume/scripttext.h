#pragma once

#include <QString>
#include <QStringList>

// The text of the costume scripts, as the game's command interpreter reads it: the same on
// every platform, backslashes included. Pure functions of their arguments.
namespace costume {

// Every path of a script line stands between double quotes, so that blanks in it stay part of
// the one path.
inline constexpr char16_t quote = u'"';

// A path as a script line holds it: the command interpreter expands %...% even inside
// quotes, so every "%" is doubled to reach the copy as one "%".
QString batchPath(const QString &path);

// The two lines of the backup script: the game's model folder into AppDir\1, its m2
// folder into AppDir\2.
QStringList backupScript(const QString &appDir, const QString &gameDir);

// The line of swap script 0..2 (fuzhuang.bat, fuzhuang2.bat, fuzhuang3.bat) for costume 1..6:
// one backed-up file of the stem over the stem's live .ini, .xkm or .xft.
QString swapLine(const QString &appDir, const QString &gameDir, const QString &stem, int costume, int script);

// The folders the scripts copy from and into, which the runner is told to keep to: AppDir\1,
// AppDir\2 and the game's model folder and its m2 folder (without the trailing separator).
QStringList copyFolders(const QString &appDir, const QString &gameDir);

} // namespace costume
