#pragma once

#include "fileaccess.h"
#include "inplacewriter.h"
#include "message.h"
#include "pictureregions.h"
#include "undorecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// Importing a player's picture into one region of the game's picture archives, and putting
// the game's own picture back from the copy kept in AppDir\3.
namespace pictures {

// How the messages name a region: its body and its kind ("新男背景").
QString regionName(Region region);

// Writes the picture over the archive as one run: picture byte j lands at base + j. The
// archive is never read, copied or truncated, and a missing archive is not created; a run
// past the end lengthens it to end with the picture's last byte.
WriteStatus PatchArchive(const QString &archivePathText, qint64 base, const QByteArray &picture, const paths::WinePrefixes &prefixes);

// What the editor keeps to restore one archive lies in a folder of AppDir\3 for that archive
// alone: a kept copy and an undo record per region, and a note naming the archive's full
// path. A folder rather than names inside the records, because a kept copy is a bare picture
// that has no room for its archive's name, and both must belong to the same archive. The
// folder is named from the archive's path without links: its stem and a short hash of it
// (face-0123456789ab), so a second game, or the demo, never finds the first one's files.
// The records in it name the archive file itself (device and file number): an archive
// reached by another path than its folder's (the game's folder moved, a hard link, a bind
// mount) still finds its folder by them.
struct KeptFiles {
    QString folder;
    QString note;          // holds the archive's full path
    QString keptCopy;      // the region's
    QString undoRecord;    // the region's
    QString archive;       // the archive's full path, without links
    // Found by the archive file under another path than the folder was made for: its note
    // names that path.
    bool foundByFile = false;
};

// The folder named from an archive's path (the archive must exist); nothing when its path
// cannot be resolved.
std::optional<KeptFiles> keptFilesOf(Region region, const QString &archivePathText, const QString &appDir,
                                     const paths::WinePrefixes &prefixes);

// Where versions before the folders kept a region's files: directly in AppDir\3, for
// whichever game they were imported into. They are used only where they fit the archive.
KeptFiles unnamedKeptFiles(Region region, const QString &appDir);

// The region's archive as one import or restore works on it: opened once, below the game's
// folder (no link there is followed), for writing where it lets itself be written. The plan
// reads the archive through this file, and the import or restore writes it through the same
// one, so the file checked is the file written. Copies of a plan share it; the write uses it up.
struct OpenArchive {
    fileaccess::OpenFile file;
    // Set when the archive did not open for writing (read-only, or reached through a link
    // below the game's folder): it is then opened for reading, the plan is made as for any
    // archive, and the write reports this without trying.
    std::optional<WriteStatus> writeRefused;
};

// What an import will do, worked out before anything is written. The window asks every
// question in order, stops at the first "no", and otherwise calls importPicture.
struct ImportPlan {
    std::optional<Message> refusal;   // set: show it, nothing is written
    QList<Message> questions;         // each must be answered yes to go on

