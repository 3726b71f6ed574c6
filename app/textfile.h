#pragma once

#include <QString>
#include <optional>

// The program's own one-line text files (lu.dat, mingzi.txt, scripts), in code page 936.
namespace textfile {

// The decoded first line without its line end; nothing when the file cannot be read.
std::optional<QString> readFirstLine(const QString &programPath);

enum class WriteResult {
    Ok,
    NotEncodable,   // a character has no code in code page 936; the file is left as it was
    Failed,         // the file could not be written; the file is left as it was
};

// Replaces the whole file with the line and CR LF, atomically: a failure leaves the old content.
WriteResult replaceWithLine(const QString &programPath, const QString &line);

} // namespace textfile
