#include "savebackup.h"

#include "atomicwriter.h"
#include "fileaccess.h"
#include "paths.h"
#include "programfolder.h"
#include "sidefiles.h"
#include "textfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace {

const QString stampFormat = QStringLiteral("yyyyMMdd-HHmmss");

// A name for the copy that no file has yet: "<file name>.<yyyyMMdd-HHmmss>", with "-2", "-3"…
// for a second copy within the same second. A file name too long to take the time after it
// is cut (sidefiles::nameStem).
QString freeCopyPath(const QDir &dir, const QString &fileName)
{
    const QString stem = sidefiles::nameStem(fileName) + u'.' + QDateTime::currentDateTime().toString(stampFormat);
    QString target = dir.filePath(stem);
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = dir.filePath(stem + u'-' + QString::number(n));
    return target;
}

struct Found {
    QString path;
    QString stamp;
    int number;   // 1 for the first copy of its second, which has no number
    bool knownOrigin;
};

// The copies of the file name among the files of the folder, by the names freeCopyPath gives.
// The name is matched literally: a save named "x*.sav" is no wildcard pattern.
QList<Found> findCopies(const QString &dirPath, const QString &fileName, bool knownOrigin)
{
    static const QRegularExpression stamp(QStringLiteral("^\\.(\\d{8}-\\d{6})(?:-(\\d{1,9}))?$"));
    QList<Found> found;
    if (dirPath.isEmpty() || fileName.isEmpty())
        return found;
    const QDir dir(dirPath);
    // By the name cut as freeCopyPath cuts it, and by the whole name, as copies of a name
    // between the two lengths were named before.
    const QString stem = sidefiles::nameStem(fileName);
    for (const QString &name : dir.entryList(QDir::Files)) {
        for (const QString &prefix : stem == fileName ? QStringList{fileName} : QStringList{stem, fileName}) {
            if (!name.startsWith(prefix))
                continue;
            // The match keeps pointing into the string it was given, so the name must outlive it.
            const QRegularExpressionMatch match = stamp.match(QStringView(name).mid(prefix.size()));
            if (match.hasMatch()) {
                found.append({dir.filePath(name), match.captured(1), match.hasCaptured(2) ? match.captured(2).toInt() : 1,
                              knownOrigin});
                break;
            }
        }
    }
    return found;
}

// By the time in the name, then the number a second copy in the same second gets ("-10" is
// newer than "-2").
bool olderByName(const Found &a, const Found &b)
{
    return a.stamp != b.stamp ? a.stamp < b.stamp : a.number < b.number;
}

// The readable part of a save's folder name: its file name, with what a folder name on either
// system might not hold replaced.
QString folderStem(const QString &fileName)
{
    QString stem;
    for (const QChar c : fileName)
        stem += c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_' ? c : QChar(u'_');
    return stem.left(40);
}

// The save's full path as written in its folder; empty when the folder holds no such record.
QString recordedOwner(const QString &folder)
{
    // UTF-8, not code page 936: a path may hold any character its file system allows.
    const std::optional<QByteArray> bytes = textfile::readAll(QDir(folder).filePath(SaveBackups::ownerFileName), 64 * 1024);
    return bytes ? QString::fromUtf8(*bytes).section(u'\n', 0, 0).trimmed() : QString();
}

QString writeCopy(QFile &source, qint64 length, const QDateTime &modified, const QString &target)
{
    // The copy takes its name only once it is whole: a run stopped during the copy leaves at
    // most a temporary file, never a short copy under a copy's name. commit() writes the
    // temporary file through to the disk before the rename.
    QSaveFile out(target);
    // Unbuffered, so that each write reports a full disk itself.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return out.errorString();
    if (const QString problem = savecopy::copyData(source, length, out); !problem.isEmpty())
        return problem;
    // The copy carries the save's own time: a player comparing it with the game's saves, or
    // putting it back by hand, sees when the game wrote it, not when the editor copied it.
    if (modified.isValid() && !out.setFileTime(modified, QFileDevice::FileModificationTime))
        return out.errorString();
    return out.commit() ? QString() : out.errorString();
}

} // namespace

SaveBackups::SaveBackups(QString appDir)
    : m_appDir(std::move(appDir))
{
}

QString SaveBackups::backupDir() const
{
    // AppDir is the executable's own folder: no drive letter.
    return paths::fsPath(paths::appFile(m_appDir, QStringLiteral("\\backup")), paths::WinePrefixes());
}

QString SaveBackups::ownerOf(const QString &savePathText, const paths::WinePrefixes &prefixes)
{
    return savePathText.isEmpty() ? QString() : QFileInfo(paths::fsPath(savePathText, prefixes)).canonicalFilePath();
}

