#pragma once

#include "paths.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// What the runner accepts of a script: exactly the lines the program writes. Pure, so that
// it can be fed any text.
namespace costume {

struct ScriptLine {
    enum class Kind {
        Blank,     // nothing to do (an empty line, or only blanks)
        Copy,      // copy "source" "target"
        Refused,   // anything else; reason says why
    };
    Kind kind = Kind::Blank;
    // For Copy: the paths with "%%" read as "%", backslashes as written. With wildcard set,
    // both name folders (the "\*.*" taken off): every regular file directly in the source
    // folder is copied into the target folder under its own name.
    QString source;
    QString target;
    bool wildcard = false;
    QString reason;
};

ScriptLine parseScriptLine(QStringView line);

// Why a copy line reaches outside the folders the editor allows it (program paths, such as
// AppDir\1 and GameDir + gamelayout::modelFolder), or nothing when it stays inside. A "*.*" line
// names exactly one of the folders on each side; a file line names a file directly in one of
// them. A "." or ".." segment is refused outright. Folders and paths are compared as the
// game's platform compares them: without regard to case, "\" and "/" alike, a doubled
// separator read as one.
// Drive letters in the line and the folders go through the prefixes.
std::optional<QString> outsideFolders(const ScriptLine &line, const QStringList &allowedFolders,
                                      const paths::WinePrefixes &prefixes);

// Why Windows would take the file name for another file than one of that name (a device, a
// stream, a name it cuts short, a character no name may hold), or nothing for a plain name.
// A file line whose name is one of these is outside its folders.
std::optional<QString> unusableFileName(const QString &name);

} // namespace costume
