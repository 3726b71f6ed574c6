// The search for games as the editor runs it, and the one question a player is asked when it
// found exactly one game and the game path is empty.

#include "drivelist.h"
#include "editorwindow.h"
#include "fakehome.h"
#include "foundgame.h"
#include "paths.h"

#include <QScopeGuard>
#include <QTest>

namespace {

gamesearch::Game game(const QString &folder)
{
    return {folder, folder + u'/' + FakeGame::executableName, QStringLiteral("Steam")};
}

// Runs `seen` at every paint event of the object it filters.
class PaintSpy : public QObject {
public:
    explicit PaintSpy(std::function<void()> seen) : m_seen(std::move(seen)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_seen();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_seen;
};

} // namespace

class TestFoundGame : public QObject {
    Q_OBJECT
private slots:
    void searchedAfterFirstFrame();
    void offered_data();
    void offered();
};

// The search starts only once the window's first frame is out: never while the window is
// built or hidden, nor on its way to the screen before its first paint.
void TestFoundGame::searchedAfterFirstFrame()
{
    const FakeHome home;
    QVERIFY(home.isValid());
    const auto reset = qScopeGuard([] {
        paths::setWinePrefixes({});
        drivelist::setFoundGames({});
    });
    QWidget window;
    std::optional<QList<gamesearch::Game>> found;
    searchAfterFirstFrame(&window, home.places(), [&](const QList<gamesearch::Game> &games) { found = games; });
    QCoreApplication::processEvents();
    QVERIFY(!window.findChild<GameSearch *>());

    // Installed last, this filter sees the first paint before the search's own does.
    std::optional<bool> searchingAtFirstPaint;
    PaintSpy spy([&] {
        if (!searchingAtFirstPaint)
            searchingAtFirstPaint = window.findChild<GameSearch *>() != nullptr;
    });
    window.installEventFilter(&spy);
    window.show();
    QTRY_VERIFY(searchingAtFirstPaint.has_value());
    QVERIFY(!*searchingAtFirstPaint);
    QTRY_VERIFY_WITH_TIMEOUT(found.has_value(), 10'000);
    QCOMPARE(found->size(), home.games().size());
    QCOMPARE(drivelist::foundGames().size(), home.games().size());
    QCOMPARE(paths::winePrefixes(), home.prefixes());
}

void TestFoundGame::offered_data()
{
    QTest::addColumn<QString>("gamePath");   // in the box when the search ends
    QTest::addColumn<int>("found");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("after");
    const QString exe = QStringLiteral("/games/a/") + FakeGame::executableName;
    QTest::newRow("one game, yes") << "" << 1 << true << true << exe;
    QTest::newRow("one game, no") << "" << 1 << false << true << "";
    QTest::newRow("typed meanwhile") << "D:\\b\\game.exe" << 1 << true << false << "D:\\b\\game.exe";
    QTest::newRow("no game") << "" << 0 << true << false << "";
    QTest::newRow("two games") << "" << 2 << true << false << "";
}

void TestFoundGame::offered()
{
    QFETCH(QString, gamePath);
    QFETCH(int, found);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(QString, after);
    EditorWindow e;
    e.openWithLuDat(e.game.savePath() + QStringLiteral("〓"));
    e.box(BoxRole::GamePath)->setText(gamePath);
    e.sink.answer = answer;
    QList<gamesearch::Game> games;
    for (int i = 0; i < found; ++i)
        games.append(game(i == 0 ? QStringLiteral("/games/a") : QStringLiteral("/games/b")));

    e.window->offerFoundGame(games);
    QCOMPARE(e.sink.questions.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(e.sink.questions[0].title, QStringLiteral("找到游戏"));
        QVERIFY(e.sink.questions[0].text.contains(games[0].executable));
    }
    QCOMPARE(e.box(BoxRole::GamePath)->text(), after);
    QVERIFY(e.sink.messages.isEmpty());
}

QTEST_MAIN(TestFoundGame)
#include "tst_foundgame.moc"
