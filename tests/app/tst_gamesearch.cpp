#include "fakegame.h"
#include "fakehome.h"
#include "fakeprefix.h"
#include "fileaccess.h"
#include "gamesearch.h"
#include "saverecognise.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <condition_variable>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <future>
#include <mutex>
#include <thread>

using gamesearch::Game;

namespace {

QList<Game> sorted(QList<Game> games)
{
    std::sort(games.begin(), games.end(), [](const Game &a, const Game &b) { return a.folder < b.folder; });
    return games;
}

bool sameGames(const QList<Game> &found, const QList<Game> &expected)
{
    const QList<Game> a = sorted(found);
    const QList<Game> b = sorted(expected);
    if (a.size() != b.size()) {
        qWarning("found %d games, expected %d", int(a.size()), int(b.size()));
        for (const Game &g : a)
            qWarning("found %s (%s)", qPrintable(g.folder), qPrintable(g.launcher));
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].folder != b[i].folder || a[i].executable != b[i].executable || a[i].launcher != b[i].launcher) {
            qWarning("found %s %s (%s), expected %s %s (%s)", qPrintable(a[i].folder), qPrintable(a[i].executable),
                     qPrintable(a[i].launcher), qPrintable(b[i].folder), qPrintable(b[i].executable), qPrintable(b[i].launcher));
            return false;
        }
    }
    return true;
}

// Every libraryfolders.vdf opened (or tried) while it lives, in order.
class OpenedLists {
public:
    explicit OpenedLists(std::function<void()> atFirst = {})
    {
        fileaccess::setBeforeOpenHook([this, atFirst = std::move(atFirst)](const QString &path) {
            if (!path.endsWith(QLatin1String("/libraryfolders.vdf")))
                return;
            paths.append(path);
            if (paths.size() == 1 && atFirst)
                atFirst();
        });
    }
    ~OpenedLists() { fileaccess::setBeforeOpenHook({}); }
    QStringList paths;
};

} // namespace

class TestGameSearch : public QObject {
    Q_OBJECT
private slots:
    void recognisesGameFolders_data();
    void recognisesGameFolders();
    void libraryFolders_data();
    void libraryFolders();
    void installDir_data();
    void installDir();
    void protonGameFolder_data();
    void protonGameFolder();
    void findsExactlyTheGames();
    void stopsAtItsBounds();
    void searchesOffTheWindowThread();
    void libraryListThatIsAPipe();
    void libraryListReadWithinBounds_data();
    void libraryListReadWithinBounds();
    void startUpListingReadsNoLibraryList();
    void searchToldToStopReadsNoFurtherList();
    void recognisesSaves_data();
    void recognisesSaves();
    void findsTheSaves();
    void leftoversAreNoSaves_data();
    void leftoversAreNoSaves();
    void saveSearchStopsAtItsBounds_data();
    void saveSearchStopsAtItsBounds();
    void findsWhatWindowsRecords();
};

void TestGameSearch::recognisesGameFolders_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<bool>("upperCase");
    QTest::addColumn<QString>("removed");   // a file of the layout taken away again
    QTest::addColumn<bool>("isGame");
    QTest::newRow("the game") << FakeGame::executableName << false << "" << true;
    QTest::newRow("any case") << QStringLiteral("VARNOWCUSTOMOFFICER.EXE") << true << "" << true;
    QTest::newRow("another name of 23 characters") << QStringLiteral("Varnow Custom 4.2DZ.exe") << false << "" << true;
    QTest::newRow("executable name too long") << QStringLiteral("VarnowCustomOfficer2.exe") << false << "" << false;
    QTest::newRow("executable name too short") << QStringLiteral("Varnow.exe") << false << "" << false;
    QTest::newRow("23 characters, no program") << QStringLiteral("VarnowCustomOfficer.txt") << false << "" << false;
    QTest::newRow("no portraits") << FakeGame::executableName << false << "media/data/common/high/face.pd2" << false;
    QTest::newRow("no backgrounds") << FakeGame::executableName << false << "media/data/etc/low/charasel_dds.pd2" << false;
    QTest::newRow("no model folder") << FakeGame::executableName << false << "media/data/model" << false;
}

