#pragma once

#include "gamesearch.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A player's home in a temporary folder, for the game search's tests and benchmark: the
// game under every launcher the search knows (WINEPREFIX, ~/.wine, a second Steam library
// named by libraryfolders.vdf, a Proton prefix in compatdata, the Flatpak Steam, a bottle
// of the native and one of the Flatpak Bottles, a Lutris prefix), decoys beside them (the layout with another
// executable, an executable without the archives, a game deeper than the search goes, a
// game behind a link, files beside the saves that are none) and, when asked, other programs' files where the search has to read.
class FakeHome {
public:
    explicit FakeHome(int fillerFiles = 0);
    // A player who keeps the game under one launcher only, with its save where the game
    // writes it: in ~/.wine (the game in Program Files, the save in the player's Documents),
    // or in Steam (the game in a second library's common folder, the save in its Proton
    // prefix in the first library).
    enum class Only { Wine, Proton };
    explicit FakeHome(Only launcher);

    bool isValid() const { return m_valid; }
    // Everything the fake home holds lies below this folder.
    QString root() const { return m_root; }
    const gamesearch::Places &places() const { return m_places; }
    // What the search must find, in no particular order.
    const QList<gamesearch::Game> &games() const { return m_games; }
    // The Wine prefixes, in the order drive letters try them.
    const QStringList &prefixes() const { return m_prefixes; }
    // The saves the search must find beside the games, in no particular order: one in the
    // WINEPREFIX game's folder, one in ~/.wine's Documents (a link out of the prefix, as Wine
    // makes it; a folder of its own on Windows, which makes no such link), one in the Proton
    // prefix's Documents; each with its game.
    const QList<gamesearch::Save> &saves() const { return m_saves; }
    // The save of ~/.wine and the one of the Proton prefix that holds its game.
    QString wineSave() const { return m_saves.at(1).path; }
    QString protonSave() const { return m_saves.at(2).path; }

    // A game folder as the search recognises it: the picture archives, the model folder
    // and the executable (none when empty), in upper case when asked.
    static bool makeGame(const QString &folder, const QString &executable, bool upperCase = false);
    // A libraryfolders.vdf as Steam writes it, naming these libraries.
    static QString libraryVdf(const QStringList &libraries);
    // An appmanifest_<id>.acf as Steam writes it, for the game in `installDir`.
    static QString appManifest(const QString &id, const QString &installDir);
    // Steam's four folders in `home` (native and Flatpak, none a link to another), each with
    // both of its libraryfolders.vdf, every list `bytes` long: `first` (when given), then
    // libraries as Steam names them, on disks below `home` that are not there. The lists'
    // paths in the order the search reads them; empty when one could not be written.
    static QStringList writeLargeLibraryLists(const QString &home, const QString &first = QString(),
                                              qint64 bytes = 1024 * 1024);

private:
    void expect(const QString &folder, const QString &launcher);
    QString prefix(const QString &path);
    void link(const QString &target, const QString &name);
    void addSave(const QString &written, const QString &found, const QString &gameFolder, const QString &launcher,
                 const QString &prefix);
    // A Steam game of `library`'s common folder in `folder`, recorded by its manifest, run
    // in a Proton prefix of `compatLibrary`, with a save in that prefix's Documents.
    void protonGame(const QString &library, const QString &folder, const QString &compatLibrary, bool upperCase);

    QTemporaryDir m_dir;
    QString m_root;
    gamesearch::Places m_places;
    QList<gamesearch::Game> m_games;
    QStringList m_prefixes;
    QList<gamesearch::Save> m_saves;
    bool m_valid = true;
};
