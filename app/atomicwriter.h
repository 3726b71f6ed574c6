#pragma once

#include "fileaccess.h"
#include "inplacewriter.h"

#include <QFileDevice>
#include <QString>

#include <functional>

// The save file's writer for a change of several runs that belong together (a commit sets a
// slot's stat block and its profile block, the weapon in both): the file holds either all of
// the new bytes or none of them, whatever ends the program part-way.
//
// The save is small, so it is read whole through the opened file, the runs are applied in
// memory, and a complete new copy is written beside it under a temporary name, flushed to the
// disk, given the old file's owner and mode, and renamed over the old name, which still names
// the file that was read. A rename either happened or did not. Where no copy can take the
// old file's place, the runs are written in place (writeInPlace) instead, one after the other:
// - the folder refuses a new file, or the disk has no room for a copy;
// - the file has several names (hard links): a copy would take only this name and part them;
// - the file is over replaceLimit, or would grow past it (a sparse test save of a gigabyte),
//   so reading it whole is no way to change a few bytes;
// - the copy cannot be given the old file's owner (another user's file that the player may
//   write to): the file stays that user's.
// Missing, NoAccess and Failed mean what they mean for writeInPlace. The game may save while
// the copy is made: a file changed in place since it was read (its size, modification or
// change time differ), or a name that leads to another file by then, is left alone, the copy
// is removed and ChangedMeanwhile tells it; the game's write is kept, this one never happened.
WriteStatus writeAllOrNothing(const QString &programPath, const QList<ByteRun> &runs, const paths::WinePrefixes &prefixes);

// The same through the save opened already for ReadWrite (openRegular of programPath), so the
// file checked and copied before is the one written; the path is opened again only for an
// in-place write. A file that did not open is reported as the open failed. On Ok, `written`
// (when given) is the file the name leads to now: the copy that took the old file's place,
// or the old file itself when it was written in place.
WriteStatus writeAllOrNothing(const QString &programPath, fileaccess::OpenFile file, const QList<ByteRun> &runs,
                              const paths::WinePrefixes &prefixes, fileaccess::FileIdentity *written = nullptr);

// What became of a whole-file replace through a new copy (replaceThroughCopy).
enum class ReplaceStatus {
    Ok,                 // the copy took the file's place
    CannotReplace,      // nothing was done: no copy can take the file's place, write it in place
    ChangedMeanwhile,   // the file was changed or put in another's place since the open: left alone
    Failed,             // `fill` failed: nothing was done, `problem` says why
};

// Replaces the whole content of the file opened for ReadWrite with what `fill` writes into a
// new copy beside it, by the rule of writeAllOrNothing: the copy is made under the hidden name
// (sidefiles::newCopyPrefix), filled, given the file's owner, mode, extended attributes and
// ACL, flushed to the disk and renamed over the name that still leads to the file, unchanged
// since the open. Where the copy cannot be made or cannot be given what the file has, nothing
// is done and CannotReplace says to write in place. `fill` writes the copy from its start and
// returns why it failed (empty when it did not). The file is closed on every return but
// CannotReplace.
ReplaceStatus replaceThroughCopy(fileaccess::OpenFile &file, const std::function<QString(QFileDevice &copy)> &fill,
                                 QString *problem = nullptr);

// Above this the file is written in place. Far beyond any save the game writes.
constexpr qint64 replaceLimit = 64 * 1024 * 1024;

// Tests only: runs after each step of a replace ("copy created", "copy written", "copy
// flushed", "renamed"), so a test can end the process there and look at what it left.
void setWriteStepHook(std::function<void(const char *step)> hook);
