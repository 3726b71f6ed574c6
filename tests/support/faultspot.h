#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

// The places a player's file can be in when the editor touches it: missing, a folder, a
// pipe, a device, a file that even root cannot change, empty, short, a sparse gigabyte,
// on a full disk, or under a name with Chinese characters, blanks and shell characters.
// A FaultSpot builds one such place inside its own temporary folder and nowhere else.
namespace faults {

enum class Condition {
    Normal,
    MissingFile,
    MissingFolder,
    FolderInPlace,
    Fifo,
    DeviceNode,      // a character device like the null device, made with mknod in the folder
    LinkToDevice,    // a symbolic link to such a device
    Immutable,       // chattr +i: not even root can write, rename over or remove it
    Empty,
    Short,
    Sparse1GiB,      // the normal content followed by a hole up to one gibibyte
    FullDisk,        // on a small tmpfs that has no free block left
    ChinesePath,
    OddCharsPath,    // blanks and % & ^ ! in the folder and the file name
};

QString name(Condition condition);
// Every condition, for building _data() tables.
QList<Condition> all();

class FaultSpot {
public:
    // Places `content` as the file `fileName` (which may hold sub-folders) in the condition;
    // zero blocks of the content stay holes. Check skipReason() first.
    FaultSpot(Condition condition, const QString &fileName, const QByteArray &content, qint64 shortLength = 100);
    ~FaultSpot();
    FaultSpot(const FaultSpot &) = delete;
    FaultSpot &operator=(const FaultSpot &) = delete;

    // Why this condition cannot be made here (not root, no chattr, no mount); empty when it was made.
    QString skipReason() const { return m_skip; }

    // The top folder the file lies in (missing for MissingFolder; a small full disk for FullDisk).
    QString folder() const { return m_folder; }
    // The file's path as a player would type it.
    QString path() const { return m_path; }
    // The temporary folder everything lives in; snapshots cover it.
    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_path;
    QString m_skip;
    QString m_mount;        // mounted tmpfs to unmount
    QString m_immutable;    // path to chattr -i again
};

// The bytes of every node under a folder: regular files by their data (holes of sparse
// files read as zeros and are not read), other nodes by their kind. Comparing two snapshots
// lists every byte that changed.
class Snapshot {
public:
    explicit Snapshot(const QString &root);

    struct Change {
        QString path;     // relative to the root
        QString what;     // "created", "removed", "kind", "size a -> b", or "bytes"
        QList<qint64> offsets;   // changed bytes, for "bytes" and size changes (at most 64)
    };
    // What changed from this snapshot to `after`.
    QList<Change> changesTo(const Snapshot &after) const;

    // A readable summary of changes, for failure messages.
    static QString describe(const QList<Change> &changes);

private:
    struct Node {
        QString kind;      // "file", "dir", "fifo", "char", "block", "link:<target>", "other"
        qint64 size = 0;
        QMap<qint64, QByteArray> extents;   // data extents of a regular file
    };
    static char byteAt(const Node &node, qint64 offset);   // a hole reads as 0
    QMap<QString, Node> m_nodes;
};

} // namespace faults