void TestGameSearch::recognisesGameFolders()
{
    QFETCH(QString, executable);
    QFETCH(bool, upperCase);
    QFETCH(QString, removed);
    QFETCH(bool, isGame);
    QTemporaryDir dir;
    QVERIFY(FakeHome::makeGame(dir.path(), executable, upperCase));
    if (!removed.isEmpty()) {
        const QString path = dir.filePath(upperCase ? removed.toUpper() : removed);
        QVERIFY(QFile::remove(path) || QDir().rmdir(path));
    }
    QCOMPARE(gamesearch::gameExecutable(dir.path()),
             isGame ? QDir::toNativeSeparators(dir.filePath(executable)) : QString());
}

void TestGameSearch::libraryFolders_data()
{
    QTest::addColumn<QString>("vdf");
    QTest::addColumn<QStringList>("folders");
    QTest::newRow("one block per library") << FakeHome::libraryVdf({"/home/p/.local/share/Steam", "/mnt/games/Steam Library"})
                                           << QStringList{"/home/p/.local/share/Steam", "/mnt/games/Steam Library"};
    QTest::newRow("older form") << "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1700000000\"\n"
                                   "\t\"ContentStatsID\"\t\t\"-42\"\n\t\"1\"\t\t\"/mnt/games\"\n}\n"
                                << QStringList{"/mnt/games"};
    QTest::newRow("escaped backslashes and quotes") << "\"libraryfolders\" { \"0\" { \"path\" \"D:\\\\Steam \\\"x\\\"\" } }"
                                                    << QStringList{"D:\\Steam \"x\""};
    QTest::newRow("comments and nothing else") << "// written by Steam\n\"libraryfolders\"\n{\n}\n" << QStringList{};
    QTest::newRow("cut off") << "\"libraryfolders\" { \"0\" { \"path\" \"/mnt/ga" << QStringList{"/mnt/ga"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestGameSearch::libraryFolders()
{
    QFETCH(QString, vdf);
    QFETCH(QStringList, folders);
    QCOMPARE(gamesearch::libraryFolders(vdf), folders);
}

void TestGameSearch::installDir_data()
{
    QTest::addColumn<QString>("acf");
    QTest::addColumn<QString>("folder");
    QTest::newRow("as Steam writes it") << FakeHome::appManifest("1938270", "Varnow Deluxe") << "Varnow Deluxe";
    QTest::newRow("only in a block of its own") << "\"AppState\" { \"UserConfig\" { \"installdir\" \"Varnow\" } }" << "";
    QTest::newRow("none") << "\"AppState\" { \"appid\" \"1938270\" }" << "";
    QTest::newRow("braces that never open") << "}}} \"installdir\" \"Varnow\"" << "";
    QTest::newRow("a step up") << FakeHome::appManifest("1", "..") << "";
    QTest::newRow("a way up") << FakeHome::appManifest("1", "../../../.wine/drive_c/Games/Varnow") << "";
    QTest::newRow("a folder below") << FakeHome::appManifest("1", "Varnow/sub") << "";
    QTest::newRow("a Windows path") << FakeHome::appManifest("1", "C:\\\\Games") << "";
    QTest::newRow("an absolute path") << FakeHome::appManifest("1", "/home/player/Varnow") << "";
    QTest::newRow("cut off in the name") << "\"AppState\" { \"installdir\" \"Varn" << "Varn";
    QTest::newRow("not text") << QString::fromUtf8(QByteArray("\x00\xFF\"\x01{\xC3", 7)) << "";
}

// The manifest names one folder of the library's common folder, or none.
void TestGameSearch::installDir()
{
    QFETCH(QString, acf);
    QFETCH(QString, folder);
    QCOMPARE(gamesearch::installDir(acf), folder);
}

void TestGameSearch::protonGameFolder_data()
{
    QTest::addColumn<QString>("prefix");       // below the first library
    QTest::addColumn<QString>("manifestIn");   // the library whose manifest names "Varnow"; "" none
    QTest::addColumn<QString>("manifest");     // "file", "pipe", "huge" (the name past the bytes read)
    QTest::addColumn<QString>("gameIn");       // the library whose common folder holds Varnow, "link": a link out
    QTest::addColumn<bool>("found");
    const QString proton = QStringLiteral("steamapps/compatdata/1938270/pfx");
    QTest::newRow("game in another library") << proton << "b" << "file" << "b" << true;
    QTest::newRow("game in the prefix's library") << proton << "a" << "file" << "a" << true;
    QTest::newRow("manifest of one library, game in the other") << proton << "a" << "file" << "b" << false;
    QTest::newRow("no manifest") << proton << "" << "file" << "b" << false;
    QTest::newRow("manifest is a pipe") << proton << "b" << "pipe" << "b" << false;
    QTest::newRow("name past the bytes read") << proton << "b" << "huge" << "b" << false;
    QTest::newRow("game folder a link out of common") << proton << "b" << "file" << "link" << false;
    QTest::newRow("no Proton prefix") << "steamapps/compatdata/1938270/wine" << "b" << "file" << "b" << false;
    QTest::newRow("no number") << "steamapps/compatdata/x1938270/pfx" << "b" << "file" << "b" << false;
}

// Steam's record of the prefix's number leads to its game: in whichever library, never out of
// the library's common folder, never waiting on a file or reading one whole.
void TestGameSearch::protonGameFolder()
{
    QFETCH(QString, prefix);
    QFETCH(QString, manifestIn);
    QFETCH(QString, manifest);
    QFETCH(QString, gameIn);
    QFETCH(bool, found);
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    const QString a = root + QStringLiteral("/a");
    const QString b = root + QStringLiteral("/b");
    QVERIFY(QDir().mkpath(a + u'/' + prefix) && QDir().mkpath(a + QStringLiteral("/steamapps/common"))
            && QDir().mkpath(b + QStringLiteral("/steamapps/common")));
    const QString game = (gameIn == u"a" ? a : b) + QStringLiteral("/steamapps/common/Varnow");
    if (gameIn == u"link") {
        QVERIFY(FakeHome::makeGame(root + QStringLiteral("/elsewhere/Varnow"), FakeGame::executableName));
        QVERIFY(QFile::link(root + QStringLiteral("/elsewhere/Varnow"), b + QStringLiteral("/steamapps/common/Varnow")));
    } else {
        QVERIFY(FakeHome::makeGame(game, FakeGame::executableName));
    }
    if (!manifestIn.isEmpty()) {
        const QString path = (manifestIn == u"a" ? a : b) + QStringLiteral("/steamapps/appmanifest_1938270.acf");
        if (manifest == u"pipe") {
            if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
                QSKIP("no pipe can be made here");
        } else {
            const QString padding = manifest == u"huge" ? QString(gamesearch::manifestBytes, u' ') : QString();
            QVERIFY(writeAll(path, (u'"' + padding + FakeHome::appManifest("1938270", "Varnow").mid(1)).toUtf8()));
        }
    }
    auto search = std::async(std::launch::async, [&] { return gamesearch::protonGameFolder(a + u'/' + prefix, {a, b}); });
    QVERIFY2(search.wait_for(std::chrono::seconds(20)) == std::future_status::ready, "waited on the manifest");
    QCOMPARE(search.get(), found ? game : QString());
}

void TestGameSearch::findsExactlyTheGames()
{
    const FakeHome fake(100'000);
    QVERIFY(fake.isValid());
    QCOMPARE(gamesearch::winePrefixes(fake.places(), gamesearch::Limits().budget), fake.prefixes());

    const gamesearch::Limits limits;
    const gamesearch::Result result = gamesearch::find(fake.places(), limits);
    qInfo("searched %lld folders in %lld ms", result.folders, result.elapsedMs);
    QVERIFY(sameGames(result.games, fake.games()));
    QCOMPARE(result.prefixes, fake.prefixes());
    // Everything was read within the bounds: nothing was left for lack of time.
    QVERIFY(!result.outOfTime);
    QVERIFY(!result.stopped);
    QVERIFY(result.elapsedMs <= limits.budget.count());
    QCOMPARE(result.deepest, limits.depth);
}

void TestGameSearch::stopsAtItsBounds()
{
    const FakeHome fake;
    QVERIFY(fake.isValid());

    gamesearch::Limits noTime;
    noTime.budget = std::chrono::milliseconds(0);
    const gamesearch::Result late = gamesearch::find(fake.places(), noTime);
    QVERIFY(late.outOfTime);
    QVERIFY(late.games.isEmpty());
    // WINEPREFIX and ~/.wine are two looks each and always listed; the launchers' prefixes
    // only while time is left (the editor lists them so before its first load).
    const QStringList fixedPrefixes = fake.prefixes().first(2);
    QCOMPARE(late.prefixes, fixedPrefixes);
    QCOMPARE(gamesearch::winePrefixes(fake.places(), std::chrono::milliseconds(0)), fixedPrefixes);

    std::atomic<bool> stop{true};
    gamesearch::Limits stopped;
    stopped.stop = &stop;
    const gamesearch::Result told = gamesearch::find(fake.places(), stopped);
    QVERIFY(told.stopped);
    QVERIFY(told.games.isEmpty());

    // Two levels: the two games three levels down, under their maker's folder, are left.
    gamesearch::Limits shallow;
    shallow.depth = 2;
    const gamesearch::Result near = gamesearch::find(fake.places(), shallow);
    QCOMPARE(near.deepest, 2);
    QList<Game> expected;
    for (const Game &game : fake.games()) {
        if (!game.folder.contains(QStringLiteral("/Maker/")))
            expected.append(game);
    }
    QVERIFY(sameGames(near.games, expected));
}

// Holds every search that can be told to stop where it begins, until let go or told to stop.
class HeldSearch {
public:
    HeldSearch()
    {
        gamesearch::setStartHook([this](const std::atomic<bool> &stop) { hold(stop); });
    }
    ~HeldSearch() { gamesearch::setStartHook({}); }

    // True once a search waits here, on a thread other than this one.
    bool waitHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_held; }) && !m_onCallerThread;
    }
    void letGo()
    {
        const std::lock_guard lock(m_mutex);
        m_letGo = true;
        m_changed.notify_all();
    }
    bool toldToStop()
    {
        const std::lock_guard lock(m_mutex);
        return m_toldToStop;
    }

private:
    void hold(const std::atomic<bool> &stop)
    {
        std::unique_lock lock(m_mutex);
        m_held = true;
        // A search run by its constructor on the caller's thread would wait for ever here.
        m_onCallerThread = std::this_thread::get_id() == m_callerThread;
        m_changed.notify_all();
        if (m_onCallerThread)
            return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_letGo && !stop && std::chrono::steady_clock::now() < until)
            m_changed.wait_for(lock, std::chrono::milliseconds(1));
        m_toldToStop = stop.load();
    }

    std::thread::id m_callerThread = std::this_thread::get_id();
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_onCallerThread = false;
    bool m_letGo = false;
    bool m_toldToStop = false;
};

