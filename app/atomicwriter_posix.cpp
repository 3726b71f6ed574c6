#include "atomicwriter.h"
#include "atomicwriter_p.h"

#include "fileaccess.h"
#include "sidefiles.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <optional>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

namespace {

using atomicwriter::stepDone;

// The whole file, read through the handle that was opened and checked; nothing when a read
// fails or the file holds more than replaceLimit bytes (it may have grown since its fstat).
std::optional<QByteArray> readWhole(int fd, bool *tooLong)
{
    QByteArray bytes;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, off_t(bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(chunk, qsizetype(n));
        if (bytes.size() > replaceLimit) {
            *tooLong = true;
            return std::nullopt;
        }
    }
}

bool writeWhole(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;   // a full disk, a quota, an I/O error
        data += n;
        left -= n;
    }
    return true;
}

// Whether the path names the file that was opened (same device and inode).
bool namesFile(const QByteArray &path, const struct stat &opened)
{
    struct stat now;
    return ::stat(path.constData(), &now) == 0 && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino;
}

// What changes when a file is written in place: its length, its modification time and its
// change time (which no program can set back).
bool sameContentStamp(const struct stat &a, const struct stat &b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
           && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The folder entry is made durable too: a rename that is lost with the power is no commit.
void flushFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The extended attributes' names of an open file; an empty list where the file system keeps
// none, nothing when they cannot be read.
std::optional<QList<QByteArray>> attributeNames(int fd)
{
#if defined(__linux__)
    QByteArray list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? std::optional(QList<QByteArray>()) : std::nullopt;
        list.resize(size);
        const ssize_t read = ::flistxattr(fd, list.data(), size_t(list.size()));
        if (read >= 0) {
            list.truncate(read);
            break;
        }
        if (errno != ERANGE)   // ERANGE: an attribute was added since the size was asked
            return std::nullopt;
    }
    QList<QByteArray> names = list.split('\0');
    names.removeAll(QByteArray());
    return names;
#else
    Q_UNUSED(fd);
    return QList<QByteArray>();
#endif
}

#if defined(__linux__)
std::optional<QByteArray> attributeValue(int fd, const QByteArray &name)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
        if (size < 0)
            return std::nullopt;
        QByteArray value(size, Qt::Uninitialized);
        const ssize_t read = ::fgetxattr(fd, name.constData(), value.data(), size_t(value.size()));
        if (read >= 0) {
            value.truncate(read);
            return value;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
}
#endif

// The copy is given what the player's file has beyond its bytes: its owner, its extended
// attributes and its ACL (kept as the attribute "system.posix_acl_access", so copying the
// attributes carries it), then its mode. False when any of it cannot be given (another
// user's file, an attribute only the system may set): the file is then written in place and
// keeps all of it. Its times are not copied: the modification time becomes the time of this
// write, as an in-place write would make it, so the game and the kept copies see it changed.
bool carryOver(int from, int to, const struct stat &info)
{
    if (::fchown(to, info.st_uid, info.st_gid) != 0)
        return false;
    const std::optional<QList<QByteArray>> names = attributeNames(from);
    const std::optional<QList<QByteArray>> copyNames = attributeNames(to);
    if (!names || !copyNames)
        return false;
#if defined(__linux__)
    // A folder's default ACL gives the new copy an ACL of its own, which the file may lack.
    for (const QByteArray &name : *copyNames) {
        if (!names->contains(name) && ::fremovexattr(to, name.constData()) != 0)
            return false;
    }
    for (const QByteArray &name : *names) {
        const std::optional<QByteArray> value = attributeValue(from, name);
        if (!value || ::fsetxattr(to, name.constData(), value->constData(), size_t(value->size()), 0) != 0)
            return false;
    }
#endif
    // Last: with an ACL the mode's group bits are its mask, set back to the file's own.
    return ::fchmod(to, info.st_mode & 07777) == 0;
}

