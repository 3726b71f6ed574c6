// The game search on Windows: where the system says programs and Steam are installed.
#include "fakegame.h"
#include "fakehome.h"
#include "gamesearch.h"
#include "testfiles.h"

#include <QDir>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The search reads the Program Files folders from the environment and Steam's folder from
// the registry; a test points both at its own folder and puts them back afterwards.
class PointedPlaces {
public:
    PointedPlaces(const QString &programs, const QString &programsX86, const QString &steam)
        : m_steam(QStringLiteral("HKEY_CURRENT_USER\\Software\\Valve\\Steam"), QSettings::NativeFormat)
    {
        for (const auto &[variable, folder] : {std::pair{"ProgramW6432", programs}, std::pair{"ProgramFiles", programs},
                                               std::pair{"ProgramFiles(x86)", programsX86}}) {
            m_variables.append({variable, qgetenv(variable)});
            qputenv(variable, QDir::toNativeSeparators(folder).toLocal8Bit());
        }
        m_oldSteam = m_steam.value(QStringLiteral("SteamPath"));
        m_steam.setValue(QStringLiteral("SteamPath"), steam);
        m_steam.sync();
    }
    ~PointedPlaces()
    {
        for (const auto &[variable, value] : m_variables)
            qputenv(variable, value);
        if (m_oldSteam.isValid())
            m_steam.setValue(QStringLiteral("SteamPath"), m_oldSteam);
        else
            m_steam.remove(QStringLiteral("SteamPath"));
    }
    PointedPlaces(const PointedPlaces &) = delete;
    PointedPlaces &operator=(const PointedPlaces &) = delete;

private:
    QList<std::pair<const char *, QByteArray>> m_variables;
    QSettings m_steam;
    QVariant m_oldSteam;
};

gamesearch::Game game(const QString &folder, const QString &launcher)
{
    return {QDir::toNativeSeparators(folder), QDir::toNativeSeparators(folder + u'/' + FakeGame::executableName), launcher};
}

} // namespace

class TestWinSearch : public QObject {
    Q_OBJECT
private slots:
    void findsTheGameWhereWindowsKeepsIt();
};

// Each Program Files folder by its own name; Steam's usual folder and the one Steam records,
// with the library its list names, as Steam, a game reached both ways once.
void TestWinSearch::findsTheGameWhereWindowsKeepsIt()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString programs = root + QStringLiteral("/Program Files");
    const QString programsX86 = root + QStringLiteral("/Program Files (x86)");
    const QString steam = root + QStringLiteral("/Games/Steam");
    const QString library = root + QStringLiteral("/SteamLibrary");
    const PointedPlaces pointed(programs, programsX86, QDir::toNativeSeparators(steam));

    const QList<gamesearch::Game> expected{
        game(programs + QStringLiteral("/Varnow"), QStringLiteral("Program Files")),
        game(programsX86 + QStringLiteral("/Maker/Varnow"), QStringLiteral("Program Files (x86)")),
        game(programsX86 + QStringLiteral("/Steam/steamapps/common/Varnow"), QStringLiteral("Steam")),
        game(library + QStringLiteral("/steamapps/common/Varnow"), QStringLiteral("Steam")),
    };
    for (const gamesearch::Game &g : expected)
        QVERIFY(FakeHome::makeGame(QDir::fromNativeSeparators(g.folder), FakeGame::executableName));
    QVERIFY(QDir().mkpath(steam + QStringLiteral("/steamapps")));
    QVERIFY(writeAll(steam + QStringLiteral("/steamapps/libraryfolders.vdf"),
                     FakeHome::libraryVdf({QDir::toNativeSeparators(steam), QDir::toNativeSeparators(library)}).toUtf8()));

    const gamesearch::Places places = gamesearch::Places::fromEnvironment();
    QCOMPARE(places.programFolders, (QStringList{programs, programsX86}));
    QCOMPARE(places.steamFolders, (QStringList{steam, programsX86 + QStringLiteral("/Steam")}));
    QVERIFY(!places.documents.isEmpty());

    // The player's real Documents are not the test's; the search gets the test's places only.
    gamesearch::Places own = places;
    own.documents.clear();
    const gamesearch::Result result = gamesearch::find(own);
    QVERIFY(!result.outOfTime);
    QVERIFY(result.prefixes.isEmpty());
    QStringList found;
    for (const gamesearch::Game &g : result.games)
        found.append(g.folder + QStringLiteral(" (") + g.launcher + u')');
    QVERIFY2(result.games.size() == expected.size(), qPrintable(found.join(QStringLiteral(", "))));
    for (const gamesearch::Game &g : expected) {
        const auto match = std::find_if(result.games.cbegin(), result.games.cend(), [&g](const gamesearch::Game &f) {
            return f.folder.compare(g.folder, Qt::CaseInsensitive) == 0;
        });
        QVERIFY2(match != result.games.cend(), qPrintable(g.folder));
        QCOMPARE(match->launcher, g.launcher);
    }
}

QTEST_GUILESS_MAIN(TestWinSearch)
#include "tst_winsearch.moc"