void TestGameSearch::searchesOffTheWindowThread()
{
    const FakeHome fake;
    QVERIFY(fake.isValid());
    {
        // The constructor returns while the search runs on: the window is never kept waiting.
        HeldSearch held;
        GameSearch search(fake.places());
        QSignalSpy finished(&search, &GameSearch::finished);
        QVERIFY(held.waitHeld());
        QCoreApplication::processEvents();
        QVERIFY(!search.isFinished());
        QCOMPARE(finished.count(), 0);
        held.letGo();
        QVERIFY(finished.wait(10'000));
        QVERIFY(search.isFinished());
        QVERIFY(sameGames(search.result().games, fake.games()));
        QVERIFY(!held.toldToStop());
    }

    // A search let go before it ends is told to stop, its thread ends with it, and nothing
    // is reported to the object that is gone.
    HeldSearch held;
    bool reported = false;
    QObject window;
    {
        const GameSearch early(fake.places());
        connect(&early, &GameSearch::finished, &window, [&reported] { reported = true; });
        QVERIFY(held.waitHeld());
    }
    QVERIFY(held.toldToStop());
    QCoreApplication::processEvents();
    QVERIFY(!reported);
}


// A pipe where Steam keeps its list of libraries is passed over: the search neither waits for
// a writer nor misses the games of the Steam folder itself.
void TestGameSearch::libraryListThatIsAPipe()
{
#ifdef Q_OS_WIN
    QSKIP("no pipes in folders");
#endif
    QTemporaryDir home;
    const QString steam = home.path() + QStringLiteral("/.local/share/Steam");
    QVERIFY(FakeHome::makeGame(steam + QStringLiteral("/steamapps/common/Varnow"), FakeGame::executableName));
    const QByteArray pipe = QFile::encodeName(steam + QStringLiteral("/steamapps/libraryfolders.vdf"));
    if (::mkfifo(pipe.constData(), 0600) != 0)
        QSKIP("no pipe can be made here");

    gamesearch::Places places;
    places.home = home.path();
    auto search = std::async(std::launch::async, [&places] { return gamesearch::find(places, {}); });
    const bool ended = search.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!ended) {
        // A writer that comes and goes lets a waiting open return, so the test itself can end.
        const int writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    const gamesearch::Result result = search.get();
    QVERIFY2(ended, "the search waited on the pipe");
    QCOMPARE(result.games.size(), 1);
    QCOMPARE(result.games[0].launcher, QStringLiteral("Steam"));
}

void TestGameSearch::libraryListReadWithinBounds_data()
{
    QTest::addColumn<int>("libraries");       // folders that exist, named in this order
    QTest::addColumn<int>("appsBytes");       // the first library's list of games, before the others
    QTest::addColumn<int>("taken");           // how many of them are taken, from the first
    QTest::newRow("a few") << 3 << 0 << 3;
    QTest::newRow("more than are taken") << 200 << 0 << gamesearch::librariesPerList;
    QTest::newRow("named within the bytes read") << 2 << int(gamesearch::libraryListBytes) - 4096 << 2;
    QTest::newRow("named past the bytes read") << 2 << int(gamesearch::libraryListBytes) << 1;
    QTest::newRow("past the bytes read, more than are taken") << 200 << int(gamesearch::libraryListBytes) << 1;
}

// A list is read only so far, and only so many libraries are taken from it, each a look at a
// disk: a list of any size costs the search a bounded time.
void TestGameSearch::libraryListReadWithinBounds()
{
    QFETCH(int, libraries);
    QFETCH(int, appsBytes);
    QFETCH(int, taken);
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    const QString steam = root + QStringLiteral("/home/.local/share/Steam");
    QVERIFY(QDir().mkpath(steam + QStringLiteral("/steamapps")));
    QStringList named;
    for (int i = 0; i < libraries; ++i) {
        named.append(root + QStringLiteral("/disk/Library %1").arg(i, 3, 10, QLatin1Char('0')));
        QVERIFY(QDir().mkpath(named.last()));
    }
    // The first library holds a long list of games; each library a block as Steam writes it.
    QString apps;
    for (int app = 0; apps.size() < appsBytes; ++app)
        apps += QStringLiteral("\t\t\t\"%1\"\t\t\"1234567890\"\n").arg(100000 + app);
    QString text = FakeHome::libraryVdf(named);
    const QString firstApps = QStringLiteral("\t\t\t\"228980\"\t\t\"123\"\n");
    text.replace(text.indexOf(firstApps), firstApps.size(), apps);
    QVERIFY(writeAll(steam + QStringLiteral("/steamapps/libraryfolders.vdf"), text.toUtf8()));

    gamesearch::Places places;
    places.home = root + QStringLiteral("/home");
    QCOMPARE(gamesearch::steamLibraries(places), QStringList{steam} + named.first(taken));
}

// The editor lists Wine prefixes on the window's thread before its first frame: Steam's lists
// of libraries, files of any size, are left to the search, which reads every one of them.
void TestGameSearch::startUpListingReadsNoLibraryList()
{
    QTemporaryDir dir;
    const QString home = QFileInfo(dir.path()).canonicalFilePath();
    const QString library = home + QStringLiteral("/SteamLibrary");
    const QStringList lists = FakeHome::writeLargeLibraryLists(home, library);
    QCOMPARE(lists.size(), 8);
    const FakeWinePrefix own(home + QStringLiteral("/.local/share/Steam/steamapps/compatdata/1/pfx"));
    const FakeWinePrefix listed(library + QStringLiteral("/steamapps/compatdata/2/pfx"));
    QVERIFY(own.isValid() && listed.isValid());
    gamesearch::Places places;
    places.home = home;

    OpenedLists opened;
    QCOMPARE(gamesearch::winePrefixes(places, std::chrono::seconds(10)), QStringList{own.root()});
    QCOMPARE(opened.paths, QStringList());

    const gamesearch::Result result = gamesearch::find(places);
    QCOMPARE(result.prefixes, (QStringList{own.root(), listed.root()}));
    QCOMPARE(opened.paths, lists);
}

// A search told to stop while it reads Steam's lists (the editor is closing) reads no further
// list and ends.
void TestGameSearch::searchToldToStopReadsNoFurtherList()
{
    QTemporaryDir dir;
    const QString home = QFileInfo(dir.path()).canonicalFilePath();
    const QStringList lists = FakeHome::writeLargeLibraryLists(home);
    QCOMPARE(lists.size(), 8);
    gamesearch::Places places;
    places.home = home;

    std::atomic<bool> stop{false};
    OpenedLists opened([&stop] { stop = true; });
    gamesearch::Limits limits;
    limits.stop = &stop;
    const gamesearch::Result result = gamesearch::find(places, limits);
    QVERIFY(result.stopped);
    QCOMPARE(opened.paths, lists.first(1));
}

namespace {

// The search as the editor runs it: a save is what the save layout takes for one.
gamesearch::Limits withSaves()
{
    gamesearch::Limits limits;
    limits.isSave = saverecognise::fitsSaveLayout;
    limits.saveLength = saverecognise::minimumLength;
    return limits;
}

QStringList savePaths(const QList<gamesearch::Save> &saves)
{
    QStringList paths;
    for (const gamesearch::Save &save : saves)
        paths.append(save.path + QStringLiteral(" <- ") + save.gameFolder + u' ' + save.launcher + u' ' + save.prefix);
    paths.sort();
    return paths;
}

} // namespace

void TestGameSearch::recognisesSaves_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isSave");
    const QByteArray save = FakeGame::defaultSaveBytes();
    const auto with = [&save](qint64 offset, char value) {
        QByteArray changed = save;
        changed[offset] = value;
        return changed;
    };
    using savelayout::offsetOf;
    using savelayout::valueFields;
    QTest::newRow("the game's save") << save << "VARNOW00.SAV" << true;
    QTest::newRow("any name") << save << "slot data" << true;
    QTest::newRow("all four slots and names, no more") << save.left(savelayout::headLength) << "VARNOW00.SAV" << true;
    QTest::newRow("one byte short of the last name") << save.left(savelayout::headLength - 1) << "VARNOW00.SAV" << false;
    QTest::newRow("a picture of a save's length") << QByteArray("\xFF\xD8\xFF\xE0", 4) + save.mid(4) << "VARNOW00.SAV" << false;
    QTest::newRow("a picture archive of a save's length") << save << "face.pd2" << false;
    QTest::newRow("slot 4: a gender no selector has") << with(offsetOf(4, valueFields[savelayout::Gender]), 2) << "VARNOW00.SAV" << false;
    QTest::newRow("slot 1: a life beyond 240") << with(offsetOf(1, valueFields[savelayout::Life]), char(250)) << "VARNOW00.SAV" << false;
    QTest::newRow("text") << QByteArray(save.size(), 'x') << "notes.txt" << false;
}

// A save is known by its layout, whatever its name: all four slots with their names, no
// other format's signature (the save check's own), and values every selector can show.
void TestGameSearch::recognisesSaves()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(bool, isSave);
    QTemporaryDir dir;
    QVERIFY(writeAll(dir.filePath(name), bytes));
    QCOMPARE(saverecognise::fitsSaveLayout(dir.filePath(name)), isSave);

    // A pipe or a folder in the save's place is no save, and is not waited for.
    const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("pipe.sav")));
    if (::mkfifo(pipe.constData(), 0600) == 0)
        QVERIFY(!saverecognise::fitsSaveLayout(QFile::decodeName(pipe)));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.sav")));
    QVERIFY(!saverecognise::fitsSaveLayout(dir.filePath(QStringLiteral("folder.sav"))));
}