// Puts a new copy in the open file's place: made beside the file itself under the hidden
// name, filled, given what the file has (carryOver), flushed and renamed over the name, which
// must still lead to the file, unchanged since `read`. `written` is the copy's identity on Ok.
ReplaceStatus replaceByCopy(const fileaccess::OpenFile &file, const struct stat &read, const std::function<QString(int copy)> &fill,
                            QString *problem, fileaccess::FileIdentity *written)
{
    const struct stat &info = file.info();
    // The copy goes beside the file itself, not beside a link to it: the rename then replaces
    // the file and the link keeps leading to it.
    const QFileInfo target(QFileInfo(file.path()).canonicalFilePath());
    const QByteArray targetPath = QFile::encodeName(target.filePath());
    if (target.filePath().isEmpty() || !namesFile(targetPath, info))
        return ReplaceStatus::ChangedMeanwhile;
    const QByteArray folder = QFile::encodeName(target.path());
    // A hidden name of the file's own, unique in the folder (created with O_EXCL). A copy
    // that a kill leaves behind is never read by the game or by this program, and the next
    // write that gets through removes it (sidefiles).
    QByteArray copyPath = folder + '/' + QFile::encodeName(sidefiles::newCopyPrefix(target.fileName())) + "XXXXXX";
    const int copy = ::mkostemp(copyPath.data(), O_CLOEXEC);
    if (copy < 0)
        return ReplaceStatus::CannotReplace;   // the folder refuses new files (no write permission, immutable, read-only, full)
    stepDone("copy created");
    const auto discard = [&](ReplaceStatus status) {
        ::close(copy);
        ::unlink(copyPath.constData());
        return status;
    };
    if (const QString why = fill(copy); !why.isEmpty()) {
        if (problem)
            *problem = why;
        return discard(ReplaceStatus::Failed);
    }
    stepDone("copy written");
    if (!carryOver(file.handle(), copy, info))
        return discard(ReplaceStatus::CannotReplace);
    // On the disk before it takes the old file's place: otherwise a crash after the rename
    // could leave an empty file under the save's name.
    struct stat copied;
    if (::fsync(copy) != 0 || ::fstat(copy, &copied) != 0)
        return discard(ReplaceStatus::CannotReplace);
    if (::close(copy) != 0) {
        ::unlink(copyPath.constData());
        return ReplaceStatus::CannotReplace;
    }
    stepDone("copy flushed");

    // The name must still lead to the file that was read, unchanged: a file put in its place
    // since (the game saving anew, a player's copy) is not replaced by the copy of another,
    // and bytes the game wrote into it meanwhile are not thrown away with it.
    struct stat now;
    if (!namesFile(targetPath, info) || ::fstat(file.handle(), &now) != 0 || !sameContentStamp(read, now)) {
        ::unlink(copyPath.constData());
        return ReplaceStatus::ChangedMeanwhile;
    }
    if (::rename(copyPath.constData(), targetPath.constData()) != 0) {
        ::unlink(copyPath.constData());
        return ReplaceStatus::CannotReplace;   // a folder that lets files be made but not replaced (sticky, another owner's)
    }
    stepDone("renamed");
    flushFolder(folder);
    if (written)
        *written = {quint64(copied.st_dev), quint64(copied.st_ino)};
    return ReplaceStatus::Ok;
}

} // namespace

WriteStatus writeAllOrNothing(const QString &programPath, fileaccess::OpenFile file, const QList<ByteRun> &runs,
                              const paths::WinePrefixes &prefixes, fileaccess::FileIdentity *written)
{
    if (const std::optional<WriteStatus> refused = writeRefusal(file.status()))
        return *refused;
    const struct stat info = file.info();
    const auto inPlace = [&] {
        file.close();
        const WriteStatus status = writeInPlace(programPath, runs, prefixes);
        if (status == WriteStatus::Ok && written)
            *written = {quint64(info.st_dev), quint64(info.st_ino)};
        return status;
    };

    qint64 end = file.size();
    for (const ByteRun &run : runs) {
        if (run.offset < 0)
            return WriteStatus::Failed;
        end = std::max(end, run.offset + run.bytes.size());
    }
    if (info.st_nlink != 1 || end > replaceLimit)
        return inPlace();
    // The file as it is read: a write of the game's after this shows in its stamp.
    struct stat read;
    if (::fstat(file.handle(), &read) != 0)
        return WriteStatus::Failed;
    bool tooLong = false;
    std::optional<QByteArray> bytes = readWhole(file.handle(), &tooLong);
    if (!bytes)
        return tooLong ? inPlace() : WriteStatus::Failed;
    for (const ByteRun &run : runs) {
        // A run past the end lengthens the file, with zeros up to it, as in place.
        if (run.offset + run.bytes.size() > bytes->size())
            bytes->resize(run.offset + run.bytes.size(), '\0');
        bytes->replace(run.offset, run.bytes.size(), run.bytes);
    }

    switch (replaceByCopy(file, read, [&bytes](int copy) { return writeWhole(copy, *bytes) ? QString() : qt_error_string(errno); },
                          nullptr, written)) {
    case ReplaceStatus::Ok:
        return WriteStatus::Ok;
    case ReplaceStatus::ChangedMeanwhile:
        return WriteStatus::ChangedMeanwhile;
    case ReplaceStatus::CannotReplace:
    case ReplaceStatus::Failed:   // a full disk, a quota, an I/O error: in place needs no room
        break;
    }
    return inPlace();
}

ReplaceStatus replaceThroughCopy(fileaccess::OpenFile &file, const std::function<QString(QFileDevice &copy)> &fill, QString *problem)
{
    if (!file.isOpen())
        return ReplaceStatus::CannotReplace;
    // Several names: a copy would take only this one and part them.
    struct stat read;
    if (file.info().st_nlink != 1 || ::fstat(file.handle(), &read) != 0)
        return ReplaceStatus::CannotReplace;
    const ReplaceStatus status = replaceByCopy(file, read, [&fill](int copy) {
        QFile out;
        if (!out.open(copy, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
            return out.errorString();
        return fill(out);
    }, problem, nullptr);
    if (status != ReplaceStatus::CannotReplace)
        file.close();
    return status;
}
