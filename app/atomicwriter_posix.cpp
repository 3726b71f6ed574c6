#include "atomicwriter.h"
#include "atomicwriter_p.h"

#include "fileaccess.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

    // The copy goes beside the file itself, not beside a link to it: the rename then replaces
    // the file and the link keeps leading to it.
    const QFileInfo target(QFileInfo(file.path()).canonicalFilePath());
    const QByteArray targetPath = QFile::encodeName(target.filePath());
    if (target.filePath().isEmpty() || !namesFile(targetPath, info))
        return WriteStatus::ChangedMeanwhile;
    const QByteArray folder = QFile::encodeName(target.path());
    // A hidden name of the save's own, unique in the folder (created with O_EXCL). A copy
    // that a kill leaves behind is never read by the game or by this program.
    QByteArray copyPath = folder + "/." + QFile::encodeName(target.fileName()) + ".new-XXXXXX";
    const int copy = ::mkostemp(copyPath.data(), O_CLOEXEC);
    if (copy < 0)
        return inPlace();   // the folder refuses new files (no write permission, immutable, read-only, full)
    stepDone("copy created");
    const auto discard = [&] {
        ::close(copy);
        ::unlink(copyPath.constData());
        return inPlace();
    };
    // The player's file keeps its owner and its permissions. Its times are not copied: the
    // modification time becomes the time of this write, as an in-place write would make it,
    // so the game and the kept copies see the save as changed.
    if (::fchown(copy, info.st_uid, info.st_gid) != 0 || ::fchmod(copy, info.st_mode & 07777) != 0)
        return discard();
    if (!writeWhole(copy, *bytes))
        return discard();
    stepDone("copy written");
    // On the disk before it takes the old file's place: otherwise a crash after the rename
    // could leave an empty file under the save's name.
    struct stat copied;
    if (::fsync(copy) != 0 || ::fstat(copy, &copied) != 0)
        return discard();
    if (::close(copy) != 0) {
        ::unlink(copyPath.constData());
        return inPlace();
    }
    stepDone("copy flushed");

    // The name must still lead to the file that was read, unchanged: a file put in its place
    // since (the game saving anew, a player's copy) is not replaced by the copy of another,
    // and bytes the game wrote into it meanwhile are not thrown away with it.
    struct stat now;
    if (!namesFile(targetPath, info) || ::fstat(file.handle(), &now) != 0 || !sameContentStamp(read, now)) {
        ::unlink(copyPath.constData());
        return WriteStatus::ChangedMeanwhile;
    }
    if (::rename(copyPath.constData(), targetPath.constData()) != 0) {
        ::unlink(copyPath.constData());
        return inPlace();   // a folder that lets files be made but not replaced (sticky, another owner's)
    }
    stepDone("renamed");
    flushFolder(folder);
    if (written)
        *written = {quint64(copied.st_dev), quint64(copied.st_ino)};
    return WriteStatus::Ok;
}
