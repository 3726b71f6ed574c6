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
    // Only regular files: a folder, a device or a pipe is never written to.
    if (!info.isFile())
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
