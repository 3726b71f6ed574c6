#include "inplacewriter.h"

#include "fileaccess.h"

#include <QFile>

namespace {

// The runs written into a file opened for them, each at its offset through the file that was
// opened and checked (one call per run, straight from the caller's bytes: a picture goes into
// a multi-megabyte archive at the cost of the write itself); closed here.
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
    for (const ByteRun &run : runs) {
        // A failure leaves the runs before it written: an in-place write promises no more.
        if (!file.writeAt(run.offset, run.bytes.constData(), run.bytes.size()))
            return WriteStatus::Failed;
    }
    return WriteStatus::Ok;
}

WriteStatus closeWritten(fileaccess::OpenFile file)
{
    // Flushed and closed: a late write error (a network file system's close) is a failure.
    if (file.isOpen() && !file.finish())
        return WriteStatus::Failed;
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
    case fileaccess::OpenStatus::InUse:
        return WriteStatus::InUse;
    }
    return std::nullopt;
}

WriteStatus writeInPlace(const QString &programPath, const QList<ByteRun> &runs, const paths::WinePrefixes &prefixes)
{
    // Opened without creating or cutting, then checked: only a regular file is written to,
    // never a folder, a device or a pipe, even one swapped in for the path a moment ago.
    return writeOpened(fileaccess::openRegular(programPath, fileaccess::Access::ReadWrite, prefixes), runs);
}

WriteStatus writeInPlace(fileaccess::OpenFile file, const QList<ByteRun> &runs)
{
    return writeOpened(std::move(file), runs);
}

WriteStatus writeGameFile(const QString &programPath, const QList<ByteRun> &runs, const paths::WinePrefixes &prefixes)
{
    return writeOpened(fileaccess::openRegularBelow(fileaccess::confinedRoot(programPath), programPath,
                                                    fileaccess::Access::ReadWrite, prefixes),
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
    case WriteStatus::InUse:
        return messages::error(fileaccess::inUseSentence + QStringLiteral("（存档文件），没有写入任何内容！请先关闭游戏的存档界面或占用它的程序再试。"));
    case WriteStatus::ChangedMeanwhile:
        // The kept copy is older than the game's write: restoring it would lose that write.
        return messages::error(QStringLiteral("写入期间游戏改写了存档文件，为了保留游戏写入的内容，修改器没有写入任何内容。"
                                              "请重新读出存档（再选择一次自建武将，或在存档路径框中按回车）后再修改。"));
    case WriteStatus::Failed:
        break;
    }
    return messages::error(QStringLiteral("写入存档文件时出错，存档可能只写入了一部分；写入前的存档已备份在程序目录的 backup 文件夹中。"));
}

WriteStatus shortenInPlace(const QString &programPath, qint64 length, const paths::WinePrefixes &prefixes)
{
    if (length < 0)
        return WriteStatus::Failed;
    // Opened and checked as for a write: only a regular file is cut, and never lengthened.
    return shortenThrough(fileaccess::openRegular(programPath, fileaccess::Access::ReadWrite, prefixes), length);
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
