#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QString>

// The runner's copying: every copy goes into a target folder that is opened once, through a
// temporary file beside the target that is renamed over it, so a failed or cut-off copy never
// leaves a half-written model file. Part of the runner executable only.
namespace runner {

// A folder that copies go into, opened once for all of them.
class TargetFolder {
public:
    // Opens the folder (its program path: exact first, the case looked up only when missing)
    // and removes the temporary files that an earlier runner, killed while copying, left there.
    explicit TargetFolder(const QString &programPath);
    TargetFolder(const TargetFolder &) = delete;
    TargetFolder &operator=(const TargetFolder &) = delete;
    ~TargetFolder();

    bool isOpen() const;
    const QString &programPath() const { return m_programPath; }

    // An existing file whose name differs from name only in case, or nothing: a name that is
    // missing as it is written is looked up here, and that file is the one replaced.
    QByteArray otherCase(const QByteArray &name);

#ifndef Q_OS_WIN
    // True when the folder was listed and held no file of this name in any case: a copy may
    // then take the name as new, provided its rename refuses to replace what appeared since.
    bool listedWithout(const QByteArray &name);
#endif

    // The file-system path that was opened.
    const QString &path() const { return m_path; }
#ifndef Q_OS_WIN
    int handle() const { return m_fd; }
#endif

private:
    void readEntries();

    QString m_programPath;
#ifndef Q_OS_WIN
    int m_fd = -1;
#endif
    QString m_path;
    bool m_listed = false;
    QList<QByteArray> m_names;                   // the folder's entries, until they are folded
    QHash<QString, QByteArray> m_byFoldedName;   // case-folded name -> name
};

// The folders the editor allows the copies in, known by identity: each is reached from its
// root (fileaccess::confinedRoot: GameDir, AppDir) with no symbolic link followed below it. A
// folder that a path reaches through a link is allowed only when it is one of them, so a link
// in the game's folders or in AppDir\1 cannot lead a copy to or from a folder elsewhere.
class AllowedFolders {
public:
    explicit AllowedFolders(const QStringList &programPaths);
    bool contains(const TargetFolder &folder) const;
#ifndef Q_OS_WIN
    bool contains(int folderHandle) const;
#else
    bool contains(const QString &folderPath) const;
#endif

private:
#ifndef Q_OS_WIN
    QList<QPair<quint64, quint64>> m_folders;   // device and inode
#else
    QStringList m_folders;                      // canonical paths
#endif
};

struct Source {
    QByteArray path;        // file-system path, byte for byte
    QString programPath;    // for a file the script names: looked up without regard to case
                            // when path is missing; empty for a file read from a folder
};

// Copies the source over name in the folder; the source's modification time goes with it, and
// its permissions, never widened: a new copy has the source's (less the umask), a replaced
// file keeps its own where they are no wider than the source's. The source may be a link to
// a file in an allowed folder; the folder must be allowed, and a link at the target's name is
// never written through. An empty text when it was copied (or when source and target are the
// same file), otherwise why not. Nothing is left half-written.
QString copyInto(const Source &source, TargetFolder &folder, const QByteArray &name, const AllowedFolders &allowed);

// Asked to stop (SIGTERM, SIGINT, SIGHUP): a copy in progress is abandoned, its temporary
// file removed, and no further copy starts.
void stopOnSignals();
bool stopRequested();

} // namespace runner
