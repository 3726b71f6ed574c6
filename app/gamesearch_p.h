#pragma once

#include "gamelayout.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Each system's side of the game search's walk.
namespace gamesearch {

// What the walk needs of one folder: its sub-folders that are no links, and whether it
// holds a ".exe" whose name has the executable's length.
struct Listing {
    QStringList folders;
    bool hasExecutable = false;
};

inline bool isExecutableName(const QString &name)
{
    return name.size() == gamelayout::executableNameLength && name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive);
}

// A link the search never follows: a symbolic link, or on Windows a junction.
inline bool isLink(const QFileInfo &entry)
{
    return entry.isSymLink() || entry.isJunction();
}

// Links are never followed: a prefix's z: leads to the whole file system, its user folders
// into the home folder. A folder of a hundred thousand files is read in steps, with
// `mustEnd` asked between them; nothing when it says so.
std::optional<Listing> listFolder(const QString &folder, const std::function<bool()> &mustEnd);

} // namespace gamesearch
