#pragma once

#include <QList>
#include <QString>

// The entries of the chooser's drive list. On Windows these are the drives. Elsewhere a
// player has no drive letters, so the list offers the places a game is found in: the file
// system's root, the home folder, every mounted volume, and the drive folders of Wine
// (~/.wine/dosdevices/c: and the like), where a Linux player's game usually lives.
namespace drivelist {

struct Drive {
    QString label;   // what the list shows
    QString path;    // the folder the folder list moves to (native separators)
};

QList<Drive> drives();

// The entry whose folder holds `folder` most closely (the longest matching path); -1 if none.
int driveOf(const QList<Drive> &list, const QString &folder);

} // namespace drivelist
