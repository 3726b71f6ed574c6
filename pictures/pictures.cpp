#include "pictures.h"

#include "fileaccess.h"
#include "picturelength.h"
#include "paths.h"
#include "stringview.h"
#include "textfile.h"
#include "undorecord.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace pictures {

namespace {

// The kept copies, undo records and notes are the program's own, in AppDir, the executable's
// own folder: no drive letter to resolve. The picture box and the game path go through the
// prefixes the caller gives.
const paths::WinePrefixes ownFiles;

QString kindName(Kind kind)
{
    return kind == Kind::Background ? QStringLiteral("背景") : QStringLiteral("头像");
}

// How the window names the picture a row takes.
QString pictureName(Kind kind)
{
    return kind == Kind::Background ? QStringLiteral("背景图片") : QStringLiteral("小头像");
}

QString bodyName(Body body)
{
    switch (body) {
    case Body::NewMale:
        return QStringLiteral("新男");
    case Body::NewFemale:
        return QStringLiteral("新女");
    }
    return QString();
}

// The game keeps its backgrounds as JPEG and its portraits as BMP.
QString formatName(Kind kind)
{
    return kind == Kind::Background ? QStringLiteral("JPG") : QStringLiteral("BMP");
}

std::optional<qsizetype> pictureLength(Kind kind, QByteArrayView bytes)
{
    return kind == Kind::Background ? picturelength::jpegLength(bytes) : picturelength::bmpLength(bytes);
}

enum class ReadProblem { None, Missing, NotAFile, Unreadable, Empty, TooLarge };

// A file read whole, at most `limit` bytes. Only a regular file is opened: a pipe would
// block and a device is no picture.
ReadProblem readWhole(const QString &programPath, const paths::WinePrefixes &prefixes, qint64 limit, QByteArray *bytes)
{
    fileaccess::OpenFile opened = fileaccess::openRegular(programPath, fileaccess::Access::Read, prefixes);
    switch (opened.status()) {
    case fileaccess::OpenStatus::Ok:
        break;
    case fileaccess::OpenStatus::Missing:
        return ReadProblem::Missing;
    case fileaccess::OpenStatus::NotRegular:
        return ReadProblem::NotAFile;
    case fileaccess::OpenStatus::NoAccess:
    case fileaccess::OpenStatus::InUse:
        return ReadProblem::Unreadable;
    }
    QFile file;
    if (!opened.handTo(file))
        return ReadProblem::Unreadable;
    const qint64 size = file.size();
    if (size > limit)
        return ReadProblem::TooLarge;
    *bytes = file.read(size);
    if (file.error() != QFileDevice::NoError || bytes->size() != size)
        return ReadProblem::Unreadable;
    return bytes->isEmpty() ? ReadProblem::Empty : ReadProblem::None;
}

QString readProblemText(ReadProblem problem, const QString &what, const QString &path)
{
    switch (problem) {
    case ReadProblem::Missing:
        return QStringLiteral("找不到%1：%2").arg(what, path);
    case ReadProblem::NotAFile:
        return QStringLiteral("%1不是普通文件（是文件夹或设备）：%2").arg(what, path);
    case ReadProblem::Unreadable:
        return QStringLiteral("%1无法读取：%2").arg(what, path);
    case ReadProblem::Empty:
        return QStringLiteral("%1是空文件：%2").arg(what, path);
    case ReadProblem::TooLarge:
        return QStringLiteral("%1太大（超过 %2 字节），不是游戏能用的图片：%3").arg(what).arg(maxPictureBytes).arg(path);
    case ReadProblem::None:
        break;
    }
    return QString();
}

const QString nothingWritten = QStringLiteral("没有写入任何内容。");

// Opens the archive named for the region, once for the whole import or restore; the message
// why it cannot be used. One that refuses to be written is still opened for reading: the plan
// is made as for any other, and the write says why it did not happen.
std::optional<Message> openArchive(const QString &archivePath, const paths::WinePrefixes &prefixes, OpenArchive *archive)
{
    archive->file = fileaccess::openRegularBelow(fileaccess::confinedRoot(archivePath), archivePath,
                                                 fileaccess::Access::ReadWrite, prefixes);
    if (archive->file.status() == fileaccess::OpenStatus::NoAccess || !archive->file.refusedLink().isEmpty()) {
        archive->writeRefused = WriteStatus::NoAccess;
        archive->file = fileaccess::openRegular(archivePath, fileaccess::Access::Read, prefixes);
    }
    switch (archive->file.status()) {
    case fileaccess::OpenStatus::Missing:
        return messages::error(QStringLiteral("找不到游戏的图片文件：%1\n请检查游戏执行文件的路径。%2").arg(archivePath, nothingWritten));
    case fileaccess::OpenStatus::NotRegular:
        return messages::error(QStringLiteral("游戏的图片文件不是普通文件：%1\n%2").arg(archivePath, nothingWritten));
    case fileaccess::OpenStatus::InUse:
        return messages::error(fileaccess::inUseSentence + QStringLiteral("（游戏的图片文件）：%1\n%2").arg(archivePath, nothingWritten));
    case fileaccess::OpenStatus::Ok:
    case fileaccess::OpenStatus::NoAccess:   // nothing can be read of it: the steps that read say so
        break;
    }
    return std::nullopt;
}

// The archive's length now (a write through the same open may have changed it since the open).
qint64 archiveLength(const fileaccess::OpenFile &archive)
{
    QFile file;
    return archive.lendTo(file) ? file.size() : 0;
}

// GameDir from the box, or what the costume operations say too when it gives none.
std::optional<Message> gameDirProblem(const QString &gameText, QString *gameDir)
{
    if (std::optional<Message> problem = ::gameDirProblem(gameText))
        return problem;
    *gameDir = *GameDir(gameText);
    return std::nullopt;
}

std::optional<Message> roomProblem(const PictureRegion &region, qint64 length, const QString &what)
{
    if (region.room == 0 || length <= region.room)
        return std::nullopt;
    // The table assures a region with a room of the region its room ends at.
    const PictureRegion *next = regionAfter(region);
    return messages::error(QStringLiteral("%1有 %2 字节，而%3%4的位置只有 %5 字节；写入会覆盖%6的%7。%8")
                     .arg(what)
                     .arg(length)
                     .arg(bodyName(region.body), kindName(region.kind))
                     .arg(region.room)
                     .arg(next ? bodyName(next->body) : QString(), next ? kindName(next->kind) : QString())
                     .arg(nothingWritten));
}

Message writeProblem(WriteStatus status, const QString &archivePath, bool restorable)
{
    switch (status) {
    case WriteStatus::Missing:
        return messages::error(QStringLiteral("找不到游戏的图片文件：%1\n%2").arg(archivePath, nothingWritten));
    case WriteStatus::NoAccess:
        return messages::error(QStringLiteral("游戏的图片文件无法写入（只读、不是普通文件或被其他程序占用）：%1\n%2")
                         .arg(archivePath, nothingWritten));
    case WriteStatus::InUse:
        return messages::error(fileaccess::inUseSentence + QStringLiteral("（游戏的图片文件）：%1\n%2").arg(archivePath, nothingWritten));
    case WriteStatus::Ok:
    case WriteStatus::Failed:
    case WriteStatus::ChangedMeanwhile:   // only a whole-file write tells it; archives are written in place
        break;
    }
    QString text = QStringLiteral("写入游戏的图片文件时出错（磁盘已满？），图片可能只写入了一部分：%1").arg(archivePath);
    if (restorable)
        text += QStringLiteral("\n可以点击“还原”放回游戏原来的图片。");
    return messages::error(text);
}

// What the file's header says it is ("JPG 图片，800 X 600"), read with the image reader
// without decoding the picture.
QString describe(const QByteArray &bytes, QByteArray *format, QSize *size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    *format = reader.format().toLower();
    *size = reader.size();
    if (format->isEmpty())
        return QStringLiteral("无法识别的文件");
    const QString name = *format == "jpeg" ? QStringLiteral("JPG") : QString::fromLatin1(format->toUpper());
    if (!size->isValid())
        return QStringLiteral("%1 图片（大小不明）").arg(name);
    return QStringLiteral("%1 图片，%2 X %3").arg(name).arg(size->width()).arg(size->height());
}

std::optional<Message> formatQuestion(const PictureRegion &region, const QByteArray &picture)
{
    const std::optional<QString> found = pictureMismatch(region.region, picture);
    if (!found)
        return std::nullopt;
    return Message{QStringLiteral("这个%1文件是%2，游戏需要的是%3。\n仍然导入吗？")
                       .arg(kindName(region.kind), *found, wantedPicture(region.region)),
                   texts::questionTitle};
}

// The window's advice for the new-female background ("最好不要超过68.3K").
std::optional<Message> sizeQuestion(Region which, const QByteArray &picture)
{
    if (which != Region::NewFemaleBackground || picture.size() <= advisedFemaleBackgroundBytes)
        return std::nullopt;
    const qint64 tenthsOfK = (picture.size() * 10 + 512) / 1024;
    return Message{QStringLiteral("这个背景图片有 %1 字节（%2.%3K），超过了建议的 68.3K。\n仍然导入吗？")
                       .arg(picture.size())
                       .arg(tenthsOfK / 10)
                       .arg(tenthsOfK % 10),
                   texts::questionTitle};
}

// Up to `length` bytes of the archive from `offset` on; never the whole archive.
QByteArray readArchive(const fileaccess::OpenFile &archive, qint64 offset, qint64 length)
{
    QFile file;
    if (!archive.lendTo(file) || file.size() <= offset || !file.seek(offset))
        return QByteArray();
    return file.read(std::min(length, file.size() - offset));
}

// Writes a file of the program's own in AppDir\3, making the folder first.
bool writeOwnFile(const QString &programPath, const QByteArray &bytes)
{
    const QString path = paths::fsPath(programPath, ownFiles);
    return QDir().mkpath(QFileInfo(path).absolutePath())
           && textfile::replaceWithBytes(path, bytes) == textfile::WriteResult::Ok;
}

// ---- The archive's folder in AppDir\3 ----

KeptFiles filesIn(const QString &folder, Region which)
{
    const PictureRegion &region = regionOf(which);
    return {folder, folder + QStringLiteral("\\archive.txt"), folder + u'\\' + toQString(region.keptCopy),
            folder + u'\\' + toQString(region.undoRecord), QString()};
}

// The folder of the archive's full path without links; nothing when that is empty.
std::optional<KeptFiles> keptFilesOfArchive(Region which, const QString &archive, const QString &appDir)
{
    if (archive.isEmpty())
        return std::nullopt;
    const QByteArray hash = QCryptographicHash::hash(archive.toUtf8(), QCryptographicHash::Sha256);
    const QString name = QFileInfo(archive).completeBaseName() + u'-' + QString::fromLatin1(hash.left(6).toHex());
    KeptFiles files = filesIn(paths::appFile(appDir, toQString(keptFolder) + u'\\' + name), which);
    files.archive = archive;
    return files;
}

// The archives' folders of AppDir\3, in name order.
QStringList archiveFolders(const QString &appDir)
{
    const QString kept = paths::appFile(appDir, toQString(keptFolder));
    QStringList folders;
    for (const QString &name : QDir(paths::fsPath(kept, ownFiles)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        folders.append(kept + u'\\' + name);
    return folders;
}

// The note is UTF-8: a Linux path may hold characters that code page 936 lacks. A folder
// whose note names another archive (two paths with the same short hash) is not this one's;
// one found by the archive file names the path the file had then.
bool noteNamesAnother(const KeptFiles &files)
{
    if (files.foundByFile)
        return false;
    const std::optional<QByteArray> note = textfile::readAll(files.note, 64 * 1024);
    return note && QString::fromUtf8(*note).trimmed() != files.archive;
}

QString nothingOfThisGame(const QString &archivePath, const QString &why)
{
    return texts::nothingToRestore + QStringLiteral("：%1\n%2\n原图备份和导入记录在第一次导入这个位置的图片时保存。\n%3")
                                         .arg(why, archivePath, nothingWritten);
}

// ---- The kept copy: the game's own picture of a region, in the archive's folder ----

// How long a kept copy may be: the region's room, or for a new-female region the window
// the editor reads the game's picture from; a longer file is none the editor kept.
qint64 keptCopyRoom(const PictureRegion &region)
{
    return region.room ? region.room : keptCopyWindow;
}

// A kept copy is written back as it is, so it must be exactly one whole picture of the
// region's format that fits the region: a copy cut short, replaced by something else or
// grown by trailing bytes would put a broken picture into the game.
std::optional<Message> keptCopyProblem(const PictureRegion &region, const QByteArray &kept, const QString &path)
{
    const std::optional<qsizetype> length = pictureLength(region.kind, kept);
    if (!length) {
        return messages::error(QStringLiteral("原图备份不是一张完整的 %1 图片（被截短、替换或损坏）：%2\n%3")
                         .arg(formatName(region.kind), path, nothingWritten));
    }
    if (*length != kept.size()) {
        return messages::error(QStringLiteral("原图备份在图片结束以后还有 %1 字节别的内容（被改动过）：%2\n%3")
                         .arg(kept.size() - *length)
                         .arg(path, nothingWritten));
    }
    if (std::optional<Message> problem = roomProblem(region, kept.size(), QStringLiteral("原图备份")))
        return problem;
    if (kept.size() > keptCopyRoom(region)) {
        return messages::error(QStringLiteral("原图备份有 %1 字节，比编辑器保存的原图最多 %2 字节还大，不是编辑器保存的：%3\n%4")
                         .arg(kept.size())
                         .arg(keptCopyRoom(region))
                         .arg(path, nothingWritten));
    }
    return std::nullopt;
}

// The kept copy when it is one the restore would accept.
std::optional<QByteArray> validKeptCopy(const PictureRegion &region, const QString &path)
{
    QByteArray kept;
    if (readWhole(path, ownFiles, maxPictureBytes, &kept) != ReadProblem::None || keptCopyProblem(region, kept, path))
        return std::nullopt;
    return kept;
}

// ---- The undo record: every byte imports overwrote, in the archive's folder ----

enum class RecordState { None, Damaged, Read };

// A record that cannot be read whole, does not decode, or belongs to another region is
// damaged: it is never written into an archive and never added to.
RecordState readUndoRecord(const QString &path, const PictureRegion &region, UndoRecord *record)
{
    const QFileInfo info(paths::fsPath(path, ownFiles));
    if (!info.exists() && !info.isSymLink())
        return RecordState::None;
    QByteArray bytes;
    if (readWhole(path, ownFiles, undorecord::sizeFor(maxPictureBytes), &bytes) != ReadProblem::None)
        return RecordState::Damaged;
    const std::optional<UndoRecord> decoded = undorecord::decode(bytes);
    if (!decoded || decoded->base != region.base)
        return RecordState::Damaged;
    *record = *decoded;
    return RecordState::Read;
}

QString damagedRecordText(const QString &path)
{
    return QStringLiteral("导入记录无法读取或已损坏：%1").arg(path);
}

// What happened to the archive since the region's last import: the game (or another
// program) wrote over the picture, or the file at the path is another one now (a copy put
// in its place). A record that knows neither (version 1) counts as changed.
enum class Change { None, Bytes, File, FileAndBytes };

bool holdsRuns(const UndoRecord &record, const fileaccess::OpenFile &archive)
{
    for (const ByteRun &run : record.runs) {
        if (readArchive(archive, run.offset, run.bytes.size()) != run.bytes)
            return false;
    }
    return true;
}

Change changeSinceImport(const UndoRecord &record, const fileaccess::OpenFile &archive)
{
    const fileaccess::FileIdentity now = archive.identity();
    const bool sameFile = !record.archive.known() || !now.known() || record.archive == now;
    const QByteArray there = readArchive(archive, record.base, record.lastWrittenLength);
    const bool sameBytes = !record.lastWrittenHash.isEmpty() && there.size() == record.lastWrittenLength
                           && undorecord::hashOfWritten(there) == record.lastWrittenHash;
    if (!sameFile)
        return sameBytes ? Change::File : Change::FileAndBytes;
    // The file already holds the game's bytes again (restored, or the import never reached
    // it): writing them changes nothing.
    return sameBytes || holdsRuns(record, archive) ? Change::None : Change::Bytes;
}

QString changeText(Change change)
{
    const QString bytes = QStringLiteral("编辑器上次导入以后，游戏的图片文件在这个位置的内容又变了（游戏更新过，或被别的程序改过）。");
    const QString file = QStringLiteral("游戏的图片文件已经不是编辑器上次导入时的那个文件了（被换成了另一个文件）。");
    switch (change) {
    case Change::Bytes:
        return bytes;
    case Change::File:
        return file;
    case Change::FileAndBytes:
        return file + QStringLiteral("这个位置的内容也不是编辑器导入的。");
    case Change::None:
        break;
    }
    return QString();
}

// The record an older version kept directly in AppDir\3, for whichever game it was, when it
// fits this archive: the archive is exactly as long as that record's last import left its
// archive, and holds something else than the record's original bytes there. Anything else
// (another game's record, a region already as the game had it, a damaged record) is unused.
std::optional<UndoRecord> unnamedRecordFitting(Region which, const fileaccess::OpenFile &archive, const QString &appDir)
{
    UndoRecord record;
    if (readUndoRecord(unnamedKeptFiles(which, appDir).undoRecord, regionOf(which), &record) != RecordState::Read
        || archiveLength(archive) != record.lastLength)
        return std::nullopt;
    if (holdsRuns(record, archive))
        return std::nullopt;
    return record;
}

// A record of the folder, for any region of the archive, made for the open file (its device
// and file number) that the file still agrees with: it holds what the record's last import
// wrote, or the game's bytes again. The number of a deleted archive that the system has
// given to another file does not make that file the archive.
bool recordsFile(const QString &folder, const PictureRegion &region, const fileaccess::OpenFile &archive)
{
    const fileaccess::FileIdentity identity = archive.identity();
    if (!identity.known())
        return false;
    for (const PictureRegion &other : regions) {
        UndoRecord record;
        if (other.archive == region.archive
            && readUndoRecord(filesIn(folder, other.region).undoRecord, other, &record) == RecordState::Read
            && record.archive == identity && changeSinceImport(record, archive) == Change::None)
            return true;
    }
    return false;
}

// The folder of the archive the plan opened: the one named from the path that was opened,
// without links, once it exists. Before that, the folder whose records name the opened file:
// the file was imported into under another path (the game's folder has been moved since, or
// it was reached through a hard link or a bind mount), and what was kept then is its own.
// A folder made for this path would take the editor's import for the game's picture.
std::optional<KeptFiles> keptFilesOfOpened(Region which, const fileaccess::OpenFile &archive, const QString &appDir)
{
    const std::optional<KeptFiles> byPath = keptFilesOfArchive(which, QFileInfo(archive.path()).canonicalFilePath(), appDir);
    if (!byPath || QFileInfo::exists(paths::fsPath(byPath->folder, ownFiles)))
        return byPath;
    for (const QString &folder : archiveFolders(appDir)) {
        if (recordsFile(folder, regionOf(which), archive)) {
            KeptFiles files = filesIn(folder, which);
            files.archive = byPath->archive;
            files.foundByFile = true;
            return files;
        }
    }
    return byPath;
}

// A region's record, in any archive's folder, whose last import the archive holds at the
// region: the archive is another file with the editor's import in it, most likely a copy
// of the game made after that import. The record's runs are the game's own bytes; the
// archive's bytes there are not.
struct HeldImport {
    UndoRecord record;
    KeptFiles files;
};

std::optional<HeldImport> importHeldBy(Region which, const fileaccess::OpenFile &archive, const QString &appDir)
{
    const PictureRegion &region = regionOf(which);
    for (const QString &folder : archiveFolders(appDir)) {
        const KeptFiles files = filesIn(folder, which);
        UndoRecord record;
        if (readUndoRecord(files.undoRecord, region, &record) != RecordState::Read || record.lastWrittenHash.isEmpty())
            continue;
        const QByteArray there = readArchive(archive, region.base, record.lastWrittenLength);
        if (there.size() == record.lastWrittenLength && undorecord::hashOfWritten(there) == record.lastWrittenHash)
            return HeldImport{record, files};
    }
    return std::nullopt;
}

// Before the archive changes, every byte of the game's archive that the picture is about to
// overwrite and that the region's record does not hold yet is added to the record, which is
// written whole before the archive is touched. Bytes past the archive's original end are not
// the game's: a restore cuts them off. A new record starts from the archive's length and,
// where the archive's folder holds a kept copy, from the kept copy: it is the game's own
// picture even when an older version of the editor, which kept no record, has written over
// the region since; where an older version's record fits the archive, from that record.
// The record names the archive file and what this import writes, for the restore to check.
std::optional<Message> keepOverwrittenBytes(const ImportPlan &plan)
{
    const PictureRegion &region = regionOf(plan.region);
    const fileaccess::OpenFile &archive = plan.archive->file;
    const qint64 length = archiveLength(archive);
    // The plan read the record (a damaged one refused the import there).
    UndoRecord record;
    if (plan.undoRecord) {
        record = *plan.undoRecord;
    } else {
        record = UndoRecord{region.base, length, length, {}, {}, 0, {}};
        if (plan.earlierRecord) {
            record.originalLength = plan.earlierRecord->originalLength;
            record.runs = plan.earlierRecord->runs;
        } else if (const std::optional<QByteArray> kept = validKeptCopy(region, plan.keptCopyPath)) {
            undorecord::keep(record, {region.base, kept->left(std::max<qint64>(0, length - region.base))});
        }
    }
    const qint64 end = region.base + plan.picture.size();
    const qint64 keptEnd = std::min({end, length, record.originalLength});
    for (const auto &[from, to] : undorecord::notKept(record, region.base, keptEnd)) {
        const QByteArray bytes = readArchive(archive, from, to - from);
        if (bytes.size() != to - from)
            return messages::error(QStringLiteral("无法读取游戏的图片文件：%1\n%2").arg(plan.archivePath, nothingWritten));
        undorecord::keep(record, {from, bytes});
    }
    record.lastLength = std::max(length, end);
    record.archive = archive.identity();
    record.lastWrittenLength = plan.picture.size();
    record.lastWrittenHash = undorecord::hashOfWritten(plan.picture);
    if (record.runs.size() > undorecord::maxRuns || !writeOwnFile(plan.undoRecordPath, undorecord::encode(record)))
        return messages::error(QStringLiteral("无法保存导入记录：%1\n%2").arg(plan.undoRecordPath, nothingWritten));
    return std::nullopt;
}

// ---- The steps of an import plan ----

// The two boxes, the picture file and the archive: whatever makes the import impossible. An
// empty source text stands for a picture given already (plan.picture).
std::optional<Message> readImportInputs(ImportPlan &plan, const QString &sourceText, const QString &gameText,
                                        const paths::WinePrefixes &prefixes, bool pictureGiven = false)
{
    const PictureRegion &region = regionOf(plan.region);
    if (!pictureGiven && sourceText.isEmpty())
        return messages::error(region.kind == Kind::Background ? QStringLiteral("请先填写背景图片的路径！")
                                                     : QStringLiteral("请先填写小头像的路径！"));
    QString gameDir;
    if (std::optional<Message> problem = gameDirProblem(gameText, &gameDir))
        return problem;
    if (const ReadProblem problem = pictureGiven ? ReadProblem::None : readWhole(sourceText, prefixes, maxPictureBytes, &plan.picture);
        problem != ReadProblem::None)
        return messages::error(readProblemText(problem, pictureName(region.kind), sourceText) + u'\n' + nothingWritten);
    plan.archivePath = gameDir + toQString(region.archive);
    if (std::optional<Message> problem = openArchive(plan.archivePath, prefixes, plan.archive.get()))
        return problem;
    return roomProblem(region, plan.picture.size(), pictureName(region.kind));
}

// What the player is asked about the picture itself: its format and size.
QList<Message> pictureQuestions(Region which, const QByteArray &picture)
{
    QList<Message> questions;
    if (std::optional<Message> question = formatQuestion(regionOf(which), picture))
        questions.append(*question);
    if (std::optional<Message> question = sizeQuestion(which, picture))
        questions.append(*question);
    return questions;
}

// The region's files in the archive's folder. The kept copy is taken from the archive before
// the region's first import only; where the archive holds no picture of the region's format,
// the player is asked, since the base may not be where this archive keeps the picture. An
// archive changed since the last import is imported into only after a question: the restore
// would write the game's old bytes over that change too.
std::optional<Message> planUndo(ImportPlan &plan, const QString &appDir)
{
    const PictureRegion &region = regionOf(plan.region);
    const std::optional<KeptFiles> files = keptFilesOfOpened(plan.region, plan.archive->file, appDir);
    if (!files)
        return messages::error(QStringLiteral("无法确定游戏的图片文件的完整路径：%1\n%2").arg(plan.archivePath, nothingWritten));
    if (noteNamesAnother(*files))
        return messages::error(QStringLiteral("编辑器为这个游戏的图片文件保存备份的文件夹记着另一个文件：%1\n%2").arg(files->note, nothingWritten));
    plan.keptCopyPath = files->keptCopy;
    plan.undoRecordPath = files->undoRecord;
    plan.notePath = files->note;
    plan.archiveName = files->archive;
    UndoRecord record;
    const RecordState state = readUndoRecord(plan.undoRecordPath, region, &record);
    if (state == RecordState::Read)
        plan.undoRecord = record;
    if (state == RecordState::Damaged) {
        return messages::error(damagedRecordText(plan.undoRecordPath)
                     + QStringLiteral("\n在它上面继续导入会丢掉还原所需的原始内容。") + nothingWritten);
    }
    if (state == RecordState::Read) {
        if (const Change change = changeSinceImport(record, plan.archive->file); change != Change::None) {
            plan.questions.append({changeText(change)
                                       + QStringLiteral("\n继续导入的话，“还原”仍会写回第一次导入以前的原样，这些改动也会被盖掉。\n仍然导入吗？"),
                                   texts::questionTitle});
        }
    }
    const QFileInfo kept(paths::fsPath(plan.keptCopyPath, ownFiles));
    if (kept.exists() || kept.isSymLink()) {
        if (!kept.isFile())
            return messages::error(QStringLiteral("原图备份不是普通文件：%1\n%2").arg(plan.keptCopyPath, nothingWritten));
        return std::nullopt;
    }
    // After the first import the archive holds the player's picture, not the game's; so
    // does an archive that holds an import the editor recorded for another file.
    if (state == RecordState::Read)
        return std::nullopt;
    if (const std::optional<HeldImport> held = importHeldBy(plan.region, plan.archive->file, appDir)) {
        plan.earlierRecord = held->record;
        plan.keptCopy = validKeptCopy(region, held->files.keptCopy);
        return std::nullopt;
    }
    if ((plan.earlierRecord = unnamedRecordFitting(plan.region, plan.archive->file, appDir))) {
        plan.keptCopy = validKeptCopy(region, unnamedKeptFiles(plan.region, appDir).keptCopy);
        return std::nullopt;
    }
    const QByteArray window = readArchive(plan.archive->file, region.base, keptCopyRoom(region));
    if (const std::optional<qsizetype> length = pictureLength(region.kind, window)) {
        plan.keptCopy = window.left(*length);
    } else {
        plan.questions.append({QStringLiteral("游戏的图片文件在这个位置没有可以识别的 %1 图片（也许不是这个版本的游戏），"
                                              "无法保存原图备份；导入前的原样仍会记下，可以还原。\n仍然导入吗？")
                                   .arg(formatName(region.kind)),
                               texts::questionTitle});
    }
    return std::nullopt;
}

// ---- The steps of a restore plan ----

// Another region of the same archive whose record holds bytes at or past `length`: the
// archive was written there after this region's import lengthened it.
std::optional<Region> otherRegionPast(const PictureRegion &region, const QString &folder, qint64 length)
{
    for (const PictureRegion &other : regions) {
        if (other.region == region.region || other.archive != region.archive)
            continue;
        UndoRecord record;
        const RecordState state = readUndoRecord(filesIn(folder, other.region).undoRecord, other, &record);
        if (state == RecordState::Damaged)
            return other.region;
        for (const ByteRun &run : record.runs) {
            if (run.offset + run.bytes.size() > length)
                return other.region;
        }
    }
    return std::nullopt;
}

// The record's bytes go back as they are, without a question only into the file the last
// import wrote and over what it wrote; into a file that changed since, after a question and
// never with a cut; into another file that no longer holds the import, not at all. The
// archive is cut back to its old length only when the region's imports lengthened it; without
// a question only when nothing has changed it since: its length is what the last import left
// and no other region was written past it.
void planFromRecord(RestorePlan &plan, const UndoRecord &record, const QString &folder)
{
    const PictureRegion &region = regionOf(plan.region);
    plan.archiveLength = archiveLength(plan.archive->file);
    switch (const Change change = changeSinceImport(record, plan.archive->file)) {
    case Change::None:
        break;
    case Change::FileAndBytes:
        plan.refusal = messages::error(nothingOfThisGame(plan.archivePath, changeText(change)));
        return;
    case Change::Bytes:
    case Change::File:
        plan.runs = record.runs;
        plan.confirmation = Message{changeText(change)
                                        + QStringLiteral("\n还原会把第一次导入以前的原样写回去，盖掉这些改动；文件长度不变。\n要还原吗？"),
                                    texts::questionTitle};
        return;
    }
    plan.runs = record.runs;
    if (record.lastLength <= record.originalLength || plan.archiveLength <= record.originalLength)
        return;
    plan.cutTo = record.originalLength;
    QString changed;
    if (plan.archiveLength != record.lastLength) {
        changed = QStringLiteral("导入以后游戏的图片文件的长度又变了：导入后是 %1 字节，现在是 %2 字节。")
                      .arg(record.lastLength)
                      .arg(plan.archiveLength);
    } else if (const std::optional<Region> other = otherRegionPast(region, folder, record.originalLength)) {
        changed = QStringLiteral("之后导入的%1也写在要截掉的部分里。").arg(regionName(*other));
    } else {
        return;
    }
    plan.question = Message{changed
                                + QStringLiteral("\n要把游戏的图片文件截回第一次导入前的 %1 字节吗？"
                                                 "\n选“否”只写回原来的内容，文件长度不变。")
                                      .arg(record.originalLength),
                            texts::questionTitle};
}

// The archive's folder holds a kept copy but no record (the record was removed): the kept
// copy goes back, after it has been checked.
std::optional<Message> planFromKeptCopy(RestorePlan &plan, const QString &keptPath)
{
    const PictureRegion &region = regionOf(plan.region);
    QByteArray kept;
    if (const ReadProblem problem = readWhole(keptPath, ownFiles, maxPictureBytes, &kept); problem != ReadProblem::None)
        return messages::error(readProblemText(problem, QStringLiteral("原图备份"), keptPath) + u'\n' + nothingWritten);
    if (std::optional<Message> problem = keptCopyProblem(region, kept, keptPath))
        return problem;
    plan.runs = {ByteRun{region.base, kept}};
    plan.archiveLength = archiveLength(plan.archive->file);
    return std::nullopt;
}

// Nothing in the archive's folder: a record kept for another file whose import the archive
// holds, or what an older version kept directly in AppDir\3, is offered after a question and
// never with a cut, the latter only where it fits the archive (see unnamedRecordFitting);
// a kept copy there without a record only where the archive holds something else at the
// region.
std::optional<Message> planFromUnnamed(RestorePlan &plan, const QString &appDir)
{
    const PictureRegion &region = regionOf(plan.region);
    const KeptFiles unnamed = unnamedKeptFiles(plan.region, appDir);
    plan.archiveLength = archiveLength(plan.archive->file);
    const QString noGame = QStringLiteral("\n它没有记下是哪个游戏的。");
    if (const std::optional<HeldImport> held = importHeldBy(plan.region, plan.archive->file, appDir)) {
        plan.runs = held->record.runs;
        plan.confirmation = Message{
            QStringLiteral("找到编辑器为另一个图片文件保存的导入记录：%1\n这个游戏的图片文件在这个位置正是那次导入的图片"
                           "（也许游戏是在导入以后复制过来的）。\n要把那次导入以前的原样写回去吗？文件长度不变。")
                .arg(held->files.undoRecord),
            texts::questionTitle};
        return std::nullopt;
    }
    if (const std::optional<UndoRecord> record = unnamedRecordFitting(plan.region, plan.archive->file, appDir)) {
        plan.runs = record->runs;
        plan.confirmation = Message{
            QStringLiteral("找到旧版编辑器的导入记录：%1").arg(unnamed.undoRecord) + noGame
                + QStringLiteral("这个游戏的图片文件和它记下的一样长（%1 字节），这个位置也不是它记下的原样。"
                                 "\n要把它记下的原样写回去吗？文件长度不变。")
                      .arg(record->lastLength),
            texts::questionTitle};
        return std::nullopt;
    }
    const QString missingText = QStringLiteral("编辑器没有为这个游戏的图片文件保存过原图备份或导入记录。");
    const QFileInfo record(paths::fsPath(unnamed.undoRecord, ownFiles));
    if (record.exists() || record.isSymLink())
        return messages::error(nothingOfThisGame(plan.archivePath, missingText));
    const std::optional<QByteArray> kept = validKeptCopy(region, unnamed.keptCopy);
    if (!kept || readArchive(plan.archive->file, region.base, kept->size()) == *kept)
        return messages::error(nothingOfThisGame(plan.archivePath, missingText));
    plan.runs = {ByteRun{region.base, *kept}};
    plan.confirmation =
        Message{QStringLiteral("找到旧版编辑器保存的原图备份：%1").arg(unnamed.keptCopy) + noGame
                    + QStringLiteral("\n要把它写进这个游戏的图片文件吗？"),
                texts::questionTitle};
    return std::nullopt;
}

} // namespace

QString regionName(Region region)
{
    return bodyName(regionOf(region).body) + kindName(regionOf(region).kind);
}

WriteStatus PatchArchive(const QString &archivePathText, qint64 base, const QByteArray &picture, const paths::WinePrefixes &prefixes)
{
    return writeGameFile(archivePathText, {ByteRun{base, picture}}, prefixes);
}

KeepResult keepCopy(const QString &keptCopyPathText, const QByteArray &bytes)
{
    const QFileInfo info(paths::fsPath(keptCopyPathText, ownFiles));
    // A kept copy is the game's own picture: once there it is never replaced. Anything that
    // is not a regular file (a folder, a link to a device) is not replaced either.
    if (info.exists() || info.isSymLink())
        return info.isFile() ? KeepResult::AlreadyThere : KeepResult::Failed;
    return writeOwnFile(keptCopyPathText, bytes) ? KeepResult::Written : KeepResult::Failed;
}

std::optional<KeptFiles> keptFilesOf(Region which, const QString &archivePathText, const QString &appDir,
                                     const paths::WinePrefixes &prefixes)
{
    return keptFilesOfArchive(which, QFileInfo(paths::fsPath(archivePathText, prefixes)).canonicalFilePath(), appDir);
}

KeptFiles unnamedKeptFiles(Region which, const QString &appDir)
{
    KeptFiles files = filesIn(paths::appFile(appDir, toQString(keptFolder)), which);
    files.note.clear();
    return files;
}

ImportPlan planImport(Region which, const QString &sourceText, const QString &gameText, const QString &appDir,
                      const paths::WinePrefixes &prefixes)
{
    ImportPlan plan;
    plan.region = which;
    if ((plan.refusal = readImportInputs(plan, sourceText, gameText, prefixes)))
        return plan;
    plan.questions = pictureQuestions(which, plan.picture);
    if ((plan.refusal = planUndo(plan, appDir)))
        plan.questions.clear();
    else if (const quint32 links = plan.archive->file.linkCount(); links > 1)
        plan.questions.prepend({QStringLiteral("游戏的图片文件 %1：\n%2\n仍然导入吗？").arg(plan.archivePath, fileaccess::otherNamesSentence(links - 1)),
                                texts::questionTitle});
    return plan;
}

ImportPlan planImportOf(Region which, const QByteArray &picture, const QString &gameText, const QString &appDir,
                        const paths::WinePrefixes &prefixes)
{
    ImportPlan plan;
    plan.region = which;
    plan.picture = picture;
    if ((plan.refusal = readImportInputs(plan, QString(), gameText, prefixes, true)))
        return plan;
    plan.questions = pictureQuestions(which, plan.picture);
    if ((plan.refusal = planUndo(plan, appDir)))
        plan.questions.clear();
    return plan;
}

std::optional<QByteArray> readRegionPicture(Region which, const QString &gameText, const paths::WinePrefixes &prefixes,
                                            QString *problem)
{
    const PictureRegion &region = regionOf(which);
    const auto fail = [problem](const QString &why) {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    QString gameDir;
    if (std::optional<Message> refused = gameDirProblem(gameText, &gameDir))
        return fail(refused->text);
    const QString archivePath = gameDir + toQString(region.archive);
    const fileaccess::OpenFile archive = fileaccess::openRegular(archivePath, fileaccess::Access::Read, prefixes);
    if (!archive.isOpen())
        return fail(QStringLiteral("无法读取游戏的图片文件：%1").arg(archivePath));
    const QByteArray window = readArchive(archive, region.base, keptCopyRoom(region));
    const std::optional<qsizetype> length = pictureLength(region.kind, window);
    if (!length)
        return fail(QStringLiteral("游戏的图片文件在%1的位置没有可以识别的 %2 图片：%3").arg(regionName(which), formatName(region.kind), archivePath));
    return window.left(*length);
}

std::optional<QString> pictureMismatch(Region which, const QByteArray &picture)
{
    QByteArray format;
    QSize size;
    const QString found = describe(picture, &format, &size);
    const bool background = regionOf(which).kind == Kind::Background;
    const QByteArray wantedFormat = background ? "jpeg" : "bmp";
    const QSize wantedSize = background ? QSize(640, 480) : QSize(104, 138);
    if (format == wantedFormat && size == wantedSize)
        return std::nullopt;
    return found;
}

QString wantedPicture(Region which)
{
    return regionOf(which).kind == Kind::Background ? QStringLiteral("640 X 480 的 JPG 图片") : QStringLiteral("104 X 138 的 BMP 图片");
}

std::optional<Message> importPicture(const ImportPlan &plan)
{
    if (plan.refusal)
        return plan.refusal;
    // The game's picture and the bytes about to be overwritten are kept before the archive
    // changes, and the folder names its archive, or the archive is not touched.
    if (plan.keptCopy && keepCopy(plan.keptCopyPath, *plan.keptCopy) == KeepResult::Failed)
        return messages::error(QStringLiteral("无法保存原图备份：%1\n%2").arg(plan.keptCopyPath, nothingWritten));
    if (std::optional<Message> problem = keepOverwrittenBytes(plan))
        return problem;
    if (const QFileInfo note(paths::fsPath(plan.notePath, ownFiles)); !note.exists() && !note.isSymLink()
        && !writeOwnFile(plan.notePath, plan.archiveName.toUtf8() + '\n'))
        return messages::error(QStringLiteral("无法保存备份文件夹的说明：%1\n%2").arg(plan.notePath, nothingWritten));
    // The picture goes into the archive the plan opened and read, as PatchArchive writes it.
    const WriteStatus status = plan.archive->writeRefused
                                   ? *plan.archive->writeRefused
                                   : writeInPlace(std::move(plan.archive->file), {ByteRun{regionOf(plan.region).base, plan.picture}});
    if (status != WriteStatus::Ok)
        return writeProblem(status, plan.archivePath, true);
    return std::nullopt;
}

RestorePlan planRestore(Region which, const QString &gameText, const QString &appDir, const paths::WinePrefixes &prefixes)
{
    const PictureRegion &region = regionOf(which);
    RestorePlan plan;
    plan.region = which;
    QString gameDir;
    if ((plan.refusal = gameDirProblem(gameText, &gameDir)))
        return plan;
    plan.archivePath = gameDir + toQString(region.archive);
    if ((plan.refusal = openArchive(plan.archivePath, prefixes, plan.archive.get())))
        return plan;

    const std::optional<KeptFiles> files = keptFilesOfOpened(which, plan.archive->file, appDir);
    if (!files || noteNamesAnother(*files)) {
        plan.refusal = messages::error(nothingOfThisGame(plan.archivePath, QStringLiteral("编辑器为这个图片文件保存备份的文件夹不是它的。")));
        return plan;
    }
    UndoRecord record;
    switch (readUndoRecord(files->undoRecord, region, &record)) {
    case RecordState::Read:
        planFromRecord(plan, record, files->folder);
        break;
    case RecordState::Damaged:
        plan.refusal = messages::error(damagedRecordText(files->undoRecord)
                             + QStringLiteral("\n删除这个文件以后，还原会改为写回原图备份。") + nothingWritten);
        break;
    case RecordState::None:
        if (const QFileInfo kept(paths::fsPath(files->keptCopy, ownFiles)); kept.exists() || kept.isSymLink())
            plan.refusal = planFromKeptCopy(plan, files->keptCopy);
        else
            plan.refusal = planFromUnnamed(plan, appDir);
        break;
    }
    return plan;
}

std::optional<qint64> cutFor(const RestorePlan &plan, CutAnswer answer)
{
    if (plan.question && answer == CutAnswer::KeepLength)
        return std::nullopt;
    return plan.cutTo;
}

std::optional<Message> restorePicture(const RestorePlan &plan, CutAnswer answer)
{
    if (plan.refusal)
        return plan.refusal;
    // The bytes go back into the archive the plan opened and read, and the cut through the same file.
    const fileaccess::OpenFile &archive = plan.archive->file;
    if (!plan.runs.isEmpty()) {
        const WriteStatus status = plan.archive->writeRefused ? *plan.archive->writeRefused : writeThrough(archive, plan.runs);
        if (status != WriteStatus::Ok)
            return writeProblem(status, plan.archivePath, false);
    }
    if (const std::optional<qint64> cut = cutFor(plan, answer)) {
        if (plan.archive->writeRefused || shortenThrough(archive, *cut) != WriteStatus::Ok) {
            return messages::error(QStringLiteral("原来的内容已写回，但游戏的图片文件无法截回导入前的 %1 字节：%2")
                             .arg(*cut)
                             .arg(plan.archivePath));
        }
    }
    if (!plan.archive->writeRefused && closeWritten(std::move(plan.archive->file)) != WriteStatus::Ok)
        return writeProblem(WriteStatus::Failed, plan.archivePath, false);
    return std::nullopt;
}

QString texts::restoredNote(const RestorePlan &plan, CutAnswer answer)
{
    if (plan.question && !cutFor(plan, answer))
        return restored + keptLength.arg(plan.archiveLength);
    return restored;
}

} // namespace pictures