// The saves where the game keeps them: its folder, and the Documents folder of its prefix,
// which Wine makes a link to the player's own. Each with its game; nothing beside them.
void TestGameSearch::findsTheSaves()
{
    const FakeHome fake;
    QVERIFY(fake.isValid());
    const gamesearch::Result result = gamesearch::find(fake.places(), withSaves());
    QVERIFY(!result.outOfTime);
    QCOMPARE(savePaths(result.saves), savePaths(fake.saves()));
    QVERIFY(sameGames(result.games, fake.games()));
    for (const Game &game : result.games) {
        const auto expected = std::find_if(fake.games().cbegin(), fake.games().cend(),
                                           [&game](const Game &g) { return g.folder == game.folder; });
        QCOMPARE(game.saveFolder, expected->saveFolder);
    }

    // Without a save check no save is looked for.
    QVERIFY(gamesearch::find(fake.places()).saves.isEmpty());
}

// A whole save under a name the game never reads (what a stopped write left, a hidden file)
// is never offered beside the real one.
void TestGameSearch::leftoversAreNoSaves_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("offered");
    QTest::newRow("a commit's new copy") << ".%1.new-aB3xYz" << false;
    QTest::newRow("a restore's temporary file") << "%1.AbCdEf" << false;
    QTest::newRow("a hidden file") << ".%1" << false;
    QTest::newRow("another save") << "%1.2" << true;
}

