#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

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

} // namespace costume
