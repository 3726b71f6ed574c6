#pragma once

#include "message.h"
#include "roster.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

// The roster the player can replace. The built-in roster and previews are the program's own;
// a player's game names its officers' model files otherwise, so AppDir\roster.txt (42 lines
// "display name<TAB>model stem", code page 936 with CR LF, UTF-8 accepted too) replaces the
// roster, and AppDir\previews\NN.jpg replaces a preview picture.
namespace rosterfile {

inline const QString fileName = QStringLiteral("\\roster.txt");
// Far beyond any real roster; a larger file is refused unread.
constexpr qint64 byteLimit = 64 * 1024;

struct Problem {
    int line = 0;   // 1-based; 0 for the file as a whole
    QString what;
    friend bool operator==(const Problem &, const Problem &) = default;
};

// The roster a file's bytes give, or the first line that breaks the roster's form. Pure.
std::variant<QList<Officer>, Problem> parse(const QByteArray &bytes);

// At start-up: makes AppDir\roster.txt the roster when it is valid, the built-in roster
// otherwise, and says once what is wrong with an invalid file.
std::optional<Message> install(const QString &appDir);

// The player's picture for an appearance (AppDir\previews\NN.jpg) as a file-system path,
// or empty when there is none.
QString playerPreview(const QString &appDir, int appearance);

} // namespace rosterfile
