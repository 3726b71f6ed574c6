#include "gamesearch.h"
#include "gamesearch_p.h"

#include "fileaccess.h"
#include "gamelayout.h"
#include "gamepath.h"
#include "paths.h"
#include "sidefiles.h"
#include "stringview.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>


namespace gamesearch {

namespace {

QString joined(const QString &dir, const QString &name)
{
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

bool isPrefix(const QString &folder)
{
    return QFileInfo(joined(folder, QStringLiteral("drive_c"))).isDir()
        && QFileInfo(joined(folder, QStringLiteral("dosdevices"))).isDir();
}

// The folders directly in `folder`, by name; links are followed here, since the places a
// launcher keeps its prefixes in are fixed and shallow.
QStringList subfolders(const QString &folder)
{
    QStringList result;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        result.append(dir.filePath(name));
    return result;
}

// Where a launcher keeps things, taken once by its real path so that a folder reached two
// ways (~/.steam/steam is a link to ~/.local/share/Steam) is searched once.
struct OncePerFolder {
    QSet<QString> seen;
    bool addOnce(QString &path)
    {
        const QString real = QFileInfo(path).canonicalFilePath();
        if (real.isEmpty() || seen.contains(real))
            return false;
        seen.insert(real);
        path = real;
        return true;
    }
};

// Steam's key-value text (libraryfolders.vdf, appmanifest_*.acf): quoted keys and values,
// blocks in braces, "//" comments, a backslash escaping the next character. `take` gets each
// key that has a quoted value, with the level of braces it lies in, until it returns false.
// Any text is read to its end or to that point: a broken file gives what it holds so far.
void readKeyValues(const QString &text, const std::function<bool(int level, const QString &key, const QString &value)> &take)
{
    int level = 0;
    std::optional<QString> key;   // a quoted text that may be the key of the next one
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'{' || c == u'}') {
            level += c == u'{' ? 1 : -1;
            key.reset();   // the key was a block's name
        } else if (c == u'/' && i + 1 < text.size() && text[i + 1] == u'/') {
            while (i < text.size() && text[i] != u'\n')
                ++i;
        } else if (c == u'"') {
            QString quoted;
            for (++i; i < text.size() && text[i] != u'"'; ++i) {
                if (text[i] == u'\\' && i + 1 < text.size())
                    ++i;   // Steam escapes a backslash and a quote with a backslash
                quoted += text[i];
            }
            if (!key) {
                key = std::move(quoted);
                continue;
            }
            if (!take(level, *key, quoted))
                return;
            key.reset();
        }
    }
}

struct Prefix {
    QString path;
    QString launcher;
};

// Steam's own folders (native and Flatpak, and those the system records), each once,
// without its lists of libraries.
QStringList steamFolders(const Places &places)
{
    QStringList folders;
    OncePerFolder once;
    for (const char *relative : {".steam/steam", ".local/share/Steam", ".var/app/com.valvesoftware.Steam/.local/share/Steam",
                                 ".var/app/com.valvesoftware.Steam/.steam/steam"}) {
        QString steam = joined(places.home, QLatin1String(relative));
        if (once.addOnce(steam))
            folders.append(steam);
    }
    for (QString steam : places.steamFolders) {
        if (once.addOnce(steam))
            folders.append(steam);
    }
    return folders;
}

// WINEPREFIX and ~/.wine always: two looks each. A launcher may keep hundreds of prefixes,
// on a slow disk, so theirs are listed only until `mustEnd` says so. Proton's are looked for
// in the Steam libraries given: the caller decides whether Steam's lists of libraries are read.
QList<Prefix> listPrefixes(const Places &places, const std::function<QStringList()> &steamLibraries,
                           const std::function<bool()> &mustEnd)
{
    QList<Prefix> result;
    OncePerFolder once;
    const auto add = [&](QString path, const QString &launcher) {
        if (isPrefix(path) && once.addOnce(path))
            result.append({path, launcher});
    };
    const QString wine = QStringLiteral("Wine");
    if (!places.winePrefix.isEmpty())
        add(places.winePrefix, wine);
    add(joined(places.home, QStringLiteral(".wine")), wine);
    if (mustEnd())
        return result;
    for (const QString &library : steamLibraries()) {
        for (const QString &game : subfolders(joined(library, QStringLiteral("steamapps/compatdata")))) {
            if (mustEnd())
                return result;
            add(joined(game, QStringLiteral("pfx")), QStringLiteral("Steam"));
        }
    }
    for (const char *bottles : {".local/share/bottles/bottles", ".var/app/com.usebottles.bottles/data/bottles/bottles"}) {
        for (const QString &bottle : subfolders(joined(places.home, QLatin1String(bottles)))) {
            if (mustEnd())
                return result;
            add(bottle, QStringLiteral("Bottles"));
        }
    }
    for (const QString &game : subfolders(joined(places.home, QStringLiteral("Games")))) {
        if (mustEnd())
            return result;
        add(game, QStringLiteral("Lutris"));
    }
    return result;
}

// One folder to read: its level below the search root and the deepest level allowed there.
struct Pending {
    QString path;
    int level;
    int maxLevel;
    QString launcher;
    bool driveC = false;   // a prefix's drive_c: its windows folder is Wine's own, never a game's
    QString prefix = {};   // the prefix the folder lies in
};

class Walk {
public:
    explicit Walk(const Limits &limits) : m_limits(limits) { m_timer.start(); }

