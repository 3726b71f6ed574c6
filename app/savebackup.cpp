#include "savebackup.h"

#include "fileaccess.h"
#include "paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Copies the open file into a new file at target, a piece at a time (a save can be large);
// an empty text when it was copied, else why not. A failed copy leaves no file.
QString copyInto(QFile &source, const QString &target)
{
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return out.errorString();
    QByteArray chunk;
    while (!(chunk = source.read(1024 * 1024)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            break;
    }
    const QString problem = source.error() != QFileDevice::NoError ? source.errorString()
                            : !out.flush() || out.error() != QFileDevice::NoError ? out.errorString()
                                                                                   : QString();
    out.close();
    if (!problem.isEmpty())
        out.remove();
    return problem;
}

} // namespace

SaveBackups::SaveBackups(QString appDir)
    : m_appDir(std::move(appDir))
{
}

QString SaveBackups::backupDir() const
{
    return paths::fsPath(paths::appFile(m_appDir, QStringLiteral("\\backup")));
}

std::optional<Message> SaveBackups::beforeWrite(const QString &savePathText)
{
    m_lastCopy.clear();
    const QFileInfo save(paths::fsPath(savePathText));
    // Only a regular file is ever written, so only a regular file needs a copy.
    if (!save.isFile())
        return std::nullopt;
    const QString key = save.canonicalFilePath();
    if (m_done.contains(key))
        return std::nullopt;

    // A save that cannot be written gets no copy: the write that follows fails and reports it,
    // and a copy of a file that was never changed would only bury the real ones.
    if (QFile probe(save.filePath()); !probe.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return std::nullopt;

    const auto refuse = [](const QString &why) {
        return Message{QStringLiteral("写入前无法备份存档文件（%1），存档没有改动。").arg(why), messages::errorTitle};
    };

    const QString dirPath = backupDir();
    if (!QDir().mkpath(dirPath))
        return refuse(QStringLiteral("无法建立备份目录 %1").arg(QDir::toNativeSeparators(dirPath)));

    const QDir dir(dirPath);
    const QString stem = save.fileName() + u'.' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = dir.filePath(stem);
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = dir.filePath(stem + u'-' + QString::number(n));

    // The copy reads the file that was opened and checked: a save swapped for a pipe since the
    // check above is refused, never waited on (the write that follows refuses it too).
    QFile source;
    if (!fileaccess::openRegular(savePathText, fileaccess::Access::Read).handTo(source))
        return std::nullopt;
    if (const QString problem = copyInto(source, target); !problem.isEmpty())
        return refuse(problem);

    // Copies sort by their time stamp; keep the newest ones of this file name. The name is
    // matched literally: a save named "x*.sav" is no wildcard pattern.
    static const QRegularExpression stamp(QStringLiteral("^\\.\\d{8}-\\d{6}(-\\d+)?$"));
    QStringList copies;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        if (name.startsWith(save.fileName()) && stamp.match(QStringView(name).mid(save.fileName().size())).hasMatch())
            copies.append(name);
    }
    while (copies.size() > keptPerName)
        QFile::remove(dir.filePath(copies.takeFirst()));

    m_done.insert(key);
    m_lastCopy = target;
    return std::nullopt;
}
