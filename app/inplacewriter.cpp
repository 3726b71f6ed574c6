#include "inplacewriter.h"

#include "fileaccess.h"

#include <QFile>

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
// One pwrite per run, straight from the caller's bytes, on the file that was opened and
// checked: a picture goes into a multi-megabyte archive at the cost of the write itself.
WriteStatus writeRuns(int fd, const QList<ByteRun> &runs)
{
    for (const ByteRun &run : runs) {
        const char *data = run.bytes.constData();
        qint64 left = run.bytes.size();
        qint64 offset = run.offset;
        while (left > 0) {
            const ssize_t n = ::pwrite(fd, data, size_t(left), off_t(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return WriteStatus::Failed;   // a full disk, an I/O error, a negative offset
            data += n;
            offset += n;
            left -= n;
        }
    }
    return WriteStatus::Ok;
}
#endif


// The runs written into a file opened for them; closed here.
WriteStatus writeOpened(fileaccess::OpenFile file, const QList<ByteRun> &runs)
{
    const WriteStatus status = writeThrough(file, runs);
    if (status != WriteStatus::Ok)
        return status;
    return closeWritten(std::move(file));
}

} // namespace

WriteStatus writeThrough(const fileaccess::OpenFile &file, const QList<ByteRun> &runs)
{
    if (const std::optional<WriteStatus> refused = writeRefusal(file.status()))
        return *refused;
#ifdef Q_OS_WIN
    return writeRuns(file.path(), runs);
#else
    return writeRuns(file.handle(), runs);
#endif
}

WriteStatus closeWritten(fileaccess::OpenFile file)
{
#ifndef Q_OS_WIN
    // close reports some write errors late (network file systems); it counts as a failure.
    if (file.isOpen() && ::close(file.release()) != 0)
        return WriteStatus::Failed;
#endif
    file.close();
    return WriteStatus::Ok;
}

std::optional<WriteStatus> writeRefusal(fileaccess::OpenStatus status)
{
    switch (status) {
    case fileaccess::OpenStatus::Ok:
        break;
    case fileaccess::OpenStatus::Missing:
        return WriteStatus::Missing;
    case fileaccess::OpenStatus::NotRegular:
    case fileaccess::OpenStatus::NoAccess:
        return WriteStatus::NoAccess;
    }
    return std::nullopt;
}

WriteStatus writeInPlace(const QString &programPath, const QList<ByteRun> &runs)
{
    // Opened without creating or cutting, then checked: only a regular file is written to,
    // never a folder, a device or a pipe, even one swapped in for the path a moment ago.
    return writeOpened(fileaccess::openRegular(programPath, fileaccess::Access::ReadWrite), runs);
}

WriteStatus writeInPlace(fileaccess::OpenFile file, const QList<ByteRun> &runs)
{
    return writeOpened(std::move(file), runs);
}

WriteStatus writeGameFile(const QString &programPath, const QList<ByteRun> &runs)
{
    return writeOpened(fileaccess::openRegularBelow(fileaccess::confinedRoot(programPath), programPath,
                                                    fileaccess::Access::ReadWrite),
                       runs);
}

std::optional<Message> saveWriteMessage(WriteStatus status)
{
    switch (status) {
    case WriteStatus::Ok:
        return std::nullopt;
    case WriteStatus::Missing:
        return messages::error(QStringLiteral("找不到存档文件，没有写入任何内容！"));
    case WriteStatus::NoAccess:
        return messages::error(QStringLiteral("存档文件无法写入（只读、是文件夹或被其他程序占用），没有写入任何内容！"));
    case WriteStatus::Failed:
        break;
    }
    return messages::error(QStringLiteral("写入存档文件时出错，存档可能只写入了一部分；写入前的存档已备份在程序目录的 backup 文件夹中。"));
}

WriteStatus shortenInPlace(const QString &programPath, qint64 length)
{
    if (length < 0)
        return WriteStatus::Failed;
    // Opened and checked as for a write: only a regular file is cut, and never lengthened.
    return shortenThrough(fileaccess::openRegular(programPath, fileaccess::Access::ReadWrite), length);
}

WriteStatus shortenThrough(const fileaccess::OpenFile &opened, qint64 length)
{
    if (length < 0)
        return WriteStatus::Failed;
    if (const std::optional<WriteStatus> refused = writeRefusal(opened.status()))
        return *refused;
    QFile file;
    if (!opened.lendTo(file))
        return WriteStatus::Failed;
    // The length now, not at the open: a write through the same file may have lengthened it.
    if (file.size() <= length)
        return WriteStatus::Ok;
    return file.resize(length) ? WriteStatus::Ok : WriteStatus::Failed;
}