void TestGameSearch::leftoversAreNoSaves()
{
    QFETCH(QString, name);
    QFETCH(bool, offered);
    const FakeHome fake;
    QVERIFY(fake.isValid());
    QList<gamesearch::Save> expected = fake.saves();
    QVERIFY(!expected.isEmpty());
    gamesearch::Save copy = expected.first();
    const QFileInfo save(copy.path);
    copy.path = QDir::toNativeSeparators(save.dir().filePath(name.arg(save.fileName())));
    QVERIFY(QFile::copy(save.filePath(), copy.path));
    if (offered)
        expected.append(copy);
    QCOMPARE(savePaths(gamesearch::find(fake.places(), withSaves()).saves), savePaths(expected));
}

void TestGameSearch::saveSearchStopsAtItsBounds_data()
{
    QTest::addColumn<int>("checks");        // files handed to the save check at most
    QTest::addColumn<int>("kept");          // saves kept at most
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("stopAtFirstCheck");
    QTest::addColumn<int>("found");
    QTest::newRow("every save") << 64 << 16 << 3 << false << 4;
    QTest::newRow("one check") << 1 << 16 << 3 << false << 1;
    QTest::newRow("one save kept") << 64 << 1 << 3 << false << 1;
    QTest::newRow("two levels: the Documents save under its maker is left") << 64 << 16 << 1 << false << 3;
    QTest::newRow("told to stop") << 64 << 16 << 3 << true << 0;
}

