#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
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

struct Source {
    QByteArray path;        // file-system path, byte for byte
    QString programPath;    // for a file the script names: looked up without regard to case
                            // when path is missing; empty for a file read from a folder
};

// Copies the source over name in the folder; the source's modification time goes with it.
// An empty text when it was copied (or when source and target are the same file), otherwise
// why not. Nothing is left half-written.
QString copyInto(const Source &source, TargetFolder &folder, const QByteArray &name);

// Asked to stop (SIGTERM, SIGINT, SIGHUP): a copy in progress is abandoned, its temporary
// file removed, and no further copy starts.
void stopOnSignals();
bool stopRequested();

} // namespace runner
