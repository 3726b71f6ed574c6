#include "savebackup.h"

#include "fileaccess.h"
#include "paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A name for the copy that no file has yet: "<file name>.<yyyyMMdd-HHmmss>", with "-2", "-3"…
// for a second copy within the same second.
QString freeCopyPath(const QDir &dir, const QString &fileName)
{
    const QString stem = fileName + u'.' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = dir.filePath(stem);
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = dir.filePath(stem + u'-' + QString::number(n));
    return target;
}

// Copies the open file into a new file at target, a piece at a time (a save can be large);
// an empty text when it was copied, else why not. A failed copy leaves no file. The holes
// of a sparse file stay holes: only its data is read and written, then the length is set.
QString copyInto(QFile &source, const QString &target)
{
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return out.errorString();
    qint64 length = source.size();
    bool written = true;
    for (qint64 at = 0; written && at < length;) {
        const fileaccess::Extent data = fileaccess::nextData(source, at, length);
        if (data.begin >= length || !source.seek(data.begin) || !out.seek(data.begin))
            break;
        for (at = data.begin; written && at < data.end;) {
            const QByteArray chunk = source.read(std::min<qint64>(data.end - at, 1024 * 1024));
            if (chunk.isEmpty()) {
                length = at;   // shorter than it said: the copy ends where the file now does
                break;
            }
            written = out.write(chunk) == chunk.size();
            at += chunk.size();
        }
    }
    const QString problem = source.error() != QFileDevice::NoError ? source.errorString()
                            : !written || !out.flush() || out.error() != QFileDevice::NoError ? out.errorString()
                            : !out.resize(length)                                             ? out.errorString()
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
    return copy(savePathText, false);
}

std::optional<Message> SaveBackups::keepNow(const QString &savePathText)
{
    return copy(savePathText, true);
}

std::optional<Message> SaveBackups::copy(const QString &savePathText, bool evenIfDone)
{
    m_lastCopy.clear();
    const QFileInfo save(paths::fsPath(savePathText));
    // Only a regular file is ever written, so only a regular file needs a copy.
    if (!save.isFile())
        return std::nullopt;
    const QString key = save.canonicalFilePath();
    if (!evenIfDone && m_done.contains(key))
        return std::nullopt;

    // A save that cannot be written gets no copy: the write that follows fails and reports it,
    // and a copy of a file that was never changed would only bury the real ones.
    if (QFile probe(save.filePath()); !probe.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return std::nullopt;

    const auto refuse = [](const QString &why) {
        return messages::error(QStringLiteral("写入前无法备份存档文件（%1），存档没有改动。").arg(why));
    };

    const QString dirPath = backupDir();
    if (!QDir().mkpath(dirPath))
        return refuse(QStringLiteral("无法建立备份目录 %1").arg(QDir::toNativeSeparators(dirPath)));

    const QDir dir(dirPath);
    const QString target = freeCopyPath(dir, save.fileName());

    // The copy reads the file that was opened and checked: a save swapped for a pipe since the
    // check above is refused, never waited on (the write that follows refuses it too).
    QFile source;
    if (!fileaccess::openRegular(savePathText, fileaccess::Access::Read).handTo(source))
        return std::nullopt;
    if (const QString problem = copyInto(source, target); !problem.isEmpty())
        return refuse(problem);

    // Keep the newest copies of this file name, by the time in the name and then the number
    // that a second copy in the same second gets ("-10" is newer than "-2"). The copy just
    // made is never removed, even when older-named copies from a clock that was once ahead
    // sort after it. The name is matched literally: a save named "x*.sav" is no wildcard pattern.
    static const QRegularExpression stamp(QStringLiteral("^\\.(\\d{8}-\\d{6})(?:-(\\d{1,9}))?$"));
    struct Copy {
        QString name;
        QString time;
        int number;   // 1 for the first copy of its second, which has no number
    };
    QList<Copy> copies;
    const QString fresh = QFileInfo(target).fileName();
    for (const QString &name : dir.entryList(QDir::Files)) {
        if (name == fresh || !name.startsWith(save.fileName()))
            continue;
        const QRegularExpressionMatch match = stamp.match(QStringView(name).mid(save.fileName().size()));
        if (match.hasMatch())
            copies.append({name, match.captured(1), match.hasCaptured(2) ? match.captured(2).toInt() : 1});
    }
    std::sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) {
        return a.time != b.time ? a.time < b.time : a.number < b.number;
    });
    const qsizetype excess = copies.size() - (keptPerName - 1);   // the new copy takes one place
    for (qsizetype i = 0; i < excess; ++i)
        QFile::remove(dir.filePath(copies[i].name));

    m_done.insert(key);
    m_lastCopy = target;
    return std::nullopt;
}
