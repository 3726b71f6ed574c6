#pragma once

#include "choosertargets.h"
#include "finding.h"

#include <QList>
#include <QString>

// The entries of the chooser's drive list. First the games the search found ("游戏：…"), each
// opening the game folder, or for the save box the folder of its saves when the search found
// them. Then the player's own places (desktop, documents, pictures, downloads) that exist.
// Then, on Windows, the drives. Elsewhere a player has no drive letters, so the list offers
// the places a game is found in: the file system's root, the home folder, every mounted
// volume, the C: drive (drive_c) of every Wine prefix the session knows, and the drive
// folders of Wine (~/.wine/dosdevices/c: and the like).
namespace drivelist {

struct Drive {
    QString label;              // what the list shows
    QString path;               // the folder the folder list moves to (native separators)
    QString shortLabel = {};    // what a face too narrow for the label shows; empty: the label
    QString saveFolder = {};    // where the entry leads the save box instead; empty: path

    // The folder the entry opens for the box the chooser serves.
    QString folderFor(ChooserTarget target) const
    {
        return target == ChooserTarget::Save && !saveFolder.isEmpty() ? saveFolder : path;
    }
};

QList<Drive> drives(const QList<finding::Game> &games = {}, const QStringList &winePrefixes = {});

// A found game's entry: "游戏：" and the game folder's name, with the launcher it is kept by.
// Its short label is the game folder's name ("Varnow"); where another game found has
// a folder of that name (the same game under two launchers), by its launcher ("游戏：Wine").
Drive gameDrive(const finding::Game &game, const QList<finding::Game> &found);
QString gameLabel(const finding::Game &game);

// A prefix's C: entry: "C: " and the prefix's folder, with the home folder written "~"; its
// short label names the prefix by its own folder (by its game's number for Proton's "pfx").
Drive prefixDrive(const QString &prefix);

// The entry whose folder (for the save box, or any box) holds `folder` most closely (the
// longest matching path); -1 if none.
int driveOf(const QList<Drive> &list, const QString &folder);

} // namespace drivelist
