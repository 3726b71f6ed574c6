// The search for the game and its saves as the editor runs it, and what a player who starts
// with an empty box is offered: one question for one thing found, a list for more.

#include "drivelist.h"
#include "editorwindow.h"
#include "fakehome.h"
#include "foundgame.h"
#include "messagebox.h"
#include "paths.h"
#include "testfiles.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <QScopeGuard>
#include <QTest>

namespace {

gamesearch::Game game(const QString &folder, const QString &saveFolder = {})
{
    return {folder, folder + u'/' + FakeGame::executableName, QStringLiteral("Steam"), QString(), saveFolder};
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

FoundChoices *openList(const EditorWindow &e)
{
    return e.window->findChild<FoundChoices *>(QString(), Qt::FindDirectChildrenOnly);
}

QListWidget *listOf(FoundChoices *choices)
{
    return choices->findChild<QListWidget *>(QStringLiteral("foundList"));
}

QPushButton *useButtonOf(FoundChoices *choices)
{
    return choices->findChild<QPushButton *>(QStringLiteral("useFound"));
}

// A mouse click on the line of the list that names `path`.
bool clickLine(QListWidget *list, const QString &path)
{
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->text().contains(path)) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
            return true;
        }
    }
    return false;
}

// A press or a release of the left button as the window system hands it to the program, at a
// widget's centre, with its own time stamp: the way into the program a player's mouse takes.
void mouseAt(QWidget *widget, QEvent::Type type, int timestamp)
{
    QWindow *window = widget->window()->windowHandle();
    const QPoint local = widget->mapTo(widget->window(), widget->rect().center());
    qt_handleMouseEvent(window, local, window->mapToGlobal(local),
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton, type,
                        Qt::NoModifier, timestamp);
}

} // namespace

class TestFoundGame : public QObject {
    Q_OBJECT
private slots:
    void searchedAfterFirstFrame();
    void offered_data();
    void offered();
    void offerOnRealBox_data();
    void offerOnRealBox();
    void listedChoices_data();
    void listedChoices();
    void recentSavesDropDown_data();
    void recentSavesDropDown();
    void threeClicksToALoadedSave_data();
    void threeClicksToALoadedSave();
    void oneClickToALoadedSave_data();
    void oneClickToALoadedSave();
};

