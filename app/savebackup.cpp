#include "savebackup.h"

#include "paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    const QFileInfo save(paths::fsPath(savePathText));
    // Only a regular file is ever written, so only a regular file needs a copy.
    if (!save.isFile())
        return std::nullopt;
    const QString key = save.canonicalFilePath();
    if (m_done.contains(key))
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

    QFile source(save.filePath());
    if (!source.copy(target))
        return refuse(source.errorString());

    // Copies sort by their time stamp; keep the newest ones of this file name.
    const QString copyPattern = save.fileName() + u'.' + QString(8, u'?') + u'-' + QString(6, u'?') + u'*';
    QStringList copies = dir.entryList({copyPattern}, QDir::Files, QDir::Name);
    while (copies.size() > keptPerName)
        QFile::remove(dir.filePath(copies.takeFirst()));

    m_done.insert(key);
    return std::nullopt;
}
