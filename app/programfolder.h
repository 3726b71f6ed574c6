#pragma once

#include "message.h"

#include <QByteArray>
#include <QString>
#include <optional>

// AppDir: the folder that holds the program, where it keeps lu.dat, mingzi.txt, the scripts
// and the backups. It must name exactly that folder: an empty or relative AppDir would put
// the program's files at the root of the file system or wherever the program was started.
namespace programfolder {

// The folder of the executable whose real path the file system gives as these bytes, as a
// path text that opens files in exactly that folder. Nothing when the path is not absolute,
// or when no text can name it: a folder name in another byte encoding than the file
// system's (the GBK bytes of a Chinese archive unzipped on a UTF-8 system) decodes only
// lossily, and the lossy text names another folder; and a folder whose path holds a
// backslash, which the program's paths ("AppDir\lu.dat") take for a separator.
std::optional<QString> appDirOf(const QByteArray &executablePath);

// AppDir of this process, from the executable's real location in any byte encoding
// (/proc/self/exe on Linux). When it cannot be named, `problem` says why and what to do,
// and the program must not start.
struct Found {
    QString appDir;
    std::optional<Message> problem;
};
Found programFolder();

// Whether the program can make a file in its folder: one is made there and removed at once.
// A folder unzipped where the player may not write (Program Files) is found out at start.
bool canWrite(const QString &appDir);
// What start-up tells the player once when the folder cannot be written; nothing when it can.
std::optional<Message> unwritableAtStart(const QString &appDir);
// The cause a failed write into the folder names when the folder cannot be written (then no
// "file read-only or disk full" guess is true); nothing when it can be written.
std::optional<QString> unwritableCause(const QString &appDir);

// The folder the program keeps its files in. That is the program's own folder wherever the
// player may write in it (an unpacked folder, an install in the player's own folders).
// An installed system package (marked by a file beside the executable) sits in a folder the
// player cannot write: its files then go to
// `dataFolder`, the player's data folder, which the first start fills with what the program
// folder delivers (mingzi.txt and the folders 1, 2, 3 with their files). What the data folder
// already holds is kept: the player's lu.dat, mingzi.txt, kept copies and backups.
Found stateFolder(const QString &programDir, const QString &dataFolder);

// The player's data folder for the program's files (~/.local/share/varnow-editor on Linux).
QString playerDataFolder();

// AppDir of this process: the program folder, or, for an installed system package whose
// folder cannot be written, the player's data folder.
Found appDir();

} // namespace programfolder