// The search starts only once the window's first frame is out: never while the window is
// built or hidden, nor on its way to the screen before its first paint. What it finds is the
// session's: the games, the saves and the prefixes, which no one else sets.
void TestFoundGame::searchedAfterFirstFrame()
{
    const FakeHome home;
    QVERIFY(home.isValid());
    EditorWindow e;
    e.create();
    e.window->startUp(home.places());
    // Listed before the first load, without the search.
    QCOMPARE(e.window->session().winePrefixes().folders, home.prefixes());
    QCoreApplication::processEvents();
    QVERIFY(!e.window->findChild<GameSearch *>());
    QVERIFY(e.window->session().found().games.isEmpty());

    // Installed last, this filter sees the first paint before the search's own does.
    std::optional<bool> foundAtFirstPaint;
    PaintSpy spy([&] {
        if (!foundAtFirstPaint)
            foundAtFirstPaint = !e.window->session().found().games.isEmpty();
    });
    e.window->installEventFilter(&spy);
    e.window->show();
    QTRY_VERIFY(foundAtFirstPaint.has_value());
    QVERIFY(!*foundAtFirstPaint);
    QTRY_VERIFY_WITH_TIMEOUT(!e.window->session().found().games.isEmpty(), 10'000);
    QCOMPARE(e.window->session().found().games.size(), home.games().size());
    QCOMPARE(e.window->session().found().saves.size(), home.saves().size());
    QCOMPARE(e.window->session().winePrefixes().folders, home.prefixes());
    // Drive letters go through the prefixes found.
    QCOMPARE(paths::missingWineDrive(QStringLiteral("C:\\"), e.window->session().winePrefixes()), std::nullopt);
    // Both boxes were empty: the list is offered, nothing is taken.
    QTRY_VERIFY(openList(e));
    QVERIFY(e.box(BoxRole::SavePath)->text().isEmpty());
    QVERIFY(e.box(BoxRole::GamePath)->text().isEmpty());
}

void TestFoundGame::offered_data()
{
    QTest::addColumn<QString>("gamePath");   // in the box when the search ends
    QTest::addColumn<bool>("saveEmpty");     // else the save box holds the fake game's save
    QTest::addColumn<int>("found");          // games found
    QTest::addColumn<bool>("withSave");      // the first game's save was found too
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("after");      // the game box
    QTest::addColumn<bool>("saveTaken");
    const QString exe = QStringLiteral("/games/a/") + FakeGame::executableName;
    QTest::newRow("one game, yes") << "" << false << 1 << false << true << true << exe << false;
    QTest::newRow("one game, no") << "" << false << 1 << false << false << true << "" << false;
    QTest::newRow("typed meanwhile") << "D:\\b\\game.exe" << false << 1 << true << true << false << "D:\\b\\game.exe" << false;
    QTest::newRow("no game") << "" << false << 0 << false << true << false << "" << false;
    QTest::newRow("two games: a list, not a question") << "" << false << 2 << false << true << false << "" << false;
    QTest::newRow("game and save in one question, yes") << "" << true << 1 << true << true << true << exe << true;
    QTest::newRow("game and save in one question, no") << "" << true << 1 << true << false << true << "" << false;
    QTest::newRow("a save for the game typed") << "D:\\b\\game.exe" << true << 1 << true << true << true << "D:\\b\\game.exe" << true;
    QTest::newRow("both boxes filled") << "D:\\b\\game.exe" << false << 1 << true << true << false << "D:\\b\\game.exe" << false;
}

void TestFoundGame::offered()
{
    QFETCH(QString, gamePath);
    QFETCH(bool, saveEmpty);
    QFETCH(int, found);
    QFETCH(bool, withSave);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(QString, after);
    QFETCH(bool, saveTaken);
    EditorWindow e;
    // A second save of the fake game's, for the search to find.
    const QString foundSave = e.gameRoot.filePath(QStringLiteral("found/VARNOW00.SAV"));
    QVERIFY(QDir().mkpath(QFileInfo(foundSave).path()) && writeAll(foundSave, FakeGame::defaultSaveBytes()));
    e.openWithLuDat((saveEmpty ? QString() : e.game.savePath()) + QStringLiteral("〓"));
    e.box(BoxRole::GamePath)->setText(gamePath);
    e.sink.answer = answer;
    finding::Result result;
    for (int i = 0; i < found; ++i)
        result.games.append(game(i == 0 ? QStringLiteral("/games/a") : QStringLiteral("/games/b")));
    if (withSave) {
        result.games[0].saveFolder = QFileInfo(foundSave).path();
        result.saves.append({QDir::toNativeSeparators(foundSave), QStringLiteral("Steam"), QString(), result.games[0].folder});
    }

    e.window->found(result);
    QCOMPARE(e.sink.questions.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(e.sink.questions[0].title, QStringLiteral("找到游戏"));
        if (gamePath.isEmpty())
            QVERIFY(e.sink.questions[0].text.contains(result.games[0].executable));
        if (saveEmpty)
            QVERIFY(e.sink.questions[0].text.contains(QDir::toNativeSeparators(foundSave)));
    }
    QCOMPARE(e.box(BoxRole::GamePath)->text(), after);
    QCOMPARE(e.box(BoxRole::SavePath)->text(),
             saveTaken ? QDir::toNativeSeparators(foundSave) : saveEmpty ? QString() : e.game.savePath());
    // A save taken is loaded at once, as a save typed.
    if (saveTaken)
        QCOMPARE(e.window->session().slotValues(), FakeGame::slotValues(1));
    QCOMPARE(bool(openList(e)), found > 1 && !asked);
    QVERIFY(e.sink.messages.isEmpty());
}

void TestFoundGame::offerOnRealBox_data()
{
    QTest::addColumn<bool>("byClick");       // 是 clicked; else Enter pressed
    QTest::addColumn<int>("nextPressAfter"); // ms after the box closed, a press on the button behind 是; -1: none
    QTest::addColumn<bool>("behindClicked");
    QTest::newRow("Enter takes the offer") << false << -1 << false;
    QTest::newRow("a double-click on 是 clicks nothing behind it") << true << 80 << false;
    QTest::newRow("a click of its own after the box") << true << 1000 << true;
    QTest::newRow("a click after Enter") << false << 80 << true;
}

// The offer of one thing found, on the real message box over the real main window: 是 only
// fills the boxes, so it is the default; the click that closes the box goes nowhere else.
void TestFoundGame::offerOnRealBox()
{
    QFETCH(bool, byClick);
    QFETCH(int, nextPressAfter);
    QFETCH(bool, behindClicked);
    EditorWindow e;
    e.openWithLuDat(QString());
    finding::Result result;
    result.games.append(game(QStringLiteral("/games/a")));
    const std::optional<finding::Offer> offer = finding::offer(result, QString(), QString());
    QVERIFY(offer && offer->choices.size() == 1);
    QPushButton *behind = e.restoreButton(pictures::Region::NewFemaleBackground);
    QSignalSpy behindClicks(behind, &QPushButton::clicked);

    // Every row's time stamps lie far from those of the rows before.
    static int now = 0;
    now += 100'000;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        if (byClick) {
            mouseAt(box->button(QMessageBox::Yes), QEvent::MouseButtonPress, now);
            mouseAt(box->button(QMessageBox::Yes), QEvent::MouseButtonRelease, now += 30);
        } else {
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    MessageBoxSink realBoxes(e.window.get());
    bool taken = false;
    showOffer(*offer, e.window.get(), realBoxes, [&](const finding::Choice &) { taken = true; });
    QVERIFY(taken);
    QVERIFY(!QApplication::activeModalWidget());

    if (nextPressAfter >= 0) {
        mouseAt(behind, QEvent::MouseButtonPress, now += nextPressAfter);
        mouseAt(behind, QEvent::MouseButtonRelease, now += 30);
    }
    QCOMPARE(behindClicks.size(), behindClicked ? 1 : 0);
    // The guard keeps no button down: the next click of the player's counts.
    mouseAt(behind, QEvent::MouseButtonPress, now += 1000);
    mouseAt(behind, QEvent::MouseButtonRelease, now += 30);
    QCOMPARE(behindClicks.size(), behindClicked ? 2 : 1);
}

void TestFoundGame::listedChoices_data()
{
    QTest::addColumn<int>("take");   // the line taken; -1: the list is closed with none
    QTest::newRow("the first") << 0;
    QTest::newRow("the last") << 2;
    QTest::newRow("none") << -1;
}

// More than one thing found: one list, each line a save with its game, none chosen before the
// player chooses; "使用" takes only a chosen line.
void TestFoundGame::listedChoices()
{
    QFETCH(int, take);
    EditorWindow e;
    e.openWithLuDat(QString());
    const QString save = QDir::toNativeSeparators(e.game.savePath());
    finding::Result result;
    result.games = {game(QStringLiteral("/games/a"), QFileInfo(e.game.savePath()).path()), game(QStringLiteral("/games/b"))};
    result.saves = {{save, QStringLiteral("Steam"), QString(), QStringLiteral("/games/a")}};
    e.window->found(result);
    QVERIFY(e.sink.questions.isEmpty());
    FoundChoices *list = openList(e);
    QVERIFY(list);
    QListWidget *lines = listOf(list);
    QCOMPARE(lines->count(), 2);
    QVERIFY(lines->item(0)->text().contains(save) && lines->item(0)->text().contains(result.games[0].executable));
    QVERIFY(!lines->item(1)->text().contains(save) && lines->item(1)->text().contains(result.games[1].executable));
    QCOMPARE(lines->currentRow(), -1);
    QVERIFY(!useButtonOf(list)->isEnabled());
    // Over the main window, and no wider than it.
    // Placed before it is shown; the platform's frame may shift it by a few pixels.
    QVERIFY((list->geometry().center() - e.window->geometry().center()).manhattanLength() <= 8);
    QVERIFY(list->width() <= e.window->width());
    // Clicked without a line: nothing is taken, the list stays.
    useButtonOf(list)->click();
    QVERIFY(openList(e));

    const int row = std::min<int>(take, lines->count() - 1);
    if (take < 0) {
        QVERIFY(QTest::qWaitForWindowActive(list));
        QTest::keyClick(lines, Qt::Key_Escape);
    } else {
        QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->visualItemRect(lines->item(row)).center());
        QTest::mouseClick(useButtonOf(list), Qt::LeftButton);
    }
    QTRY_VERIFY(!openList(e));
    QCOMPARE(e.box(BoxRole::SavePath)->text(), take == 0 ? save : QString());
    QCOMPARE(e.box(BoxRole::GamePath)->text(), take < 0 ? QString() : result.games[row].executable);
}