    Region region = Region::NewFemaleBackground;
    QString archivePath;   // as the messages name it
    std::shared_ptr<OpenArchive> archive = std::make_shared<OpenArchive>();
    QByteArray picture;
    QString keptCopyPath;
    // The game's picture read from the archive at the region's base, to be kept before the
    // archive changes; nothing when a kept copy exists or the archive holds no picture there.
    std::optional<QByteArray> keptCopy;
    QString undoRecordPath;
    // The region's record as the plan read it; nothing when there is none yet. The import adds
    // to it: the record is read once.
    std::optional<UndoRecord> undoRecord;
    QString notePath;
    QString archiveName;   // written into the note
    // A record kept for another archive file whose import this archive holds (the game was
    // copied after the import), or the record an older version kept directly in AppDir\3
    // when it fits this archive: the region's new record starts from it, since the archive
    // already holds that import.
    std::optional<UndoRecord> earlierRecord;
};

ImportPlan planImport(Region region, const QString &sourceText, const QString &gameText, const QString &appDir,
                      const paths::WinePrefixes &prefixes);

// The same for a picture the editor holds already (one an officer card carries): the plan,
// its questions and its kept copies are those of a picture read from a file.
ImportPlan planImportOf(Region region, const QByteArray &picture, const QString &gameText, const QString &appDir,
                        const paths::WinePrefixes &prefixes);

// The picture the game shows at the region: read from the archive at the region's base, its
// length found from its own structure; nothing when the archive cannot be read or holds no
// whole picture of the region's format there. `problem` (when given) says why.
std::optional<QByteArray> readRegionPicture(Region region, const QString &gameText, const paths::WinePrefixes &prefixes,
                                            QString *problem = nullptr);

// What a picture is when it is not what the game wants at the region (a JPEG of 640 X 480 for
// a background, a BMP of 104 X 138 for a portrait): "JPG 图片，800 X 600"; nothing when it is.
std::optional<QString> pictureMismatch(Region region, const QByteArray &picture);
// What the game wants at a region, as the messages say it ("640 X 480 的 JPG 图片").
QString wantedPicture(Region region);

// Saves the kept copy if the plan has one and none exists yet, adds every archive byte the
// picture is about to overwrite to the region's undo record, then patches the archive through
// the plan's open file. Nothing when the picture's bytes were written (texts::imported says
// so); otherwise why not.
std::optional<Message> importPicture(const ImportPlan &plan);

// What a restore will do, worked out before anything is written. With an undo record the
// archive is put back byte for byte; without one (a region imported by an older version of
// the editor) the kept copy is written back, as it always was. Only the archive's own
// folder is used without asking: the files an older version kept for no named game are
// offered only where they fit the archive, and never cut it.
struct RestorePlan {
    std::optional<Message> refusal;   // set: show it, nothing is written
    // Asked first when the archive is not as the last import left it (the game or another
    // program changed the picture, or the file was replaced), or the bytes to write back
    // come from files kept for no named game: "no" ends the restore, nothing is written.
    std::optional<Message> confirmation;
    // Asked when cutting the archive back to its old length could also cut what was written
    // after the region's last import; its answer goes to restorePicture. "No" (the default
    // answer of every question) writes the bytes back and keeps the archive's length.
    std::optional<Message> question;

    Region region = Region::NewFemaleBackground;
    QString archivePath;            // as the messages name it
    std::shared_ptr<OpenArchive> archive = std::make_shared<OpenArchive>();
    QList<ByteRun> runs;            // written back at their offsets
    std::optional<qint64> cutTo;    // the archive's length before the region's first import
    qint64 archiveLength = 0;       // as the plan found it
};

RestorePlan planRestore(Region region, const QString &gameText, const QString &appDir, const paths::WinePrefixes &prefixes);

// The player's answer to a restore plan's question. It counts only where the plan asks it:
// without the question, the plan's own cutTo is made.
enum class CutAnswer { Cut, KeepLength };

// The length the restore cuts the archive back to, for the answer; nothing: no cut.
std::optional<qint64> cutFor(const RestorePlan &plan, CutAnswer answer);

// Writes the plan's bytes back through the plan's open file, and cuts the archive where
// cutFor says so. Nothing when it did (texts::restoredNote says so); otherwise why not.
std::optional<Message> restorePicture(const RestorePlan &plan, CutAnswer answer);

// Creates the kept copy from the bytes, atomically; an existing kept copy is left alone.
enum class KeepResult { Written, AlreadyThere, Failed };
KeepResult keepCopy(const QString &keptCopyPathText, const QByteArray &bytes);

// Pictures read whole from a file are refused beyond this size: no picture of the game
// comes near it, and the archives would lose far more than the region.
constexpr qint64 maxPictureBytes = 16 * 1024 * 1024;
// How much of a new-female region is read to find the game's picture there.
constexpr qint64 keptCopyWindow = 1024 * 1024;

// The words of the picture writes. The two successes are what players know them by.
namespace texts {
inline const QString imported = QStringLiteral("图片导入成功~！");
inline const QString restored = QStringLiteral("图片还原成功~！");
inline const QString keptLength = QStringLiteral("\n游戏的图片文件保持现在的 %1 字节。");
// What a restore that succeeded tells the player: the archive kept its length when the
// player said "no" to the cut.
QString restoredNote(const RestorePlan &plan, CutAnswer answer);
inline const QString questionTitle = QStringLiteral("请确认");
// The start of the refusal when nothing the editor kept belongs to the game's archive.
inline const QString nothingToRestore = QStringLiteral("没有这个游戏的原图可以还原");
} // namespace texts

} // namespace pictures
