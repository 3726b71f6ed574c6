#include "textfile.h"

#include "codepage.h"
#include "paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace textfile {

std::optional<QString> readFirstLine(const QString &programPath)
{
    QFile file(paths::fsPath(programPath));
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray line;
    // Read up to the first line end without loading what follows it.
    QByteArray chunk;
    while (!(chunk = file.read(64 * 1024)).isEmpty()) {
        const QByteArray first = codepage::firstLine(chunk);
        line += first;
        if (first.size() < chunk.size())
            break;
    }
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return codepage::decode(line);
}

WriteResult replaceWithLine(const QString &programPath, const QString &line)
{
    const std::optional<QByteArray> encoded = codepage::encode(line);
    if (!encoded)
        return WriteResult::NotEncodable;

    const QString path = paths::fsPath(programPath);
    const QFileInfo info(path);
    // The atomic rename would replace a read-only file; respect the protection instead.
    if (info.exists() && (info.isDir() || !info.isWritable()))
        return WriteResult::Failed;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return WriteResult::Failed;
    file.write(*encoded + "\r\n");
    return file.commit() ? WriteResult::Ok : WriteResult::Failed;
}

} // namespace textfile
