#include "textfile.h"

#include "codepage.h"
#include "fileaccess.h"
#include "paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace textfile {

namespace {
// The files read here are the program's own, in AppDir: no drive letter to resolve.
const paths::WinePrefixes ownFiles;
} // namespace

std::optional<QString> readFirstLine(const QString &programPath, qint64 limit, bool *cut)
{
    if (cut)
        *cut = false;
    // A link to a regular file is read; a pipe, a device or a link to one is not.
    QFile file;
    if (!fileaccess::openRegular(programPath, fileaccess::Access::Read, ownFiles).handTo(file))
        return std::nullopt;
    QByteArray line;
    // Read up to the first line end, or the limit, without loading what follows.
    QByteArray chunk;
    bool ended = false;
    while (line.size() < limit && !(chunk = file.read(std::min<qint64>(64 * 1024, limit - line.size()))).isEmpty()) {
        const QByteArray first = codepage::firstLine(chunk);
        line += first;
        if (first.size() < chunk.size()) {
            ended = true;
            break;
        }
    }
    if (cut && !ended && line.size() >= limit)
        *cut = !file.atEnd();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return codepage::decode(line);
}

std::optional<QByteArray> readAll(const QString &programPath, qint64 limit, bool *tooLong)
{
    if (tooLong)
        *tooLong = false;
    // A link to a regular file is read; a pipe, a device or a link to one is refused after an
    // open that never waits on it.
    QFile file;
    if (!fileaccess::openRegular(programPath, fileaccess::Access::Read, ownFiles).handTo(file))
        return std::nullopt;
    // One byte beyond the limit tells a file that is too long, whatever its size claims.
    QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (bytes.size() > limit) {
        if (tooLong)
            *tooLong = true;
        return std::nullopt;
    }
    return bytes;
}

namespace {

// Rewrites an existing file through its own inode: the new bytes go over the old ones from
// the start, and only then is the file cut to their length. If a write fails, the bytes it
// may have changed are put back, so the old content stays.
WriteResult rewriteInPlace(fileaccess::OpenFile opened, const QByteArray &bytes)
{
    QFile file;
    if (!opened.handTo(file))
        return WriteResult::Failed;
    const QByteArray old = file.read(bytes.size());
    if (file.error() != QFileDevice::NoError || !file.seek(0))
        return WriteResult::Failed;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.unsetError();
        if (file.seek(0))
            file.write(old);
        file.flush();
        file.resize(std::max<qint64>(file.size(), old.size()));
        return WriteResult::Failed;
    }
    return file.resize(bytes.size()) ? WriteResult::Ok : WriteResult::Failed;
}

} // namespace

WriteResult replaceWithLine(const QString &programPath, const QString &line, const paths::WinePrefixes &prefixes)
{
    const std::optional<QByteArray> encoded = codepage::encode(line);
    if (!encoded)
        return WriteResult::NotEncodable;
    return replaceWithBytes(programPath, *encoded + "\r\n", prefixes);
}

WriteResult replaceWithBytes(const QString &programPath, const QByteArray &bytes, const paths::WinePrefixes &prefixes)
{
    // The file there now is opened and checked first. QSaveFile follows a link and renames
    // its temporary file over the target: over a device node that would replace the device
    // itself, so only a regular file (or a link to one) is replaced, and the rename goes to the
    // file that was checked. Opening it for writing also asks whether it may be written: the
    // atomic rename would replace a read-only file, where the protection is respected instead.
    fileaccess::OpenFile existing = fileaccess::openRegular(programPath, fileaccess::Access::ReadWrite, prefixes);
    QString target;
    switch (existing.status()) {
    case fileaccess::OpenStatus::Ok:
        target = fileaccess::sameFileByName(existing);
        if (target.isEmpty())
            return WriteResult::Failed;
        break;
    case fileaccess::OpenStatus::Missing:
        target = paths::fsPath(programPath, prefixes);
        // A dangling link: creating its target is not ours to do.
        if (QFileInfo(target).isSymLink())
            return WriteResult::NotRegular;
        break;
    case fileaccess::OpenStatus::NotRegular:
        return WriteResult::NotRegular;
    case fileaccess::OpenStatus::NoAccess:
    case fileaccess::OpenStatus::InUse:
        return WriteResult::Failed;
    }

    QSaveFile file(target);
    // A writable file in a folder that refuses new files is rewritten in place. QSaveFile
    // falls back by itself only for a folder without write permission (EACCES); an immutable
    // or read-only-mounted folder (EPERM, EROFS) is handled below the same way.
    file.setDirectWriteFallback(true);
    // Unbuffered, so that write() itself reports a full disk: a buffered write "succeeds"
    // and the failure of the flush inside commit() has been seen to go unreported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return existing.isOpen() ? rewriteInPlace(std::move(existing), bytes) : WriteResult::Failed;
    // Windows renames nothing over a file that is open, even by this program: the file that was
    // checked is let go before the new one takes its name.
    existing.close();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        file.commit();
        return WriteResult::Failed;
    }
    return file.commit() ? WriteResult::Ok : WriteResult::Failed;
}

} // namespace textfile