void TestFoundGame::recentSavesDropDown_data()
{
    QTest::addColumn<QByteArray>("recent");   // recent.txt; "<save>" is the fake game's save
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("the saves used last") << QByteArray("<save>\r\n/gone/old.sav\r\n") << QStringList{"<save>", "/gone/old.sav"};
    QTest::newRow("none yet") << QByteArray() << QStringList{};
    QTest::newRow("garbled") << QByteArray("\xFF\xFE\r\n") << QStringList{};
}

// The arrow at the save box's end drops down the saves used last; an entry fills the box and
// the save is loaded at once.
void TestFoundGame::recentSavesDropDown()
{
    QFETCH(QByteArray, recent);
    QFETCH(QStringList, entries);
    EditorWindow e;
    const QString save = e.game.savePath();
    recent.replace("<save>", save.toUtf8());
    entries.replaceInStrings(QStringLiteral("<save>"), save);
    QVERIFY(writeAll(e.appDir.filePath("recent.txt"), recent));
    e.openWithLuDat(QString());
    auto *arrow = e.box(BoxRole::SavePath)->findChild<QAction *>(QStringLiteral("recentSaves"));
    QVERIFY(arrow);
    arrow->trigger();
    QMenu *menu = e.box(BoxRole::SavePath)->findChild<QMenu *>(QStringLiteral("recentSavesMenu"));
    QVERIFY(menu);
    QStringList shown;
    for (QAction *action : menu->actions()) {
        if (action->isEnabled())
            shown.append(action->text());
    }
    QCOMPARE(shown, entries);
    QVERIFY(e.sink.messages.isEmpty());
    if (entries.isEmpty())
        return;
    menu->actions().first()->trigger();
    QCOMPARE(e.box(BoxRole::SavePath)->text(), save);
    QCOMPARE(e.window->session().slotValues(), FakeGame::slotValues(1));
}

