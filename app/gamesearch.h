#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// Where a player keeps the game. On Linux it runs under Wine, Proton (Steam), Lutris or
// Bottles, each of which keeps Windows programs in folders of its own; on Windows it is in
// the Program Files folders or a Steam library. The search looks in those folders only,
// bounded in depth and time, and never follows a link (a prefix's z: drive leads to the
// whole file system, its user folders lead into the home folder; a junction on Windows may
// lead anywhere). Then it looks for the game's saves where the game keeps them: the
// Documents folder of each user of each prefix (Wine makes it a link to the player's own
// Documents, the one link it takes), the Windows player's Documents, and each game folder
// found, within the same bounds.
namespace gamesearch {

// The player's folders. Tests pass a fake home; only the editor reads the real one.
// Each system's side: Places::fromEnvironment reads them where the system keeps them.
struct Places {
    QString home;
    QString winePrefix;   // the WINEPREFIX variable; empty when unset
    // What Windows records of the player's machine; empty on Linux, where each prefix has
    // its own and the launchers' folders are found from `home`.
    QStringList programFolders = {};   // the Program Files folders
    QStringList steamFolders = {};     // Steam's own folders (its install folder)
    QString documents = {};            // the player's Documents folder
    static Places fromEnvironment();
};

// The launcher given for a save in the player's own Documents folder.
inline constexpr char16_t documentsLauncher[] = u"文档";

struct Limits {
    // Wall time of the whole search; what is not searched by then is left out.
    std::chrono::milliseconds budget{2000};
    // Folder levels read below each place searched: a prefix's drive_c, a Steam library's
    // steamapps/common, ~/Games. Games sit 1 to 4 levels down ("Program Files (x86)",
    // its maker, the game; or users, the player, Desktop, the game).
    int depth = 5;
    // Set by another thread to end the search early.
    const std::atomic<bool> *stop = nullptr;

    // The saves. What a save is, is the save layout's to say (the search sits below it):
    // a file of at least `saveLength` bytes is handed to `isSave`, which opens and checks it.
    // Without it no save is looked for.
    std::function<bool(const QString &path)> isSave;
    qint64 saveLength = 1;
    // Folder levels read below a place saves are kept in: the prefix's Documents
    // ("Documents\<maker>\<game>\<save>") and the game folder ("save\<save>").
    int saveDepth = 3;
    // Files handed to isSave, and saves kept, over the whole search: a Documents folder holds
    // the player's own files, and each check is an open.
    int saveChecks = 64;
    int savesKept = 16;
};

struct Game {
    QString folder;       // the game folder (GameDir), native separators
    QString executable;   // the game executable in it: what the game path box takes
    QString launcher;     // "Wine", "Steam", "Lutris", "Bottles", or the Program Files folder's name
    QString prefix = {};        // the Wine prefix it is installed in; empty for none
    QString saveFolder = {};    // the folder of its first save found; empty for none
};

// A save file found, with the game it belongs to: the game it lies in, else the first game
// found in its prefix (a game keeps its saves in the Documents folder of the prefix it runs in),
// else, for a Proton prefix, the game Steam records for the prefix's number.
struct Save {
    QString path;         // native separators
    QString launcher;
    QString prefix = {};        // empty for none
    QString gameFolder = {};    // as Game::folder; empty when no game of it was found
};

struct Result {
    QList<Game> games;     // in the order found, shallow ones first
    QList<Save> saves;     // in the order found: those in games' folders, then those in prefixes
    QStringList prefixes;  // every Wine prefix seen, in the order drive letters try them
    bool outOfTime = false;   // the budget ran out before every place was read
    bool stopped = false;     // the search was told to stop
    int deepest = 0;          // the deepest level read below a search root
    qint64 folders = 0;       // folders read
    qint64 elapsedMs = 0;
};

// A folder the search offers is a game folder (gamepath::isGameFolder) that also holds the
// two picture archives the editor patches (any case), and the game's executable. The editor
// knows the executable only by the length of its name (gamelayout::executableNameLength,
// which GameDir takes off the game path), so the executable is a ".exe" of exactly that
// length. Its path, or an empty text when `folder` is no game.
QString gameExecutable(const QString &folder);

// The Wine prefixes the player has, without searching: WINEPREFIX and ~/.wine, then, for
// as long as `budget` lasts, the prefixes of Steam's Proton (compatdata/*/pfx of the Steam
// folders themselves), of Bottles and of Lutris (~/Games/*). The editor lists them before its
// first load, on the window's thread, so a tenth of a second at most: a few folder reads on a
// usual disk, while hundreds of Proton prefixes on a slow one must not hold the window back.
// Steam's lists of other libraries are never read here: a list is a file of any size, and
// each library it names a look at a disk that may be slow or gone. The search reads them and
// lists every prefix.
QStringList winePrefixes(const Places &places, std::chrono::milliseconds budget = std::chrono::milliseconds(100));

// Steam keeps a few hundred bytes per library in a libraryfolders.vdf; a list is read only so
// far, and only so many libraries are taken from it, whatever it holds.
inline constexpr qint64 libraryListBytes = 256 * 1024;
inline constexpr int librariesPerList = 64;

// Every Steam library: the Steam folders themselves (native, Flatpak, and those the system
// records) and the folders
// their libraryfolders.vdf lists, each list within the bounds above. `mustEnd` is asked
// before each list and each library, and what is left then is left out.
QStringList steamLibraries(const Places &places, const std::function<bool()> &mustEnd = {});
// The "path" entries of a libraryfolders.vdf text (and the numbered entries of its older
// form), the first librariesPerList of them.
QStringList libraryFolders(const QString &vdfText);
// The libraries a libraryfolders.vdf names, from its first libraryListBytes; none when it is
// missing or no regular file.
QStringList readLibraryList(const QString &path);

// Steam records each game of a library in its steamapps/appmanifest_<id>.acf, a few hundred
// bytes; a manifest is read only so far.
inline constexpr qint64 manifestBytes = 64 * 1024;
// The "installdir" of an appmanifest_*.acf text: the game's folder in the library's
// steamapps/common. Empty when there is none, or when it is more than one folder's name.
QString installDir(const QString &acfText);
// The game a Proton prefix (<library>/steamapps/compatdata/<id>/pfx) was made for: the
// folder the manifest of that id names, looked for in the prefix's own library, then in
// `libraries`; its real path, which lies directly in that library's steamapps/common.
// Empty for any other prefix, or when no manifest names a folder there. `mustEnd` is asked
// before each library.
QString protonGameFolder(const QString &prefix, const QStringList &libraries, const std::function<bool()> &mustEnd = {});

Result find(const Places &places, const Limits &limits = {});

// Tests only: runs on the searching thread as a search that can be told to stop begins,
// with its stop flag, so a test can hold the search there and see it told to stop.
void setStartHook(std::function<void(const std::atomic<bool> &stop)> hook);

} // namespace gamesearch

// The search off the window's thread: started at construction, it reports `finished` on
// the thread that made it. Destroying it stops the search and waits for its thread.
class GameSearch : public QObject {
    Q_OBJECT
public:
    explicit GameSearch(const gamesearch::Places &places, gamesearch::Limits limits = {}, QObject *parent = nullptr);
    ~GameSearch() override;

    bool isFinished() const { return m_finished; }
    const gamesearch::Result &result() const { return m_result; }

signals:
    void finished();

private:
    std::atomic<bool> m_stop{false};
    bool m_finished = false;
    gamesearch::Result m_result;
    std::thread m_thread;
};
