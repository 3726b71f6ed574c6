#include "pictures.h"

#include "fileaccess.h"
#include "picturelength.h"
#include "paths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

namespace pictures {

namespace {

QString text(std::string_view ascii)
{
    return QString::fromLatin1(ascii.data(), qsizetype(ascii.size()));
}

Message error(const QString &text)
{
    return {text, messages::errorTitle};
}

QString kindName(Kind kind)
{
    return kind == Kind::Background ? QStringLiteral("背景") : QStringLiteral("头像");
}

enum class ReadProblem { None, Missing, NotAFile, Unreadable, Empty, TooLarge };

// A picture file read whole, at most maxPictureBytes. Only a regular file is opened: a pipe
// would block and a device is no picture.
ReadProblem readPicture(const QString &programPath, QByteArray *bytes)
{
    fileaccess::OpenFile opened = fileaccess::openRegular(programPath, fileaccess::Access::Read);
    switch (opened.status()) {
    case fileaccess::OpenStatus::Ok:
        break;
    case fileaccess::OpenStatus::Missing:
        return ReadProblem::Missing;
    case fileaccess::OpenStatus::NotRegular:
        return ReadProblem::NotAFile;
    case fileaccess::OpenStatus::NoAccess:
        return ReadProblem::Unreadable;
    }
    QFile file;
    if (!opened.handTo(file))
        return ReadProblem::Unreadable;
    const qint64 size = file.size();
    if (size > maxPictureBytes)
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

// The archive named for the region, or the message why it cannot be used.
std::optional<Message> archiveProblem(const QString &archivePath)
{
    const QFileInfo info(paths::fsPath(archivePath));
    if (!info.exists())
        return error(QStringLiteral("找不到游戏的图片文件：%1\n请检查游戏执行文件的路径。%2").arg(archivePath, nothingWritten));
    if (!info.isFile())
        return error(QStringLiteral("游戏的图片文件不是普通文件：%1\n%2").arg(archivePath, nothingWritten));
    return std::nullopt;
}

std::optional<Message> gameDirProblem(const QString &gameText, QString *gameDir)
{
    if (gameText.isEmpty())
        return messages::emptyGamePath;
    const std::optional<QString> dir = GameDir(gameText);
    if (!dir)
        return error(QStringLiteral("游戏执行文件的路径太短，得不到游戏目录：%1\n%2").arg(gameText, nothingWritten));
    *gameDir = *dir;
    return std::nullopt;
}

std::optional<Message> roomProblem(const PictureRegion &region, qint64 length, const QString &what)
{
    if (region.room == 0 || length <= region.room)
        return std::nullopt;
    return error(QStringLiteral("%1有 %2 字节，而新男%3的位置只有 %4 字节；写入会覆盖新女的%3。%5")
                     .arg(what)
                     .arg(length)
                     .arg(kindName(region.kind))
                     .arg(region.room)
                     .arg(nothingWritten));
}

Message writeProblem(WriteStatus status, const QString &archivePath, bool restorable)
{
    switch (status) {
    case WriteStatus::Missing:
        return error(QStringLiteral("找不到游戏的图片文件：%1\n%2").arg(archivePath, nothingWritten));
    case WriteStatus::NoAccess:
        return error(QStringLiteral("游戏的图片文件无法写入（只读、不是普通文件或被其他程序占用）：%1\n%2")
                         .arg(archivePath, nothingWritten));
    case WriteStatus::Ok:
    case WriteStatus::Failed:
        break;
    }
    QString text = QStringLiteral("写入游戏的图片文件时出错（磁盘已满？），图片可能只写入了一部分：%1").arg(archivePath);
    if (restorable)
        text += QStringLiteral("\n可以点击“还原”放回游戏原来的图片。");
    return error(text);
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
    QByteArray format;
    QSize size;
    const QString found = describe(picture, &format, &size);
    const bool background = region.kind == Kind::Background;
    const QByteArray wantedFormat = background ? "jpeg" : "bmp";
    const QSize wantedSize = background ? QSize(640, 480) : QSize(104, 138);
    if (format == wantedFormat && size == wantedSize)
        return std::nullopt;
    const QString wanted = background ? QStringLiteral("640 X 480 的 JPG 图片") : QStringLiteral("104 X 138 的 BMP 图片");
    return Message{QStringLiteral("这个%1文件是%2，游戏需要的是%3。\n仍然导入吗？").arg(kindName(region.kind), found, wanted),
                   texts::questionTitle};
}

// Reads a bounded window of the archive from the region's base; never the whole archive.
QByteArray readArchiveWindow(const QString &archivePath, const PictureRegion &region)
{
    QFile file;
    if (!fileaccess::openRegular(archivePath, fileaccess::Access::Read).handTo(file) || file.size() <= region.base
        || !file.seek(region.base))
        return QByteArray();
    const qint64 window = region.room ? region.room : keptCopyWindow;
    return file.read(std::min(window, file.size() - region.base));
}

} // namespace

WriteStatus PatchArchive(const QString &archivePathText, qint64 base, const QByteArray &picture)
{
    return writeInPlace(archivePathText, {ByteRun{base, picture}});
}

Message emptySourceMessage(Region region)
{
    return error(regionOf(region).kind == Kind::Background ? QStringLiteral("请先填写背景图片的路径！")
                                                           : QStringLiteral("请先填写小头像的路径！"));
}

KeepResult keepCopy(const QString &keptCopyPathText, const QByteArray &bytes)
{
    const QString path = paths::fsPath(keptCopyPathText);
    const QFileInfo info(path);
    // A kept copy is the game's own picture: once there it is never replaced. Anything that
    // is not a regular file (a folder, a link to a device) is not replaced either.
    if (info.exists() || info.isSymLink())
        return info.isFile() ? KeepResult::AlreadyThere : KeepResult::Failed;
    if (!QDir().mkpath(info.absolutePath()))
        return KeepResult::Failed;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return KeepResult::Failed;
    }
    return file.commit() ? KeepResult::Written : KeepResult::Failed;
}

ImportPlan planImport(Region which, const QString &sourceText, const QString &gameText, const QString &appDir)
{
    const PictureRegion &region = regionOf(which);
    ImportPlan plan;
    plan.region = which;
    if (sourceText.isEmpty()) {
        plan.refusal = emptySourceMessage(which);
        return plan;
    }
    QString gameDir;
    if ((plan.refusal = gameDirProblem(gameText, &gameDir)))
        return plan;

    const QString what = region.kind == Kind::Background ? QStringLiteral("背景图片") : QStringLiteral("小头像");
    if (const ReadProblem problem = readPicture(sourceText, &plan.picture); problem != ReadProblem::None) {
        plan.refusal = error(readProblemText(problem, what, sourceText) + u'\n' + nothingWritten);
        return plan;
    }
    plan.archivePath = gameDir + text(region.archive);
    if ((plan.refusal = archiveProblem(plan.archivePath)))
        return plan;
    if ((plan.refusal = roomProblem(region, plan.picture.size(), what)))
        return plan;

    if (std::optional<Message> question = formatQuestion(region, plan.picture))
        plan.questions.append(*question);
    if (which == Region::NewFemaleBackground && plan.picture.size() > advisedFemaleBackgroundBytes) {
        plan.questions.append({QStringLiteral("这个背景图片有 %1 字节（%2K），超过了建议的 68.3K。\n仍然导入吗？")
                                   .arg(plan.picture.size())
                                   .arg(plan.picture.size() / 1024.0, 0, 'f', 1),
                               texts::questionTitle});
    }

    plan.keptCopyPath = paths::appFile(appDir, text(region.keptCopy));
    const QFileInfo kept(paths::fsPath(plan.keptCopyPath));
    if (kept.exists() || kept.isSymLink()) {
        if (!kept.isFile()) {
            plan.refusal = error(QStringLiteral("原图备份不是普通文件：%1\n%2").arg(plan.keptCopyPath, nothingWritten));
            plan.questions.clear();
        }
        return plan;
    }
    const QByteArray window = readArchiveWindow(plan.archivePath, region);
    if (const std::optional<picturelength::Picture> found = picturelength::find(window)) {
        plan.keptCopy = window.left(found->length);
    } else {
        plan.questions.append({QStringLiteral("游戏的图片文件在这个位置没有可以识别的图片，无法先保存原图备份；"
                                              "导入以后将不能还原。\n仍然导入吗？"),
                               texts::questionTitle});
    }
    return plan;
}

Message importPicture(const ImportPlan &plan)
{
    if (plan.refusal)
        return *plan.refusal;
    // The game's picture is kept before the archive changes, or the archive is not touched.
    if (plan.keptCopy && keepCopy(plan.keptCopyPath, *plan.keptCopy) == KeepResult::Failed)
        return error(QStringLiteral("无法保存原图备份：%1\n%2").arg(plan.keptCopyPath, nothingWritten));
    const WriteStatus status = PatchArchive(plan.archivePath, regionOf(plan.region).base, plan.picture);
    if (status != WriteStatus::Ok)
        return writeProblem(status, plan.archivePath, QFileInfo(paths::fsPath(plan.keptCopyPath)).isFile());
    return {texts::imported, messages::okTitle};
}

Message restorePicture(Region which, const QString &gameText, const QString &appDir)
{
    const PictureRegion &region = regionOf(which);
    QString gameDir;
    if (std::optional<Message> problem = gameDirProblem(gameText, &gameDir))
        return *problem;

    const QString keptPath = paths::appFile(appDir, text(region.keptCopy));
    QByteArray kept;
    if (const ReadProblem problem = readPicture(keptPath, &kept); problem != ReadProblem::None) {
        QString reason = readProblemText(problem, QStringLiteral("原图备份"), keptPath);
        if (problem == ReadProblem::Missing)
            reason += QStringLiteral("\n原图备份在第一次导入这个位置的图片时保存。");
        return error(reason + u'\n' + nothingWritten);
    }
    const QString archivePath = gameDir + text(region.archive);
    if (std::optional<Message> problem = archiveProblem(archivePath))
        return *problem;
    if (std::optional<Message> problem = roomProblem(region, kept.size(), QStringLiteral("原图备份")))
        return *problem;

    const WriteStatus status = PatchArchive(archivePath, region.base, kept);
    if (status != WriteStatus::Ok)
        return writeProblem(status, archivePath, false);
    return {texts::restored, messages::okTitle};
}

} // namespace pictures