    bool mustEnd()
    {
        if (m_limits.stop && m_limits.stop->load(std::memory_order_relaxed))
            m_result.stopped = true;
        else if (m_timer.elapsed() >= m_limits.budget.count())
            m_result.outOfTime = true;
        return m_result.stopped || m_result.outOfTime;
    }

    void addRoot(QString path, int maxLevel, const QString &launcher, bool driveC = false, const QString &prefix = {})
    {
        if (m_roots.addOnce(path))
            m_pending.push_back({path, 0, maxLevel, launcher, driveC, prefix});
    }

    void addPrefix(const QString &path, const QString &launcher)
    {
        if (!m_result.prefixes.contains(path)) {
            m_result.prefixes.append(path);
            m_prefixLaunchers.append(launcher);
        }
        addRoot(joined(path, QStringLiteral("drive_c")), m_limits.depth, launcher, true, path);
    }

    // Level by level over every root at once, so that a deep tree in one place does not
    // use up the time before the shallow folders of the others are read.
    void run()
    {
        while (!m_pending.empty() && !mustEnd()) {
            const Pending folder = std::move(m_pending.front());
            m_pending.pop_front();
            read(folder);
        }
    }

    // The saves, once the games are known: first in the games' folders, then in the
    // Documents folders of every prefix, then in the player's own Documents folder (on
    // Windows), each folder reached once however it is reached.
    void findSaves(const QString &playersDocuments, const QStringList &libraries)
    {
        if (!m_limits.isSave)
            return;
        for (const Game &game : std::as_const(m_result.games))
            readSaves(QDir::fromNativeSeparators(game.folder), game.launcher, game.prefix, game.folder);
        for (qsizetype i = 0; i < m_result.prefixes.size(); ++i) {
            const QString &prefix = m_result.prefixes[i];
            for (const QString &documents : documentsFolders(prefix))
                readSaves(documents, m_prefixLaunchers[i], prefix, QString());
        }
        if (!playersDocuments.isEmpty())
            readSaves(playersDocuments, toQString(documentsLauncher), QString(), QString());
        // A save of a prefix belongs to the first game found in it; one in the player's own
        // Documents to the first game found outside a prefix. Proton runs a game of a
        // library's common folder in a prefix of its own, which holds no game: the save of
        // such a prefix belongs to the game Steam records for the prefix's number.
        QHash<QString, QString> protonGames;   // by prefix
        for (Save &save : m_result.saves) {
            for (const Game &game : std::as_const(m_result.games)) {
                if (save.gameFolder.isEmpty() && game.prefix == save.prefix)
                    save.gameFolder = game.folder;
            }
            if (!save.gameFolder.isEmpty() || save.prefix.isEmpty() || mustEnd())
                continue;
            if (!protonGames.contains(save.prefix))
                protonGames.insert(save.prefix, protonGameFolder(save.prefix, libraries, [this] { return mustEnd(); }));
            const QString recorded = protonGames.value(save.prefix);
            for (const Game &game : std::as_const(m_result.games)) {
                if (save.gameFolder.isEmpty() && !recorded.isEmpty()
                    && QFileInfo(QDir::fromNativeSeparators(game.folder)).canonicalFilePath() == recorded)
                    save.gameFolder = game.folder;
            }
        }
        for (Game &game : m_result.games) {
            for (const Save &save : std::as_const(m_result.saves)) {
                if (game.saveFolder.isEmpty() && save.gameFolder == game.folder)
                    game.saveFolder = QFileInfo(save.path).path();
            }
        }
    }