QString SaveBackups::folderOf(const QString &owner) const
{
    if (owner.isEmpty())
        return QString();
    const QString base = folderStem(QFileInfo(owner).fileName()) + u'-'
                       + QString::fromLatin1(QCryptographicHash::hash(owner.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    const QDir root(backupDir());
    // Another path with the same short hash takes the next number. A folder without its record
    // (a run stopped right after making it) is taken as it is: its hash is this path's.
    const QString native = QDir::toNativeSeparators(owner);
    for (int n = 1; n < 100; ++n) {
        const QString candidate = root.filePath(n == 1 ? base : base + u'-' + QString::number(n));
        const QString recorded = QFileInfo::exists(candidate) ? recordedOwner(candidate) : QString();
        if (recorded.isEmpty() || recorded == native)
            return candidate;
    }
    return QString();
}

QList<SaveBackups::Kept> SaveBackups::copiesOf(const QString &savePathText, const paths::WinePrefixes &prefixes) const
{
    const QString owner = ownerOf(savePathText, prefixes);
    const QString folder = folderOf(owner);
    QList<Found> found = folder.isEmpty() || recordedOwner(folder).isEmpty()
                           ? QList<Found>()
                           : findCopies(folder, QFileInfo(owner).fileName(), true);
    // An earlier version kept copies by the file name the path gave, directly in backup\.
    if (!savePathText.isEmpty())
        found += findCopies(backupDir(), QFileInfo(paths::fsPath(savePathText, prefixes)).fileName(), false);
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return olderByName(b, a); });
    QList<Kept> copies;
    for (const Found &f : found)
        copies.append({f.path, QDateTime::fromString(f.stamp, stampFormat), f.knownOrigin});
    return copies;
}

// Opened for writing, as the write will: a save that cannot be written gets no copy (the
// write that follows fails and reports it, and a copy of a file that was never changed would
// only bury the real ones). Only a regular file is ever written, so only a regular file
// needs a copy. The same open is the copy's source: a save swapped for a pipe is refused
// by the check of what was opened, never waited on.
std::optional<Message> SaveBackups::beforeWrite(const QString &savePathText, const paths::WinePrefixes &prefixes)
{
    return copy(fileaccess::openRegular(savePathText, fileaccess::Access::ReadWrite, prefixes), false);
}

std::optional<Message> SaveBackups::beforeWrite(const fileaccess::OpenFile &save)
{
    return copy(save, false);
}

std::optional<Message> SaveBackups::keepNow(const QString &savePathText, const paths::WinePrefixes &prefixes)
{
    return copy(fileaccess::openRegular(savePathText, fileaccess::Access::ReadWrite, prefixes), true);
}

std::optional<Message> SaveBackups::keepNow(const fileaccess::OpenFile &save)
{
    return copy(save, true);
}

std::optional<Message> SaveBackups::copy(const fileaccess::OpenFile &opened, bool evenIfDone)
{
    m_lastCopy.clear();
    if (!opened.isOpen())
        return std::nullopt;
    const QString owner = QFileInfo(opened.path()).canonicalFilePath();
    if (owner.isEmpty() || (!evenIfDone && m_done.contains(owner)))
        return std::nullopt;

    const QString notKept = QStringLiteral("写入前无法备份存档文件（%1），存档没有改动。");

    // The copies live under AppDir: a folder that cannot be written is the cause, not the file.
    const auto notKeptBecause = [&](const QString &problem) {
        return messages::error(notKept.arg(programfolder::unwritableCause(m_appDir).value_or(problem)));
    };
    const QString folder = folderOf(owner);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return notKeptBecause(QStringLiteral("无法建立备份目录 %1").arg(QDir::toNativeSeparators(folder.isEmpty() ? backupDir() : folder)));
    if (recordedOwner(folder).isEmpty()) {
        const QString record = QDir(folder).filePath(ownerFileName);
        if (textfile::replaceWithBytes(record, QDir::toNativeSeparators(owner).toUtf8() + "\r\n") != textfile::WriteResult::Ok)
            return notKeptBecause(QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(record)));
    }

    const QString target = freeCopyPath(QDir(folder), QFileInfo(owner).fileName());
    const qint64 length = opened.size();
    QFile source;
    if (!opened.lendTo(source))
        return std::nullopt;
    if (const QString problem = writeCopy(source, length, opened.modified(), target); !problem.isEmpty())
        return notKeptBecause(problem);

    // Nothing is removed here: the write this copy serves may still fail, and a restore reads
    // from one of the copies. prune() follows the write that succeeded.
    m_done.insert(owner);
    m_lastCopy = target;
    return std::nullopt;
}

