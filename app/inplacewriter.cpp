#include "inplacewriter.h"

#include "paths.h"

#include <QFile>
#include <QFileInfo>

WriteStatus writeInPlace(const QString &programPath, const QList<ByteRun> &runs)
{
    const QString path = paths::fsPath(programPath);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return WriteStatus::Missing;
    if (info.isDir())
        return WriteStatus::NoAccess;

    QFile file(path);
    // ReadWrite keeps the content; only Truncate or WriteOnly would cut it.
    if (!file.open(QIODevice::ReadWrite))
        return WriteStatus::NoAccess;
    for (const ByteRun &run : runs) {
        if (!file.seek(run.offset) || file.write(run.bytes) != run.bytes.size())
            return WriteStatus::Failed;
    }
    if (!file.flush())
        return WriteStatus::Failed;
    file.close();
    return file.error() == QFileDevice::NoError ? WriteStatus::Ok : WriteStatus::Failed;
}