    Result finish()
    {
        m_result.elapsedMs = m_timer.elapsed();
        return std::move(m_result);
    }

private:
    // Where Wine keeps each user's documents: users/<user>/Documents ("My Documents" in older
    // prefixes). Wine makes it a link to the player's own Documents: the place is fixed and
    // shallow, so the link is taken here, and only here.
    static QStringList documentsFolders(const QString &prefix)
    {
        QStringList folders;
        for (const QString &user : subfolders(joined(prefix, QStringLiteral("drive_c/users")))) {
            for (const char *name : {"Documents", "My Documents"}) {
                const QString documents = joined(user, QLatin1String(name));
                if (QFileInfo(documents).isDir())
                    folders.append(documents);
            }
        }
        return folders;
    }

    bool savesFull() const
    {
        return m_checks >= m_limits.saveChecks || m_result.saves.size() >= m_limits.savesKept;
    }

    // A hidden file, or what a stopped write of the editor's left beside a save, is no file the
    // game reads: never offered, though it may hold a whole save.
    static bool isHiddenOrLeftover(const QFileInfo &entry)
    {
        return entry.isHidden() || entry.fileName().startsWith(u'.') || sidefiles::isTemporary(entry.path(), entry.fileName());
    }

    // Level by level below `root`, never through a link, and never into the game's own data
    // folder (thousands of model files, none a save).
    void readSaves(QString root, const QString &launcher, const QString &prefix, const QString &gameFolder)
    {
        const QString reached = root;
        if (!m_saveRoots.addOnce(root))
            return;
        std::deque<std::pair<QString, int>> pending{{reached, 0}};
        while (!pending.empty() && !savesFull() && !mustEnd()) {
            const auto [folder, level] = pending.front();
            pending.pop_front();
            QDirIterator entries(folder, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
            QStringList below;
            for (int count = 1; entries.hasNext() && !savesFull(); ++count) {
                if (count % 256 == 0 && mustEnd())
                    return;
                entries.next();
                const QFileInfo entry = entries.fileInfo();
                const QString name = entry.fileName();
                if (entry.isDir()) {
                    if (isLink(entry))
                        continue;
                    const bool dataFolder = level == 0 && !gameFolder.isEmpty()
                        && name.compare(toQString(gamelayout::topFolder), Qt::CaseInsensitive) == 0;
                    if (level < m_limits.saveDepth && !name.startsWith(u'.') && !dataFolder)
                        below.append(entry.filePath());
                } else if (entry.isFile() && entry.size() >= m_limits.saveLength && !isHiddenOrLeftover(entry)) {
                    ++m_checks;
                    if (m_limits.isSave(entry.filePath()))
                        m_result.saves.append({QDir::toNativeSeparators(entry.filePath()), launcher, prefix, gameFolder});
                }
            }
            below.sort();
            for (const QString &path : std::as_const(below))
                pending.push_back({path, level + 1});
        }
    }

    void read(const Pending &folder)
    {
        ++m_result.folders;
        m_result.deepest = std::max(m_result.deepest, folder.level);
        const std::optional<Listing> listing = listFolder(folder.path, [this] { return mustEnd(); });
        if (!listing)
            return;
        const QStringList &names = listing->folders;
        const auto has = [&names](QLatin1StringView name, Qt::CaseSensitivity cs) { return names.contains(name, cs); };

        if (listing->hasExecutable && names.contains(toQString(gamelayout::topFolder), Qt::CaseInsensitive)) {
            const QString executable = gameExecutable(folder.path);
            if (!executable.isEmpty()) {
                QString real = folder.path;
                if (m_games.addOnce(real))
                    m_result.games.append({QDir::toNativeSeparators(folder.path), executable, folder.launcher, folder.prefix});
                return;   // nothing below a game folder is another game
            }
        }
        if (has(QLatin1StringView("drive_c"), Qt::CaseSensitive) && has(QLatin1StringView("dosdevices"), Qt::CaseSensitive)) {
            // A prefix met on the way (Lutris keeps one per game): only its drive_c holds
            // games, searched as deep as every other prefix's.
            addPrefix(folder.path, folder.launcher);
            return;
        }
        if (folder.level >= folder.maxLevel)
            return;
        QStringList below;
        for (const QString &name : names) {
            const bool wineOwn = folder.driveC && folder.level == 0 && name.compare(u"windows", Qt::CaseInsensitive) == 0;
            if (!name.startsWith(u'.') && !wineOwn)
                below.append(joined(folder.path, name));
        }
        below.sort();
        for (const QString &path : std::as_const(below))
            m_pending.push_back({path, folder.level + 1, folder.maxLevel, folder.launcher, false, folder.prefix});
    }

    const Limits &m_limits;
    QElapsedTimer m_timer;
    Result m_result;
    std::deque<Pending> m_pending;
    OncePerFolder m_roots;
    OncePerFolder m_games;
    OncePerFolder m_saveRoots;
    QStringList m_prefixLaunchers;   // by the index of the prefix in the result
    int m_checks = 0;
};

std::function<void(const std::atomic<bool> &)> &startHook()
{
    static std::function<void(const std::atomic<bool> &)> hook;
    return hook;
}

} // namespace

QString gameExecutable(const QString &folder)
{
    const QString base = QDir::fromNativeSeparators(folder);
    const QString gameDir = base.endsWith(u'/') ? base : base + u'/';
    // The search offers a folder the player did not choose, so it wants more than a game
    // folder: the archives too, since a folder without them (a partial copy, a mod's
    // working folder) would fail the first picture import.
    // The search walks the file system's own folders: no drive letter to resolve.
    const paths::WinePrefixes none;
    const auto hasFile = [&gameDir, &none](std::u16string_view file) {
        return QFileInfo(paths::fsPath(gameDir + toQString(file), none)).isFile();
    };
    if (!gamepath::isGameFolder(gameDir, none) || !hasFile(gamelayout::backgroundArchive)
        || !hasFile(gamelayout::portraitArchive))
        return QString();
    // Told by the name itself, not by a name filter: a filter is a regular expression, and
    // the Windows build frees the matcher's stack kept for the search's thread only after
    // that thread has ended, which crashed the editor.
    const QDir dir(base);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (isExecutableName(name))
            return QDir::toNativeSeparators(dir.filePath(name));
    }
    return QString();
}

