#include "inplacewriter.h"

#include "paths.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
WriteStatus writeRuns(const QString &path, const QList<ByteRun> &runs)
{
    QFile file(path);
    // ReadWrite keeps the content; only Truncate or WriteOnly would cut it. ReadWrite alone
    // would create a file that vanished since the check; ExistingOnly never does.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return file.exists() ? WriteStatus::NoAccess : WriteStatus::Missing;
    for (const ByteRun &run : runs) {
        if (!file.seek(run.offset) || file.write(run.bytes) != run.bytes.size())
            return WriteStatus::Failed;
    }
    if (!file.flush())
        return WriteStatus::Failed;
    file.close();
    return file.error() == QFileDevice::NoError ? WriteStatus::Ok : WriteStatus::Failed;
}
#else
// One pwrite per run, straight from the caller's bytes: a picture goes into a multi-megabyte
// archive at the cost of the write itself. The file is opened without O_CREAT or O_TRUNC, so
// it is never created or cut, even if it vanished since the check.
WriteStatus writeRuns(const QString &path, const QList<ByteRun> &runs)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? WriteStatus::Missing : WriteStatus::NoAccess;
    bool written = true;
    for (const ByteRun &run : runs) {
        const char *data = run.bytes.constData();
        qint64 left = run.bytes.size();
        qint64 offset = run.offset;
        while (written && left > 0) {
            const ssize_t n = ::pwrite(fd, data, size_t(left), off_t(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                written = false;   // a full disk, an I/O error, a negative offset
                break;
            }
            data += n;
            offset += n;
            left -= n;
        }
    }
    // close reports some write errors late (network file systems); it counts as a failure.
    if (::close(fd) != 0)
        written = false;
    return written ? WriteStatus::Ok : WriteStatus::Failed;
}
#endif

} // namespace

WriteStatus writeInPlace(const QString &programPath, const QList<ByteRun> &runs)
{
    const QString path = paths::fsPath(programPath);
    if (path.isEmpty())
        return WriteStatus::Missing;
    // Only regular files: a folder, a device or a pipe is never written to.
    const QFileInfo info(path);
    if (!info.isFile())
        return info.exists() ? WriteStatus::NoAccess : WriteStatus::Missing;
    return writeRuns(path, runs);
}

std::optional<Message> saveWriteMessage(WriteStatus status)
{
    switch (status) {
    case WriteStatus::Ok:
        return std::nullopt;
    case WriteStatus::Missing:
        return Message{QStringLiteral("找不到存档文件，没有写入任何内容！"), messages::errorTitle};
    case WriteStatus::NoAccess:
        return Message{QStringLiteral("存档文件无法写入（只读、是文件夹或被其他程序占用），没有写入任何内容！"),
                       messages::errorTitle};
    case WriteStatus::Failed:
        break;
    }
    return Message{QStringLiteral("写入存档文件时出错，存档可能只写入了一部分；写入前的存档已备份在程序目录的 backup 文件夹中。"),
                   messages::errorTitle};
}

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

WriteStatus shortenInPlace(const QString &programPath, qint64 length)
{
    const QString path = paths::fsPath(programPath);
    if (path.isEmpty())
        return WriteStatus::Missing;
    if (length < 0)
        return WriteStatus::Failed;
#ifdef Q_OS_WIN
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return file.exists() ? WriteStatus::NoAccess : WriteStatus::Missing;
    if (file.size() <= length)
        return WriteStatus::Ok;
    return file.resize(length) ? WriteStatus::Ok : WriteStatus::Failed;
#else
    // Non-blocking, so a pipe in the file's place cannot hang the open; fstat then tells
    // what was really opened.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? WriteStatus::Missing : WriteStatus::NoAccess;
    struct stat st {};
    WriteStatus status = WriteStatus::Ok;
    if (::fstat(fd, &st) != 0) {
        status = WriteStatus::Failed;
    } else if (!S_ISREG(st.st_mode)) {
        status = WriteStatus::NoAccess;
    } else if (st.st_size > length) {
        int cut = 0;
        while ((cut = ::ftruncate(fd, off_t(length))) != 0 && errno == EINTR) {
        }
        if (cut != 0)
            status = WriteStatus::Failed;
    }
    if (::close(fd) != 0 && status == WriteStatus::Ok)
        status = WriteStatus::Failed;
    return status;
#endif
}