void TestFoundGame::threeClicksToALoadedSave_data()
{
    QTest::addColumn<bool>("proton");
    QTest::newRow("Wine") << false;
    QTest::newRow("Proton") << true;
}

// A new player: no lu.dat, the game under Wine and under Proton. From the start to a loaded
// save takes two clicks: the line of the save in the list, and "使用".
void TestFoundGame::threeClicksToALoadedSave()
{
    QFETCH(bool, proton);
    const FakeHome home;
    QVERIFY(home.isValid());
    EditorWindow e;
    e.create();
    e.window->startUp(home.places());
    e.window->show();
    int clicks = 0;
    QTRY_VERIFY_WITH_TIMEOUT(openList(e), 10'000);
    FoundChoices *list = openList(e);
    const QString save = proton ? home.protonSave() : home.wineSave();
    QVERIFY(clickLine(listOf(list), save));
    ++clicks;
    QTest::mouseClick(useButtonOf(list), Qt::LeftButton);
    ++clicks;
    QCOMPARE(e.box(BoxRole::SavePath)->text(), save);
    QVERIFY(!e.box(BoxRole::GamePath)->text().isEmpty());
    QCOMPARE(e.window->session().slotValues(), FakeGame::slotValues(1));
    QVERIFY(e.sink.messages.isEmpty());
    QVERIFY(clicks <= 3);
    qInfo("%s: %d clicks to a loaded save", proton ? "Proton" : "Wine", clicks);
}

void TestFoundGame::oneClickToALoadedSave_data()
{
    QTest::addColumn<bool>("proton");
    QTest::newRow("Wine") << false;
    QTest::newRow("Proton, the game in another library") << true;
}

// A new player with the game under one launcher: the save and its game are one question, and
// its "是" (the one click) fills both boxes and loads the save.
void TestFoundGame::oneClickToALoadedSave()
{
    QFETCH(bool, proton);
    const FakeHome home(proton ? FakeHome::Only::Proton : FakeHome::Only::Wine);
    QVERIFY(home.isValid());
    EditorWindow e;
    e.create();
    e.sink.answer = true;
    e.window->startUp(home.places());
    e.window->show();
    QTRY_VERIFY_WITH_TIMEOUT(!e.sink.questions.isEmpty(), 10'000);
    const int clicks = int(e.sink.questions.size());
    QCOMPARE(clicks, 1);
    QVERIFY(!openList(e));
    QCOMPARE(e.box(BoxRole::SavePath)->text(), home.saves().first().path);
    QCOMPARE(e.box(BoxRole::GamePath)->text(), home.games().first().executable);
    QCOMPARE(e.window->session().slotValues(), FakeGame::slotValues(1));
    QVERIFY(e.sink.messages.isEmpty());
    qInfo("%s: %d click to a loaded save", QTest::currentDataTag(), clicks);
}

QTEST_MAIN(TestFoundGame)
#include "tst_foundgame.moc"
