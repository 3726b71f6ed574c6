/*
 * Builds one file in a chosen faulty state inside a fresh temporary folder, and records a file
 * tree so a test can see what the code under test changed. FaultSpot's constructor picks the
 * folder by condition and creates the fault. It sets m_skip with a reason when that state cannot
 * be made here, for example without root, chattr or tmpfs. Its destructor clears the immutable
 * flag and unmounts the disk before the temporary folder is removed. Snapshot walks a tree with
 * lstat, keeping each regular file's size and data extents without reading holes. changesTo
 * compares two snapshots, and describe turns the result into one line.
 */
#include "faultspot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace faults {

namespace {

bool run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    // A timeout of 20 seconds, a failure to start, a crash or a nonzero exit code all count as
    // failure.
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Writes the bytes, leaving runs of zero blocks as holes: an archive of megabytes then fits
// the small full disk with only its pictures' blocks allocated.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    constexpr qsizetype block = 4096;
    // Only full 4096-byte blocks of zeros are skipped, so a short final block is always written.
    // For example, 10000 bytes are handled as blocks at 0, 4096 and 8192, the last one 1808 bytes
    // long.
    for (qsizetype at = 0; at < bytes.size(); at += block) {
        const QByteArrayView chunk(bytes.constData() + at, std::min(block, bytes.size() - at));
        if (chunk.size() == block && std::all_of(chunk.begin(), chunk.end(), [](char c) { return c == 0; }))
            continue;
        if (!file.seek(at) || file.write(chunk.data(), chunk.size()) != chunk.size())
            return false;
    }
    // The resize restores the length when trailing blocks were skipped. For example, 8192 zero
    // bytes write nothing and leave a file that is all hole.
    return file.resize(bytes.size()) && file.flush();
}

// The folder the file lies in: odd names for the path conditions, a mount point for the disk.
QString folderFor(Condition condition, const QString &root)
{
    switch (condition) {
    case Condition::ChinesePath: return root + QStringLiteral("/游戏 存档/武将");
    case Condition::OddCharsPath: return root + QStringLiteral("/a b%c%&d^e!f/ %PATH%");
    case Condition::MissingFolder: return root + QStringLiteral("/no such folder");
    case Condition::FullDisk: return root + QStringLiteral("/disk");
    // Every other condition, Normal included, uses a plain "game" folder.
    default: return root + QStringLiteral("/game");
    }
}

// A node like the null device at the path, or in the folder with a link to it at the path;
// why not when it cannot be made.
QString makeDevice(bool linked, const QByteArray &folder, const QByteArray &path)
{
    // Linked, the node is named null-device in the folder and the path becomes a link to it. The
    // empty string returned on success leaves the caller's m_skip empty.
    const QByteArray node = linked ? folder + "/null-device" : path;
    if (::mknod(node.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        return QStringLiteral("mknod needs root");
    if (linked && ::symlink(node.constData(), path.constData()) != 0)
        return QStringLiteral("symlink failed");
    return {};
}

bool mountSmallDisk(const QString &folder)
{
    // The effective user id is checked first, so mount is never run without root.
    return ::geteuid() == 0
           && run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                            QStringLiteral("size=256k"), QStringLiteral("tmpfs"), folder});
}

// Puts the file on the small disk and fills every block left; why not when it does not fit.
QString fillDisk(const QString &folder, const QString &path, const QByteArray &content)
{
    // The file is written before the filler so that its blocks are allocated first. The filler
    // then takes whole blocks and then single bytes until a write or flush falls short.
    QDir().mkpath(QFileInfo(path).path());
    if (!writeFile(path, content))
        return QStringLiteral("the file does not fit the small disk");
    QFile filler(folder + QStringLiteral("/filler"));
    filler.open(QIODevice::WriteOnly);
    const QByteArray block(4096, 'F');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    QByteArray byte(1, 'F');
    while (filler.write(byte) == 1 && filler.flush()) {
    }
    return {};
}

} // namespace

QString name(Condition condition)
{
    switch (condition) {
    case Condition::Normal: return QStringLiteral("normal");
    case Condition::MissingFile: return QStringLiteral("missing file");
    case Condition::MissingFolder: return QStringLiteral("missing folder");
    case Condition::FolderInPlace: return QStringLiteral("folder in its place");
    case Condition::Fifo: return QStringLiteral("fifo");
    case Condition::DeviceNode: return QStringLiteral("device node");
    case Condition::LinkToDevice: return QStringLiteral("link to device");
    case Condition::Immutable: return QStringLiteral("immutable");
    case Condition::Empty: return QStringLiteral("empty");
    case Condition::Short: return QStringLiteral("short");
    case Condition::Sparse1GiB: return QStringLiteral("sparse 1 GiB");
    case Condition::FullDisk: return QStringLiteral("full disk");
    case Condition::ChinesePath: return QStringLiteral("chinese path");
    case Condition::OddCharsPath: return QStringLiteral("blanks and % & ^ !");
    }
    // This is reached only for a value outside the listed conditions.
    return {};
}

