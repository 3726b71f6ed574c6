#pragma once

#include "fileaccess.h"
#include "message.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The one writer of the game's binary files (save file, model files, picture archives).
// It opens an existing file for update, writes each run at its absolute offset, and
// closes it. It never truncates and never creates: bytes it is not given keep their value.
// A run past the end lengthens the file; any gap reads as zeros.

struct ByteRun {
    qint64 offset = 0;
    QByteArray bytes;
};

enum class WriteStatus {
    Ok,
    Missing,    // no file at that path (or a folder of the path is missing)
    NoAccess,   // exists but cannot be opened for writing (read-only, a folder, device or pipe)
    InUse,      // another program holds it open without sharing it; nothing written
    Failed,     // opened, but a seek or write failed part-way
    // Another program (the game saving) changed or replaced the file while it was being
    // written whole: its write is kept, nothing of this one was written.
    ChangedMeanwhile,
};

WriteStatus writeInPlace(const QString &programPath, const QList<ByteRun> &runs, const paths::WinePrefixes &prefixes);

// The same through a file opened already for ReadWrite (openRegular), so the file checked and
// copied before is the one written; closed here. A file that did not open is reported as the
// open failed.
WriteStatus writeInPlace(fileaccess::OpenFile file, const QList<ByteRun> &runs);

// The runs written through a file opened already for ReadWrite (and checked by the caller),
// which stays open: a cut may follow through it (shortenThrough). closeWritten closes it.
WriteStatus writeThrough(const fileaccess::OpenFile &file, const QList<ByteRun> &runs);

// Closes a file written through: some file systems report a failed write only at the close,
// which then counts as a failure.
WriteStatus closeWritten(fileaccess::OpenFile file);

// What a write reports when the file could not be opened for it; nothing when it was.
std::optional<WriteStatus> writeRefusal(fileaccess::OpenStatus status);

// writeInPlace for a file of the game (a model file, a picture archive): from the game's
// folder down (fileaccess::confinedRoot) no symbolic link is followed, neither a folder on
// the way nor the file itself, so a link planted in the game's folders cannot lead the write
// to a file elsewhere. Such a link is refused as NoAccess, with nothing written.
WriteStatus writeGameFile(const QString &programPath, const QList<ByteRun> &runs, const paths::WinePrefixes &prefixes);

// What the player is told when a write to the save file did not happen; nothing for Ok.
std::optional<Message> saveWriteMessage(WriteStatus status);

// Cuts an existing regular file back to `length` bytes: the undo of a write that lengthened
// it. It never creates and never lengthens (a file already that short is left as it is). The
// file is opened first and what was opened is checked: a folder, device or pipe is refused.
WriteStatus shortenInPlace(const QString &programPath, qint64 length, const paths::WinePrefixes &prefixes);

// The same through a file opened already for ReadWrite, which stays open.
WriteStatus shortenThrough(const fileaccess::OpenFile &file, qint64 length);
