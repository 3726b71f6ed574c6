#pragma once

#include "paths.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The program's own one-line text files (lu.dat, mingzi.txt, scripts), in code page 936,
// and the whole-file writer of every file of its own. These are paths the program forms from
// AppDir, the executable's own folder, which never starts with a drive letter outside Windows:
// the readers take them through no Wine prefix, and so do the writers unless given prefixes.
namespace textfile {

// Reading never takes more than this many bytes of a first line unless asked to: a file
// of unknown size (a 1 GiB file without a line end) must not be loaded whole.
constexpr qint64 defaultLineLimit = 1024 * 1024;

// The decoded first line without its line end; nothing when the file cannot be read or is
// no regular file (a FIFO would block, a device never ends). A first line longer than
// `limit` bytes is cut there, and `cut` (when given) tells whether it was.
std::optional<QString> readFirstLine(const QString &programPath, qint64 limit = defaultLineLimit,
                                     bool *cut = nullptr);

// The whole file's bytes; nothing when the file cannot be read or is no regular file. A file
// longer than `limit` bytes is not read, and `tooLong` (when given) tells that it was.
std::optional<QByteArray> readAll(const QString &programPath, qint64 limit, bool *tooLong = nullptr);

enum class WriteResult {
    Ok,
    NotEncodable,   // a character has no code in code page 936; the file is left as it was
    Failed,         // the file could not be written; the file is left as it was
    NotRegular,     // the path names (or links to) a device, FIFO, socket or folder: left alone
};

// Replaces the whole file with the line and CR LF. Only a missing or regular file is
// replaced (a link to a regular file is followed); every write and the commit are checked.
// The new content goes to a temporary file that is renamed over the old one, so a failure
// leaves the old content; when the folder refuses new files, a writable file is rewritten
// in place instead.
// The prefixes are none for the program's own files; a caller that writes a path with a
// drive letter gives its own.
WriteResult replaceWithLine(const QString &programPath, const QString &line,
                            const paths::WinePrefixes &prefixes = paths::WinePrefixes());

// Replaces the whole file with exactly these bytes, under the same rules: for a text file
// whose other lines are kept as they are, and the program's own binary files (the pictures'
// undo records and kept copies).
WriteResult replaceWithBytes(const QString &programPath, const QByteArray &bytes,
                             const paths::WinePrefixes &prefixes = paths::WinePrefixes());

} // namespace textfile
