#pragma once

#include "fileaccess.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QString>

#include <optional>

// The runner's copying: every copy goes into a target folder that is opened once, through a
// temporary file beside the target that is renamed over it, so a failed or cut-off copy never
// leaves a half-written model file. Part of the runner executable only. What differs between
// the systems (how a folder is held, how a file is known, how its time is kept) is in
// runnercopy_posix.cpp and runnercopy_win.cpp; the rest is here and in runnercopy.cpp.
//
// File-system paths and names are bytes: on Linux the names byte for byte as the disk holds
// them; on Windows, whose names are UTF-16, their UTF-8 form.
namespace runner {

#ifdef Q_OS_WIN
using FolderHandle = void *;   // a HANDLE
#else
using FolderHandle = int;      // a file descriptor
#endif

// A file-system path or name as text, for the reports, and back.
QString fsText(const QByteArray &fsPath);
QByteArray fsBytes(const QString &text);

// The runner's arguments as the system hands them over, file-system bytes each (argv[0] left out).
QList<QByteArray> commandLine(int argc, char *argv[]);

// A folder that copies go into, opened once for all of them.
class TargetFolder {
public:
    // Opens the folder (its program path: exact first, the case looked up only when missing)
    // and removes the temporary files that an earlier runner, killed while copying, left there.
    TargetFolder(const QString &programPath, const paths::WinePrefixes &prefixes);
    TargetFolder(const TargetFolder &) = delete;
    TargetFolder &operator=(const TargetFolder &) = delete;
    ~TargetFolder();

    bool isOpen() const;
    const QString &programPath() const { return m_programPath; }

    // An existing file whose name differs from name only in case, or nothing: a name that is
    // missing as it is written is looked up here, and that file is the one replaced.
    QByteArray otherCase(const QByteArray &name);

    // True when the folder was listed and held no file of this name in any case: a copy may
    // then take the name as new, provided its rename refuses to replace what appeared since.
    bool listedWithout(const QByteArray &name);

    // The file-system path that was opened.
    const QString &path() const { return m_path; }
    FolderHandle handle() const { return m_handle; }

private:
    void readEntries();

    QString m_programPath;
    FolderHandle m_handle;
    QString m_path;
    bool m_listed = false;
    QList<QByteArray> m_names;                   // the folder's entries, until they are folded
    QHash<QString, QByteArray> m_byFoldedName;   // case-folded name -> name
};

// The folders the editor allows the copies in, known by identity (device and inode on Linux,
// volume serial number and file index on Windows): each is reached from its root
// (fileaccess::confinedRoot: GameDir, AppDir) with no symbolic link (nor junction) followed
// below it. A folder that a path reaches through a link is allowed only when it is one of
// them, so a link in the game's folders or in AppDir\1 cannot lead a copy to or from a folder
// elsewhere.
class AllowedFolders {
public:
    // The folders' drive letters, and those of every path the copies name, go through the
    // prefixes, which the copies take from here.
    AllowedFolders(const QStringList &programPaths, const paths::WinePrefixes &prefixes);
    const paths::WinePrefixes &prefixes() const { return m_prefixes; }
    bool contains(const TargetFolder &folder) const;
    bool contains(const fileaccess::FileIdentity &folder) const;

private:
    QList<fileaccess::FileIdentity> m_folders;
    paths::WinePrefixes m_prefixes;
};

struct Source {
    QByteArray path;        // file-system path
    QString programPath;    // for a file the script names: looked up without regard to case
                            // when path is missing; empty for a file read from a folder
};

// Copies the source over name in the folder; the source's modification time goes with it, and
// its permissions, never widened: a new copy has the source's (less the umask), a replaced
// file keeps its own where they are no wider than the source's (on Windows: a new copy of a
// read-only file is read-only, a replaced file stays writable). The source may be a link to a
// file in an allowed folder; the folder must be allowed, and a link (or junction) at the
// target's name is never written through. An empty text when it was copied (or when source
// and target are the same file), otherwise why not. Nothing is left half-written.
QString copyInto(const Source &source, TargetFolder &folder, const QByteArray &name, const AllowedFolders &allowed);

// The names of the regular files directly in a folder (links to one included: the copy
// decides whether it may follow them), sorted; not the hidden ones, which the copy command of
// the game's platform leaves out of "*.*" too (and among which a temporary file of a runner
// that was killed would be). Nothing when the folder cannot be read, or when it is reached
// through a link that leads out of the allowed folders (*outside is then set). path receives
// the folder's file-system path.
std::optional<QList<QByteArray>> regularFilesIn(const QString &programFolder, const AllowedFolders &allowed,
                                                QByteArray *path, bool *outside);

// Opens a script the editor named, a regular file, for reading.
bool openScript(const QByteArray &fsPath, QFile &file);

// Asked to stop, a copy in progress is abandoned, its temporary file removed, and no further
// copy starts. The editor asks with a line on the runner's standard input
// (costume::runnerStopLine), which works alike on every system; on Linux SIGTERM, SIGINT and
// SIGHUP ask too. An input that ends without that line (the editor went away) is no request:
// the copies go on.
void stopOnRequest();
bool stopRequested();

// Standard output carries the report's bytes as they are, on every system: in Windows' text
// mode each line would end in CR LF, and the editor would read the CR into the line's last
// field (a reason, or the path of a file copied).
void reportBytesAsTheyAre();

// ---- Shared by both systems' sides ----

// A temporary file of ours: "." NAME "." PID "-" N ".tmp", the pid of the runner that made it.
// Only the pid is taken from the name; it tells whether that runner still runs.
bool isTemporaryName(const QByteArray &name, qint64 *pid);
QByteArray temporaryName(const QByteArray &name, qint64 pid, int serial);
// The system's side: reads what the editor writes to standard input; 0 at its end.
qint64 readStandardInput(char *buffer, qint64 size);
// Marks the stop asked for (a signal handler may call it).
void requestStop();
// Watches standard input for the stop line, beside the copies.
void startInputWatch();

} // namespace runner
