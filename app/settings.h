#pragma once

#include "message.h"

#include <QString>
#include <optional>

// lu.dat in AppDir: one line, save path, "〓", game path, in code page 936 with CR LF.
namespace settings {

inline const QString separator = QStringLiteral("〓");
inline const QString fileName = QStringLiteral("\\lu.dat");

struct Split {
    QString savePath;
    QString gamePath;
};

// The split that decides: the one at the last separator. Filling both boxes at every
// separator, from the first character to the last, would leave this in them; start-up fills
// them once. Nothing without a separator.
std::optional<Split> lastSplit(const QString &line);

// lu.dat holds two paths; no real line comes near this, and a huge file is never read whole.
constexpr qint64 lineLimit = 64 * 1024;

// The first line of AppDir\lu.dat, at most lineLimit bytes of it, up to a NUL; nothing when
// the file is missing, unreadable or no regular file.
std::optional<QString> readLine(const QString &appDir);

// Rewrites lu.dat; a message when it could not be written, and the old file stays. A path
// the line cannot give back as it was (a line break, a "〓" in the game path) is refused too.
std::optional<Message> write(const QString &appDir, const QString &savePath, const QString &gamePath);

} // namespace settings
