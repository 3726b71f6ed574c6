#pragma once

#include "inplacewriter.h"
#include "message.h"
#include "pictureregions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// Importing a player's picture into one region of the game's picture archives, and putting
// the game's own picture back from the copy kept in AppDir\3.
namespace pictures {

// Writes the picture over the archive as one run: picture byte j lands at base + j. The
// archive is never read, copied or truncated, and a missing archive is not created; a run
// past the end lengthens it to end with the picture's last byte.
WriteStatus PatchArchive(const QString &archivePathText, qint64 base, const QByteArray &picture);

// What an import will do, worked out before anything is written. The window asks every
// question in order, stops at the first "no", and otherwise calls importPicture.
struct ImportPlan {
    std::optional<Message> refusal;   // set: show it, nothing is written
    QList<Message> questions;         // each must be answered yes to go on

    Region region = Region::NewFemaleBackground;
    QString archivePath;
    QByteArray picture;
    QString keptCopyPath;
    // The game's picture read from the archive at the region's base, to be kept before the
    // archive changes; nothing when a kept copy exists or the archive holds no picture there.
    std::optional<QByteArray> keptCopy;
};

ImportPlan planImport(Region region, const QString &sourceText, const QString &gameText, const QString &appDir);

// Saves the kept copy if the plan has one and none exists yet, then patches the archive.
// The success message only when the picture's bytes were written.
Message importPicture(const ImportPlan &plan);

// Writes the kept copy of the region back over the archive.
Message restorePicture(Region region, const QString &gameText, const QString &appDir);

// The message shown when a row's source box is empty.
Message emptySourceMessage(Region region);

// Creates the kept copy from the bytes, atomically; an existing kept copy is left alone.
enum class KeepResult { Written, AlreadyThere, Failed };
KeepResult keepCopy(const QString &keptCopyPathText, const QByteArray &bytes);

// Pictures read whole from a file are refused beyond this size: no picture of the game
// comes near it, and the archives would lose far more than the region.
constexpr qint64 maxPictureBytes = 16 * 1024 * 1024;
// How much of a new-female region is read to find the game's picture there.
constexpr qint64 keptCopyWindow = 1024 * 1024;

namespace texts {
inline const QString imported = QStringLiteral("图片导入成功~！");
inline const QString restored = QStringLiteral("图片还原成功~！");
inline const QString questionTitle = QStringLiteral("请确认");
} // namespace texts

} // namespace pictures