void SaveBackups::prune(const QString &savePathText, const QStringList &keep, const paths::WinePrefixes &prefixes)
{
    const QString owner = ownerOf(savePathText, prefixes);
    // What a stopped write into this save left beside it goes too, now that one got through.
    if (!owner.isEmpty())
        sidefiles::removeLeftoversOf(owner);
    const QString folder = folderOf(owner);
    if (folder.isEmpty() || recordedOwner(folder).isEmpty())
        return;
    QList<Found> copies = findCopies(folder, QFileInfo(owner).fileName(), true);
    // Oldest first, by the time in the names. A name dated after now comes from a clock that was
    // once ahead: taken at its word it would outlive every real copy, and with enough of them
    // each run's own copy would be the next to go. Such copies count as older than any real one.
    const QString now = QDateTime::currentDateTime().toString(stampFormat);
    std::sort(copies.begin(), copies.end(), [&now](const Found &a, const Found &b) {
        const bool aAhead = a.stamp > now;
        const bool bAhead = b.stamp > now;
        return aAhead != bAhead ? aAhead : olderByName(a, b);
    });
    QStringList kept;
    for (const QString &path : keep)
        kept.append(QFileInfo(path).absoluteFilePath());
    qsizetype excess = copies.size() - keptPerSave;
    for (qsizetype i = 0; excess > 0 && i < copies.size(); ++i) {
        if (!kept.contains(QFileInfo(copies[i].path).absoluteFilePath()) && QFile::remove(copies[i].path))
            --excess;
    }
}

namespace savecopy {

QString copyData(QFile &source, qint64 length, QFileDevice &out)
{
    for (qint64 at = 0; at < length;) {
        const fileaccess::Extent data = fileaccess::nextData(source, at, length);
        if (data.begin >= length)
            break;
        if (!source.seek(data.begin))
            return source.errorString();
        if (!out.seek(data.begin))
            return out.errorString();
        for (at = data.begin; at < data.end;) {
            const QByteArray chunk = source.read(std::min<qint64>(data.end - at, 1024 * 1024));
            if (chunk.isEmpty())
                return source.error() != QFileDevice::NoError ? source.errorString() : QStringLiteral("复制时文件变短了");
            if (out.write(chunk) != chunk.size())
                return out.errorString();
            at += chunk.size();
        }
    }
    if (source.error() != QFileDevice::NoError)
        return source.errorString();
    // A file cut while its holes were skipped: what it said it held is no longer there.
    if (source.size() < length)
        return QStringLiteral("复制时文件变短了");
    // The length is set last: a hole at the end is written as no data at all.
    return out.resize(length) ? QString() : out.errorString();
}

namespace {

// Writes the source over the open file, through its own inode, and through to the disk.
QString rewrite(QFile &source, qint64 length, QFile &file)
{
    if (!file.resize(0))
        return file.errorString();
    if (const QString problem = copyData(source, length, file); !problem.isEmpty())
        return problem;
    return fileaccess::syncToDisk(file) ? QString() : file.errorString();
}

} // namespace

QString replaceSave(QFile &copy, qint64 length, const QString &savePathText, const QString &previous,
                    const paths::WinePrefixes &prefixes)
{
    // The save there now is opened and checked first: only a regular file (or a link to one)
    // is replaced, the rename goes to the file that was checked, and a save that refuses to be
    // written keeps its protection (the rename would replace a read-only file).
    return replaceSave(copy, length, fileaccess::openRegular(savePathText, fileaccess::Access::ReadWrite, prefixes), previous);
}

QString replaceSave(QFile &copy, qint64 length, fileaccess::OpenFile existing, const QString &previous)
{
    switch (existing.status()) {
    case fileaccess::OpenStatus::Ok:
        break;
    case fileaccess::OpenStatus::Missing:
        return QStringLiteral("文件不存在");
    case fileaccess::OpenStatus::NotRegular:
        return QStringLiteral("不是普通文件");
    case fileaccess::OpenStatus::NoAccess:
        return QStringLiteral("文件不允许写入");
    case fileaccess::OpenStatus::InUse:
        return fileaccess::inUseSentence;
    }
    // A new file takes the save's place as a commit's does: with the save's owner, mode,
    // attributes and ACL, only while the name still leads to the save, unchanged.
    QString why;
    switch (replaceThroughCopy(existing, [&](QFileDevice &out) { return copyData(copy, length, out); }, &why)) {
    case ReplaceStatus::Ok:
        return QString();
    case ReplaceStatus::ChangedMeanwhile:
        return QStringLiteral("存档在还原时被换掉或改写了（游戏存档了？）");
    case ReplaceStatus::Failed:
        return why;
    case ReplaceStatus::CannotReplace:
        break;
    }
    // No copy can take the save's place (the folder refuses new files, the save has other
    // names, or what it has beyond its bytes cannot be given to a copy): the save is rewritten
    // where it is, and on a failure the copy of the save as it was goes back over it.
    QFile file;
    if (!existing.handTo(file))
        return file.errorString();
    const QString problem = rewrite(copy, length, file);
    if (problem.isEmpty())
        return problem;
    file.unsetError();
    if (QFile before; fileaccess::openRegular(previous, fileaccess::Access::Read, paths::WinePrefixes()).handTo(before))
        rewrite(before, before.size(), file);
    return problem;
}

} // namespace savecopy