QStringList libraryFolders(const QString &vdfText)
{
    // "path" "/mnt/games" inside one numbered block per library; the older form has
    // "1" "/mnt/games" at the top. Read in one pass that ends at the last library taken.
    QStringList folders;
    readKeyValues(vdfText, [&folders](int level, const QString &key, const QString &value) {
        bool numbered = false;
        key.toUInt(&numbered);
        if (key.compare(QLatin1String("path"), Qt::CaseInsensitive) == 0 || (numbered && level == 1))
            folders.append(value);
        return folders.size() < librariesPerList;
    });
    return folders;
}

QString installDir(const QString &acfText)
{
    // "AppState" { "appid" "…" "name" "…" "installdir" "Varnow" … }: the key at the first level.
    QString folder;
    readKeyValues(acfText, [&folder](int level, const QString &key, const QString &value) {
        if (level != 1 || key.compare(QLatin1String("installdir"), Qt::CaseInsensitive) != 0)
            return true;
        folder = value;
        return false;
    });
    // One folder's name, the only thing Steam writes there: anything that could name another
    // place (a separator, a drive, a step up) is no game folder of this library.
    const bool plainName = !folder.isEmpty() && folder != u"." && folder != u".."
        && !folder.contains(u'/') && !folder.contains(u'\\') && !folder.contains(u':') && !folder.contains(QChar(0));
    return plainName ? folder : QString();
}

QStringList readLibraryList(const QString &path)
{
    // Opened without waiting: a pipe in its place would hold the search and the exit.
    QFile file;
    fileaccess::OpenFile opened = fileaccess::openRegular(path, fileaccess::Access::Read, paths::WinePrefixes());
    if (!opened.isOpen() || !opened.handTo(file))
        return {};
    return libraryFolders(QString::fromUtf8(file.read(libraryListBytes)));
}