QList<Condition> all()
{
    // Lists all 14 conditions in declaration order. A new Condition needs an entry here, in name()
    // and in the constructor's switch.
    return {Condition::Normal,     Condition::MissingFile,  Condition::MissingFolder, Condition::FolderInPlace,
            Condition::Fifo,       Condition::DeviceNode,   Condition::LinkToDevice,  Condition::Immutable,
            Condition::Empty,      Condition::Short,        Condition::Sparse1GiB,    Condition::FullDisk,
            Condition::ChinesePath, Condition::OddCharsPath};
}

FaultSpot::FaultSpot(Condition condition, const QString &fileName, const QByteArray &content, qint64 shortLength)
{
    if (!m_dir.isValid()) {
        // m_folder and m_path stay empty in this case.
        m_skip = QStringLiteral("no temporary folder");
        return;
    }
    m_folder = folderFor(condition, m_dir.path());
    m_path = m_folder + u'/' + fileName;
    // For MissingFolder, neither the folder nor the file's parent is made.
    if (condition != Condition::MissingFolder)
        QDir().mkpath(m_folder);
    // For FullDisk, the file's parent is left for fillDisk, because anything made before mounting
    // would be hidden under the tmpfs. The file name may carry subfolders, hence the parent of
    // m_path.
    if (condition != Condition::FullDisk && condition != Condition::MissingFolder)
        QDir().mkpath(QFileInfo(m_path).path());

    // The POSIX calls take the path in the local file-name encoding.
    const QByteArray pathBytes = QFile::encodeName(m_path);
    switch (condition) {
    case Condition::MissingFile:
    case Condition::MissingFolder:
        break;
    case Condition::FolderInPlace:
        QDir().mkpath(m_path);
        break;
    case Condition::Fifo:
        if (::mkfifo(pathBytes.constData(), 0644) != 0)
            m_skip = QStringLiteral("mkfifo failed");
        break;
    case Condition::DeviceNode:
    case Condition::LinkToDevice:
        m_skip = makeDevice(condition == Condition::LinkToDevice, QFile::encodeName(m_folder), pathBytes);
        break;
    case Condition::Immutable:
        // The content is written first and the flag set afterwards. m_immutable is recorded only
        // when chattr succeeded, so the destructor undoes only what was done.
        writeFile(m_path, content);
        if (!run(QStringLiteral("chattr"), {QStringLiteral("+i"), m_path}))
            m_skip = QStringLiteral("chattr +i not possible here");
        else
            m_immutable = m_path;
        break;
    case Condition::Empty:
        // Truncating open with no bytes leaves a zero-length file.
        writeFile(m_path, {});
        break;
    case Condition::Short:
        writeFile(m_path, content.left(shortLength));
        break;
    case Condition::Sparse1GiB: {
        QFile file(m_path);
        // Unlike writeFile, the content is written whole, zero blocks included. The resize to 1 <<
        // 30 bytes (1 GiB) then extends it as a hole after the content.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.resize(qint64(1) << 30))
            m_skip = QStringLiteral("cannot make a sparse file");
        break;
    }
    case Condition::FullDisk:
        if (!mountSmallDisk(m_folder)) {
            m_skip = QStringLiteral("cannot mount a small tmpfs (needs root)");
            break;
        }
        // m_mount is set only after a successful mount, so the destructor unmounts only then.
        m_mount = m_folder;
        m_skip = fillDisk(m_folder, m_path, content);
        break;
    case Condition::Normal:
    case Condition::ChinesePath:
    case Condition::OddCharsPath:
        // These differ only in the folder that folderFor chose.
        writeFile(m_path, content);
        break;
    }
}

FaultSpot::~FaultSpot()
{
    // The flag is cleared before the members are destroyed. Otherwise the temporary folder could
    // not remove the file.
    if (!m_immutable.isEmpty())
        run(QStringLiteral("chattr"), {QStringLiteral("-i"), m_immutable});
    if (!m_mount.isEmpty())
        run(QStringLiteral("umount"), {QStringLiteral("-l"), m_mount});
}

