#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The files the editor makes beside another: the hidden new copy that takes a save's place,
// the kept copies named after a save, and the temporary files its whole-file writes leave while
// they run. One place says how they are named, so that what a stopped run leaves behind is told
// from the player's own files by its exact name, removed, and never offered as a save.
namespace sidefiles {

// A file system takes names of at most 255 bytes (Windows: 255 UTF-16 units). A name made from a
// file's name and something after it would not fit for a file whose own name is near that: the
// part taken from the file's name is cut, at a character, to this many bytes (UTF-8), which
// leaves room for any ending the editor adds.
constexpr qsizetype nameStemBytes = 200;

// The file's name, cut to nameStemBytes when it is longer.
QString nameStem(const QString &fileName);

// The hidden copy beside a file while it is replaced: "." + stem + ".new-", then up to six
// letters or digits that make it unique.
QString newCopyPrefix(const QString &fileName);

// Whether a file is the editor's own temporary, never a file the game reads: a hidden new copy,
// or a temporary file of a whole-file write (a file's name in the same folder, ".", six letters
// or digits).
bool isTemporary(const QString &folder, const QString &name);

// What a running editor may still be writing: a leftover touched within this time is left
// alone. No write of the editor's runs this long without touching its file.
constexpr qint64 leftoverAgeSeconds = 15 * 60;

// Removes what a stopped replace of the file left in its folder: its hidden new copies, and the
// temporary file (the file's name, ".", six letters) an earlier version's restore made. Only
// those untouched for leftoverAgeSeconds before `now` go; nothing else is touched. Returns how
// many were removed.
int removeLeftoversOf(const QString &filePath, const QDateTime &now = QDateTime::currentDateTimeUtc());

// The same for the temporary files of the program's own whole-file writes (mingzi.txt, lu.dat,
// the scripts, kept pictures and their records, kept saves) in AppDir and the folders below it
// that the editor keeps files in.
int removeProgramLeftovers(const QString &appDir, const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace sidefiles