QString protonGameFolder(const QString &prefix, const QStringList &libraries, const std::function<bool()> &mustEnd)
{
    // <library>/steamapps/compatdata/<id>/pfx: the id is the game's number in Steam.
    const QFileInfo pfx(QDir::fromNativeSeparators(prefix));
    const QFileInfo idFolder(pfx.path());
    const QFileInfo compatdata(idFolder.path());
    const QFileInfo steamapps(compatdata.path());
    const QString id = idFolder.fileName();
    bool numbered = false;
    id.toULongLong(&numbered);
    if (pfx.fileName() != u"pfx" || !numbered || compatdata.fileName() != u"compatdata" || steamapps.fileName() != u"steamapps")
        return QString();
    // Steam keeps the prefix in the game's own library as a rule, but a game moved to another
    // library leaves it behind: the prefix's library first, then every other.
    QStringList searched{steamapps.path()};
    for (const QString &library : libraries) {
        if (!searched.contains(library))
            searched.append(library);
    }
    for (const QString &library : std::as_const(searched)) {
        if (mustEnd && mustEnd())
            return QString();
        const QString apps = joined(library, QStringLiteral("steamapps"));
        // Opened without waiting, and read only so far: a pipe or a huge file in its place
        // holds nothing the search needs.
        QFile file;
        fileaccess::OpenFile opened = fileaccess::openRegular(joined(apps, QStringLiteral("appmanifest_%1.acf").arg(id)),
                                                              fileaccess::Access::Read, paths::WinePrefixes());
        if (!opened.isOpen() || !opened.handTo(file))
            continue;
        const QString name = installDir(QString::fromUtf8(file.read(manifestBytes)));
        if (name.isEmpty())
            continue;
        // The game folder itself, never a link out of the library's common folder.
        const QString common = QFileInfo(joined(apps, QStringLiteral("common"))).canonicalFilePath();
        const QString folder = QFileInfo(joined(apps, QStringLiteral("common/") + name)).canonicalFilePath();
        if (!common.isEmpty() && QFileInfo(folder).isDir() && QFileInfo(folder).path() == common)
            return folder;
    }
    return QString();
}

QStringList steamLibraries(const Places &places, const std::function<bool()> &mustEnd)
{
    const auto ends = [&mustEnd] { return mustEnd && mustEnd(); };
    const QStringList steam = steamFolders(places);
    QStringList libraries = steam;
    OncePerFolder once;
    once.seen = QSet<QString>(steam.cbegin(), steam.cend());
    for (const QString &folder : steam) {
        for (const char *vdf : {"steamapps/libraryfolders.vdf", "config/libraryfolders.vdf"}) {
            if (ends())
                return libraries;
            for (QString library : readLibraryList(joined(folder, QLatin1String(vdf)))) {
                // Each is a look at the disk, which may be a slow or a gone network one.
                if (ends())
                    return libraries;
                library = QDir::fromNativeSeparators(library);
                if (once.addOnce(library))
                    libraries.append(library);
            }
        }
    }
    return libraries;
}

QStringList winePrefixes(const Places &places, std::chrono::milliseconds budget)
{
    QElapsedTimer timer;
    timer.start();
    QStringList result;
    // Only the Steam folders' own Proton prefixes: Steam's lists of libraries are for the
    // search, within its bounds and off the window's thread.
    const auto steam = [&places] { return steamFolders(places); };
    for (const Prefix &prefix : listPrefixes(places, steam, [&] { return timer.elapsed() >= budget.count(); }))
        result.append(prefix.path);
    return result;
}

void setStartHook(std::function<void(const std::atomic<bool> &stop)> hook)
{
    startHook() = std::move(hook);
}

Result find(const Places &places, const Limits &limits)
{
    if (const auto &hook = startHook(); hook && limits.stop)
        hook(*limits.stop);
    Walk walk(limits);
    const auto mustEnd = [&walk] { return walk.mustEnd(); };
    // Read once, for the Proton prefixes and the libraries' games alike.
    std::optional<QStringList> libraries;
    const auto steam = [&] {
        if (!libraries)
            libraries = steamLibraries(places, mustEnd);
        return *libraries;
    };
    for (const Prefix &prefix : listPrefixes(places, steam, mustEnd))
        walk.addPrefix(prefix.path, prefix.launcher);
    if (!walk.mustEnd()) {
        for (const QString &library : steam())
            walk.addRoot(joined(library, QStringLiteral("steamapps/common")), limits.depth, QStringLiteral("Steam"));
        walk.addRoot(joined(places.home, QStringLiteral("Games")), limits.depth, QStringLiteral("Lutris"));
        for (const QString &folder : places.programFolders)
            walk.addRoot(folder, limits.depth, QFileInfo(folder).fileName());
        walk.run();
        walk.findSaves(places.documents, steam());
    }
    return walk.finish();
}

} // namespace gamesearch

GameSearch::GameSearch(const gamesearch::Places &places, gamesearch::Limits limits, QObject *parent)
    : QObject(parent)
{
    limits.stop = &m_stop;
    m_thread = std::thread([this, places, limits] {
        gamesearch::Result result = gamesearch::find(places, limits);
        // Delivered on the thread that owns the search object; a search destroyed first
        // waits for this thread, and Qt drops the delivery with the object.
        QMetaObject::invokeMethod(
            this,
            [this, found = std::move(result)]() mutable {
                m_result = std::move(found);
                m_finished = true;
                emit finished();
            },
            Qt::QueuedConnection);
    });
}

GameSearch::~GameSearch()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}
