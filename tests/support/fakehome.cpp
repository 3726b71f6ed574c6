/*
 * Builds a fake player home inside a temporary folder, with Wine prefixes, Steam libraries with
 * their libraryfolders.vdf and app manifests, game folders and save files. While it builds, it
 * records in m_games, m_saves, m_prefixes and m_places what a search over that home should report.
 * Each private helper creates files and also appends the matching expectation. It folds its
 * success into m_valid with a short-circuiting &&, so after a failed step most later file work is
 * skipped but the expectations are still recorded. Both constructors set each game's saveFolder
 * from the recorded saves only at their end, so that pass has to follow every addSave.
 */
#include "fakehome.h"

#include "fakegame.h"
#include "fakeprefix.h"
#include "saverecognise.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// `count` empty files spread over folders of at most `perFolder` files below `folder`.
bool fill(const QString &folder, int count, int perFolder)
{
    for (int i = 0; i < count; ++i) {
        // The folder index is i / perFolder, padded to three digits, while file names count
        // globally. For example, with perFolder 200, file 450 lands in folder 002 as file450.dat.
        const QString sub = folder + QStringLiteral("/%1").arg(i / perFolder, 3, 10, QLatin1Char('0'));
        // The folder is made only when i starts a new folder, which works because i climbs from 0.
        // A count of 0 or less makes nothing and returns true.
        if (i % perFolder == 0 && !QDir().mkpath(sub))
            return false;
        // Opening for writing creates the file, and it is closed empty when `file` leaves scope.
        // The first failure ends the whole fill with false.
        QFile file(sub + QStringLiteral("/file%1.dat").arg(i));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

// One library's block in a libraryfolders.vdf.
QString libraryBlock(qsizetype index, QString path)
{
    // Steam escapes a backslash (every one of a Windows path) and a quote.
    path.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    // Each block is keyed by its index and lists the same single app entry with fixed values, so
    // every library in the list claims that app.
    return QStringLiteral("\t\"%1\"\n\t{\n\t\t\"path\"\t\t\"%2\"\n\t\t\"label\"\t\t\"\"\n"
                          "\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"123\"\n\t\t}\n\t}\n")
        .arg(index)
        .arg(path);
}

} // namespace

bool FakeHome::makeGame(const QString &folder, const QString &executable, bool upperCase)
{
    // Only the fixed layout paths are upper-cased. `folder` and `executable` are used as given, so
    // "media/data/model" becomes folder + "/MEDIA/DATA/MODEL".
    const auto cased = [&](const char *path) {
        return folder + u'/' + (upperCase ? QString::fromLatin1(path).toUpper() : QString::fromLatin1(path));
    };
    // The mkpath calls come first because the two archive writes need their parents. The chain
    // stops at the first failure. An empty executable skips the executable file and still counts
    // as success.
    return QDir().mkpath(cased("media/data/model")) && QDir().mkpath(cased("media/data/etc/low"))
        && QDir().mkpath(cased("media/data/common/high")) && writeAll(cased("media/data/etc/low/charasel_dds.pd2"), "p")
        && writeAll(cased("media/data/common/high/face.pd2"), "p")
        && (executable.isEmpty() || writeAll(folder + u'/' + executable, "MZ"));
}

QString FakeHome::libraryVdf(const QStringList &libraries)
{
    QString text = QStringLiteral("\"libraryfolders\"\n{\n");
    // Library indices follow the list order from 0. An empty list yields only the outer braces.
    for (qsizetype i = 0; i < libraries.size(); ++i)
        text += libraryBlock(i, libraries[i]);
    return text + QStringLiteral("}\n");
}

QString FakeHome::appManifest(const QString &id, const QString &installDir)
{
    // The two-argument arg fills %1 and %2 in one pass, so an id that itself contains "%2" is not
    // expanded again.
    return QStringLiteral("\"AppState\"\n{\n\t\"appid\"\t\t\"%1\"\n\t\"Universe\"\t\t\"1\"\n\t\"name\"\t\t\"Varnow\"\n"
                          "\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"%2\"\n\t\"UserConfig\"\n\t{\n"
                          "\t\t\"language\"\t\t\"schinese\"\n\t}\n}\n")
        .arg(id, installDir);
}

QStringList FakeHome::writeLargeLibraryLists(const QString &home, const QString &first, qint64 bytes)
{
    QStringList lists;
    // There are four Steam roots and two list names, which gives eight files written and returned
    // in loop order: each root's steamapps list before its config list.
    for (const char *steam : {".steam/steam", ".local/share/Steam", ".var/app/com.valvesoftware.Steam/.local/share/Steam",
                              ".var/app/com.valvesoftware.Steam/.steam/steam"}) {
        for (const char *list : {"steamapps/libraryfolders.vdf", "config/libraryfolders.vdf"}) {
            QString text = QStringLiteral("\"libraryfolders\"\n{\n");
            if (!first.isEmpty())
                text += libraryBlock(0, first);
            // Numbering starts at 1 because 0 is kept for `first`. Blocks are added until the text
            // reaches `bytes`, so the last block overshoots. The UTF-8 is then cut to exactly
            // `bytes`, which can end mid-block and never carries the closing brace.
            for (int i = 1; text.size() < bytes; ++i)
                text += libraryBlock(i, home + QStringLiteral("/media/player/Games Disk %1/SteamLibrary").arg(i));
            const QString path = home + u'/' + QLatin1String(steam) + u'/' + QLatin1String(list);
            // Any failure returns an empty list even though earlier lists stay on disk.
            if (!QDir().mkpath(QFileInfo(path).path()) || !writeAll(path, text.toUtf8().left(bytes)))
                return {};
            lists.append(path);
        }
    }
    return lists;
}

void FakeHome::expect(const QString &folder, const QString &launcher)
{
    m_valid = m_valid && makeGame(folder, FakeGame::executableName);
    // Both paths are stored with native separators, as addSave stores a save's gameFolder. This
    // lets the int constructor pair saves with games by plain string equality on every platform.
    m_games.append({QDir::toNativeSeparators(folder), QDir::toNativeSeparators(folder + u'/' + FakeGame::executableName),
                    launcher});
}

QString FakeHome::prefix(const QString &path)
{
    // The prefix object is local, and only its files remain. The drive_c path is returned even
    // when making the prefix failed.
    const FakeWinePrefix made(path);
    m_valid = m_valid && made.isValid();
    return made.driveC();
}

void FakeHome::link(const QString &target, const QString &name)
{
    // The link's parent folder is made first, since QFile::link does not create it.
    m_valid = m_valid && QDir().mkpath(QFileInfo(name).path()) && QFile::link(target, name);
}

void FakeHome::addSave(const QString &written, const QString &found, const QString &gameFolder, const QString &launcher,
                       const QString &prefix)
{
    // `written` is where the bytes go, while `found` is the path the search must report. The two
    // differ only when the written folder is reached through a link, as with ~/.wine's Documents
    // in the int constructor.
    m_valid = m_valid && QDir().mkpath(QFileInfo(written).path()) && writeAll(written, FakeGame::defaultSaveBytes());
    m_saves.append({QDir::toNativeSeparators(found), launcher, prefix, QDir::toNativeSeparators(gameFolder)});
}

void FakeHome::protonGame(const QString &library, const QString &folder, const QString &compatLibrary, bool upperCase)
{
    // The manifest name and the compatdata folder both use this one id, and that shared id is what
    // ties the prefix in `compatLibrary` to the game in `library`.
    const QString id = QStringLiteral("1938270");
    const QString game = library + QStringLiteral("/steamapps/common/") + folder;
    // upperCase changes only the game's inner layout. The manifest's installdir is `folder` as
    // given.
    m_valid = m_valid && makeGame(game, FakeGame::executableName, upperCase)
        && writeAll(library + QStringLiteral("/steamapps/appmanifest_") + id + QStringLiteral(".acf"),
                    appManifest(id, folder).toUtf8());
    m_games.append({QDir::toNativeSeparators(game), QDir::toNativeSeparators(game + u'/' + FakeGame::executableName),
                    QStringLiteral("Steam")});
    const QString prefixFolder = compatLibrary + QStringLiteral("/steamapps/compatdata/") + id + QStringLiteral("/pfx");
    // The save is written and found at the same path, because no link lies on it.
    const QString saves = prefix(prefixFolder) + QStringLiteral("/users/steamuser/Documents/Varnow/VARNOW00.SAV");
    addSave(saves, saves, game, QStringLiteral("Steam"), prefixFolder);
}

// m_dir is declared before m_root, so the temporary folder exists when its canonical path is
// taken. Resolving links here keeps the expected paths equal to the resolved paths a search sees.
FakeHome::FakeHome(Only launcher)
    : m_root(QFileInfo(m_dir.path()).canonicalFilePath())
{
    const QString home = m_root + QStringLiteral("/home");
    // No WINEPREFIX place is given, so the search has only the home to start from.
    m_places = {home, QString()};
    if (launcher == Only::Wine) {
        const QString wine = home + QStringLiteral("/.wine");
        const QString game = prefix(wine) + QStringLiteral("/Program Files (x86)/Maker/Varnow");
        expect(game, QStringLiteral("Wine"));
        const QString save = wine + QStringLiteral("/drive_c/users/player/Documents/Maker/Varnow/VARNOW00.SAV");
        // The save is built from the prefix root through drive_c, the same folder prefix()
        // returned for the game.
        addSave(save, save, game, QStringLiteral("Wine"), wine);
        m_prefixes = {wine};
    } else {
        const QString steam = home + QStringLiteral("/.local/share/Steam");
        const QString library = m_root + QStringLiteral("/SteamLibrary");
        m_valid = m_valid && QDir().mkpath(steam + QStringLiteral("/steamapps/common")) && QDir().mkpath(library)
            && writeAll(steam + QStringLiteral("/steamapps/libraryfolders.vdf"), libraryVdf({steam, library}).toUtf8());
        protonGame(library, QStringLiteral("Varnow"), steam, false);
        m_prefixes = {steam + QStringLiteral("/steamapps/compatdata/1938270/pfx")};
    }
    // This home holds one game and one save, so the first save's folder is the game's save folder.
    for (gamesearch::Game &game : m_games)
        game.saveFolder = QFileInfo(m_saves.first().path).path();
}

FakeHome::FakeHome(int fillerFiles)
    : m_root(QFileInfo(m_dir.path()).canonicalFilePath())
{
    const QString home = m_root + QStringLiteral("/home");
    // Unlike the single-launcher home, this one also names a WINEPREFIX place below the root.
    m_places = {home, m_root + QStringLiteral("/wineprefix")};

    // WINEPREFIX and ~/.wine.
    expect(prefix(m_places.winePrefix) + QStringLiteral("/Games/Varnow"), QStringLiteral("Wine"));
    // `wine` is the drive_c folder of ~/.wine, not the prefix root. Every later path built from it
    // lies inside drive_c.
    const QString wine = prefix(home + QStringLiteral("/.wine"));
    expect(wine + QStringLiteral("/Program Files (x86)/Maker/Varnow"), QStringLiteral("Wine"));

    // Steam: a second library named by libraryfolders.vdf holds the game in upper case; a
    // Proton prefix in compatdata; ~/.steam/steam is a link to the same Steam.
    const QString steam = home + QStringLiteral("/.local/share/Steam");
    const QString library = m_root + QStringLiteral("/SteamLibrary");
    m_valid = m_valid && QDir().mkpath(steam + QStringLiteral("/steamapps/common")) && QDir().mkpath(library)
        && writeAll(steam + QStringLiteral("/steamapps/libraryfolders.vdf"), libraryVdf({steam, library}).toUtf8());
    // This gives ~/.steam/steam as a second way into the same Steam folder.
    link(steam, home + QStringLiteral("/.steam/steam"));
    // A game added to Steam from outside it is installed inside its Proton prefix.
    const QString proton = prefix(steam + QStringLiteral("/steamapps/compatdata/4242/pfx"));
    m_valid = m_valid && QDir().mkpath(proton + QStringLiteral("/users/steamuser/Documents/Varnow"));
    // The game lives in the Proton prefix's Program Files but is counted under Steam.
    expect(proton + QStringLiteral("/Program Files (x86)/Varnow"), QStringLiteral("Steam"));
    // The Flatpak Steam.
    expect(home + QStringLiteral("/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/Varnow"),
           QStringLiteral("Steam"));

    // A bottle of the native Bottles, one of the Flatpak Bottles and a Lutris prefix.
    const QString nativeBottle = home + QStringLiteral("/.local/share/bottles/bottles/Games");
    // prefix() returns drive_c, so each bottle's game lies in its drive_c's Program Files. The
    // Lutris prefix root is ~/Games/varnow.
    expect(prefix(nativeBottle) + QStringLiteral("/Program Files/Varnow"), QStringLiteral("Bottles"));
    const QString bottle = home + QStringLiteral("/.var/app/com.usebottles.bottles/data/bottles/bottles/Varnow");
    expect(prefix(bottle) + QStringLiteral("/Program Files/Varnow"), QStringLiteral("Bottles"));
    const QString lutris = home + QStringLiteral("/Games/varnow");
    expect(prefix(lutris) + QStringLiteral("/Program Files/Maker/Varnow"), QStringLiteral("Lutris"));

    // The compatdata 1938270 prefix is listed here but made only by protonGame further down, with
    // the same number.
    m_prefixes = {m_places.winePrefix, home + QStringLiteral("/.wine"), steam + QStringLiteral("/steamapps/compatdata/1938270/pfx"),
                  steam + QStringLiteral("/steamapps/compatdata/4242/pfx"), nativeBottle, bottle, lutris};

    // Decoys: the layout with an executable of another length, an executable without the
    // portrait archive, a game deeper than the search goes (level 6), a game behind a link.
    m_valid = m_valid && makeGame(home + QStringLiteral("/Games/decoy"), QStringLiteral("VarnowCustomOfficer2.exe"))
        && makeGame(wine + QStringLiteral("/Games/NoArchives"), FakeGame::executableName)
        && QFile::remove(wine + QStringLiteral("/Games/NoArchives/media/data/common/high/face.pd2"))
        && makeGame(wine + QStringLiteral("/a/b/c/d/e/Varnow"), FakeGame::executableName)
        && makeGame(m_root + QStringLiteral("/elsewhere/Varnow"), FakeGame::executableName);
#ifdef Q_OS_WIN
    // Windows makes no Linux link (QFile::link writes a shortcut file): the Documents folder
    // is the player's own there, and the save lies in it.
    const QString documents = wine + QStringLiteral("/users/player/Documents");
#else
    // `elsewhere` already holds a full game, so this link is the game behind a link. The ~/.wine
    // save is written through the real folder and found through the link.
    link(m_root + QStringLiteral("/elsewhere"), wine + QStringLiteral("/users/player/Documents"));
    const QString documents = m_root + QStringLiteral("/elsewhere");
#endif

    // The saves: in a game folder, in ~/.wine's Documents (a link to the player's own, here
    // `elsewhere`) and in the Proton prefix's Documents. Beside them files that are no save:
    // one a byte too short, a picture of a save's length, a text whose slots hold no values.
    const QByteArray save = FakeGame::defaultSaveBytes();
    const QString prefixGame = m_places.winePrefix + QStringLiteral("/drive_c/Games/Varnow");
    // The order of the first three addSave calls fixes the indices that wineSave() (1) and
    // protonSave() (2) read. This save's gameFolder equals the first expected game's folder,
    // because prefix() returned winePrefix + "/drive_c".
    addSave(prefixGame + QStringLiteral("/save/VARNOW00.SAV"), prefixGame + QStringLiteral("/save/VARNOW00.SAV"), prefixGame,
            QStringLiteral("Wine"), m_places.winePrefix);
    const QString wineSave = QStringLiteral("/Maker/Varnow/VARNOW00.SAV");
    // The save is written into `documents` but expected under the prefix's Documents path. On
    // Windows the two are the same folder.
    addSave(documents + wineSave, wine + QStringLiteral("/users/player/Documents") + wineSave,
            wine + QStringLiteral("/Program Files (x86)/Maker/Varnow"), QStringLiteral("Wine"), home + QStringLiteral("/.wine"));
    const QString protonSaves = proton + QStringLiteral("/users/steamuser/Documents/Varnow");
    addSave(protonSaves + QStringLiteral("/VARNOW00.SAV"), protonSaves + QStringLiteral("/VARNOW00.SAV"),
            proton + QStringLiteral("/Program Files (x86)/Varnow"), QStringLiteral("Steam"),
            steam + QStringLiteral("/steamapps/compatdata/4242/pfx"));
    // A game of the second library, run in a Proton prefix of the first: Steam's manifest of
    // its number pairs the prefix's save with it.
    protonGame(library, QStringLiteral("VARNOW"), steam, true);
    // The picture has a save's length, and only its first four bytes differ from a save.
    QByteArray picture = save;
    picture.replace(0, 4, QByteArray("\xFF\xD8\xFF\xE0", 4));
    // The text has a save's length and is all 'x'.
    QByteArray text(save.size(), 'x');
    // These three files sit beside the real Proton save but are not recorded in m_saves, so the
    // search must pass over them. VARNOW01.SAV falls one byte short of the length saverecognise
    // accepts.
    m_valid = m_valid && writeAll(protonSaves + QStringLiteral("/VARNOW01.SAV"), save.left(saverecognise::minimumLength - 1))
        && writeAll(protonSaves + QStringLiteral("/shot.sav"), picture) && writeAll(protonSaves + QStringLiteral("/notes.txt"), text);
    // A game takes the folder of the last save whose gameFolder matches it exactly. Games with no
    // save keep their default saveFolder.
    for (gamesearch::Game &game : m_games) {
        for (const gamesearch::Save &s : std::as_const(m_saves)) {
            if (s.gameFolder == game.folder)
                game.saveFolder = QFileInfo(s.path).path();
        }
    }

    // Other programs' files where the search has to read.
    if (fillerFiles > 0) {
        // Four places get fillerFiles / 5 each, and the last gets the rest. For example, 1003
        // gives 200 to each of the first four and 203 to native-game, split into five folders of
        // 50. Fewer than 5 puts all of them in native-game.
        const int share = fillerFiles / 5;
        m_valid = m_valid && fill(wine + QStringLiteral("/windows/system32"), share, 5000)
            && fill(library + QStringLiteral("/steamapps/common/Other Game/data"), share, 200)
            && fill(lutris + QStringLiteral("/drive_c/Program Files/Other"), share, 100)
            && fill(proton + QStringLiteral("/Program Files/Big"), share, 1000)
            && fill(home + QStringLiteral("/Games/native-game/assets"), fillerFiles - 4 * share, 50);
    }
}
