#pragma once

#include <QString>
#include <QStringList>

// The saves the player used last, newest first, in AppDir\recent.txt: one path a line, in
// UTF-8 (a path of any characters comes back as it was), beside lu.dat, whose one line keeps
// its own format.
namespace recentsaves {

inline const QString fileName = QStringLiteral("\\recent.txt");
constexpr int kept = 10;
// Ten paths; no real file comes near this, and a huge one is never read.
constexpr qint64 readLimit = 64 * 1024;

// The list as the file holds it: at most `kept` paths, empty lines and lines that are no
// UTF-8 left out. A missing, unreadable, too long or garbled file is an empty list.
QStringList read(const QString &appDir);

// `list` with `path` put first, once, at most `kept` long.
QStringList withUsed(QStringList list, const QString &path);

// The whole file replaced (textfile's writer): false when it could not be.
bool write(const QString &appDir, const QStringList &list);

} // namespace recentsaves