Snapshot::Snapshot(const QString &root)
{
    // Without FollowSymlinks the iterator does not descend through links. Together with lstat,
    // this records a link as a link and never as its target.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0)
            continue;
        Node node;
        // Only regular files are opened, so a FIFO or device found by lstat is never opened or
        // read.
        if (S_ISREG(st.st_mode)) {
            node.kind = QStringLiteral("file");
            node.size = st.st_size;
            const int fd = ::open(native.constData(), O_RDONLY);
            if (fd >= 0) {
                // Data extents only: the hole of a sparse gigabyte is never read.
                off_t start = 0;
                while (start < st.st_size) {
                    // SEEK_DATA finds the next data at or after `start` and fails once none is
                    // left, which ends the loop. A sparse gigabyte with a short head thus stores
                    // only the head's extent.
                    off_t data = ::lseek(fd, start, SEEK_DATA);
                    if (data < 0)
                        break;
                    off_t hole = ::lseek(fd, data, SEEK_HOLE);
                    if (hole < 0)
                        hole = st.st_size;
                    QByteArray bytes(qsizetype(hole - data), Qt::Uninitialized);
                    const ssize_t got = ::pread(fd, bytes.data(), size_t(bytes.size()), data);
                    // A short or failed pread keeps only the bytes actually read.
                    bytes.truncate(got < 0 ? 0 : qsizetype(got));
                    node.extents.insert(data, bytes);
                    start = hole;
                }
                ::close(fd);
            }
        } else if (S_ISDIR(st.st_mode)) {
            node.kind = QStringLiteral("dir");
        } else if (S_ISFIFO(st.st_mode)) {
            node.kind = QStringLiteral("fifo");
        } else if (S_ISCHR(st.st_mode)) {
            node.kind = QStringLiteral("char");
        } else if (S_ISBLK(st.st_mode)) {
            node.kind = QStringLiteral("block");
        } else if (S_ISLNK(st.st_mode)) {
            // The link's target is part of its kind, so a retargeted link shows as a kind change.
            node.kind = QStringLiteral("link:") + QFile::symLinkTarget(path);
        } else {
            node.kind = QStringLiteral("other");
        }
        m_nodes.insert(QDir(root).relativeFilePath(path), node);
    }
}

char Snapshot::byteAt(const Node &node, qint64 offset)
{
    // upperBound gives the first extent starting after `offset`, and stepping back gives the one
    // starting at or before it. For example, with extents at 0 (4 bytes) and 8192 (10 bytes),
    // offset 8195 reads the fourth byte of the second extent, while offset 100 falls past the
    // first extent and reads as 0, as a hole does.
    auto it = node.extents.upperBound(offset);
    if (it == node.extents.begin())
        return '\0';
    --it;
    const qint64 inside = offset - it.key();
    return inside < it.value().size() ? it.value()[inside] : '\0';
}

QList<Snapshot::Change> Snapshot::changesTo(const Snapshot &after) const
{
    QList<Change> changes;
    // Removals are listed first. Then come the later tree's entries in the map's sorted path
    // order.
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it) {
        if (!after.m_nodes.contains(it.key()))
            changes.append({it.key(), QStringLiteral("removed"), {}});
    }
    for (auto it = after.m_nodes.cbegin(); it != after.m_nodes.cend(); ++it) {
        const QString &path = it.key();
        const Node &now = it.value();
        if (!m_nodes.contains(path)) {
            changes.append({path, QStringLiteral("created"), {}});
            continue;
        }
        const Node &was = m_nodes[path];
        if (was.kind != now.kind) {
            changes.append({path, QStringLiteral("kind %1 -> %2").arg(was.kind, now.kind), {}});
            continue;
        }
        // For anything but a file, only the kind is compared.
        if (was.kind != u"file")
            continue;
        if (was.size == now.size && was.extents == now.extents)
            continue;
        Change change{path, QStringLiteral("bytes"), {}};
        if (was.size != now.size)
            change.what = QStringLiteral("size %1 -> %2").arg(was.size).arg(now.size);
        // Only bytes inside a data extent of either version can differ.
        QList<std::pair<qint64, qint64>> ranges;
        // Extents from both versions are scanned, because a byte can change inside data that only
        // one of them holds.
        for (const Node *node : {&was, &now}) {
            for (auto e = node->extents.cbegin(); e != node->extents.cend(); ++e)
                ranges.append({e.key(), e.key() + e.value().size()});
        }
        for (const auto &[from, to] : ranges) {
            // At most 64 differing offsets are kept per file, and scanning stops once that many
            // are found.
            for (qint64 offset = from; offset < to && change.offsets.size() < 64; ++offset) {
                // A byte that lies past one version's end counts as changed even if both read as
                // 0.
                const bool beyondWas = offset >= was.size, beyondNow = offset >= now.size;
                if (beyondWas != beyondNow || byteAt(was, offset) != byteAt(now, offset)) {
                    // The two versions' extents overlap, so the same offset can be visited twice.
                    if (!change.offsets.contains(offset))
                        change.offsets.append(offset);
                }
            }
        }
        std::sort(change.offsets.begin(), change.offsets.end());
        // When sizes match and only the extent layout differs, for example zeros written into a
        // hole, no offset differs and no change is reported.
        if (was.size != now.size || !change.offsets.isEmpty())
            changes.append(change);
    }
    return changes;
}

QString Snapshot::describe(const QList<Change> &changes)
{
    QStringList lines;
    for (const Change &change : changes) {
        QStringList offsets;
        for (qint64 offset : change.offsets)
            offsets.append(QString::number(offset, 16));
        lines.append(change.path + QStringLiteral(": ") + change.what
                     + (offsets.isEmpty() ? QString() : QStringLiteral(" at ") + offsets.join(u' ')));
    }
    return lines.join(QStringLiteral("; "));
}

} // namespace faults