// A Documents folder holds the player's own files: the files checked, the saves kept, the
// folder levels read and the stop flag all end the search for saves.
void TestGameSearch::saveSearchStopsAtItsBounds()
{
    QFETCH(int, checks);
    QFETCH(int, kept);
    QFETCH(int, depth);
    QFETCH(bool, stopAtFirstCheck);
    QFETCH(int, found);
    const FakeHome fake;
    QVERIFY(fake.isValid());
    std::atomic<bool> stop{false};
    int checked = 0;
    gamesearch::Limits limits = withSaves();
    limits.saveChecks = checks;
    limits.savesKept = kept;
    limits.saveDepth = depth;
    limits.stop = &stop;
    limits.isSave = [&](const QString &path) {
        ++checked;
        if (stopAtFirstCheck)
            stop = true;
        return !stopAtFirstCheck && saverecognise::fitsSaveLayout(path);
    };
    const gamesearch::Result result = gamesearch::find(fake.places(), limits);
    QCOMPARE(result.saves.size(), found);
    QVERIFY(checked <= checks);
    QCOMPARE(result.stopped, stopAtFirstCheck);
    if (stopAtFirstCheck)
        QCOMPARE(checked, 1);
}


// A Windows player's machine, as the system records it: the game in a Program Files folder
// and in a second Steam library, the save in the player's Documents (with the first of them),
// a save behind a link there left alone, and nothing looked for in the empty home.
void TestGameSearch::findsWhatWindowsRecords()
{
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    gamesearch::Places places;
    places.home = root + QStringLiteral("/home");
    places.programFolders = {root + QStringLiteral("/Program Files"), root + QStringLiteral("/Program Files (x86)")};
    const QString steam = root + QStringLiteral("/Steam");
    const QString library = root + QStringLiteral("/Games/SteamLibrary");
    places.steamFolders = {steam, root + QStringLiteral("/no Steam here")};
    places.documents = root + QStringLiteral("/Documents");
    QVERIFY(QDir().mkpath(places.home) && QDir().mkpath(places.programFolders.first()));
    QVERIFY(QDir().mkpath(steam + QStringLiteral("/steamapps/common")));
    QVERIFY(writeAll(steam + QStringLiteral("/steamapps/libraryfolders.vdf"),
                     FakeHome::libraryVdf({QDir::toNativeSeparators(steam), QDir::toNativeSeparators(library)}).toUtf8()));

    const QString steamGame = library + QStringLiteral("/steamapps/common/Varnow");
    const QString installed = places.programFolders.last() + QStringLiteral("/Maker/Varnow");
    QVERIFY(FakeHome::makeGame(steamGame, FakeGame::executableName));
    QVERIFY(FakeHome::makeGame(installed, FakeGame::executableName));
    const QString save = places.documents + QStringLiteral("/Maker/Varnow/VARNOW00.SAV");
    QVERIFY(QDir().mkpath(QFileInfo(save).path()) && writeAll(save, FakeGame::defaultSaveBytes()));
    const QString linkedSave = root + QStringLiteral("/elsewhere/VARNOW00.SAV");
    QVERIFY(QDir().mkpath(QFileInfo(linkedSave).path()) && writeAll(linkedSave, FakeGame::defaultSaveBytes()));
    QVERIFY(QFile::link(QFileInfo(linkedSave).path(), places.documents + QStringLiteral("/linked")));

    const gamesearch::Result result = gamesearch::find(places, withSaves());
    QVERIFY(!result.outOfTime);
    QVERIFY(result.prefixes.isEmpty());
    const auto game = [](const QString &folder, const QString &launcher) {
        return Game{QDir::toNativeSeparators(folder), QDir::toNativeSeparators(folder + u'/' + FakeGame::executableName), launcher};
    };
    QVERIFY(sameGames(result.games, {game(steamGame, QStringLiteral("Steam")), game(installed, QStringLiteral("Program Files (x86)"))}));
    // The Steam library's game lies a level higher, so it is found first.
    QCOMPARE(result.games.first().folder, QDir::toNativeSeparators(steamGame));
    const gamesearch::Save expected{QDir::toNativeSeparators(save), QStringLiteral("文档"), QString(),
                                    QDir::toNativeSeparators(steamGame)};
    QCOMPARE(savePaths(result.saves), savePaths({expected}));
    QCOMPARE(result.games.first().saveFolder, QDir::toNativeSeparators(QFileInfo(save).path()));
}

QTEST_GUILESS_MAIN(TestGameSearch)
#include "tst_gamesearch.moc"
