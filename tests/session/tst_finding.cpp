// What the session makes of what the search found (the offer a start with an empty box
// makes) and the saves used last, kept in AppDir beside lu.dat.

#include "appdirfixture.h"
#include "editingsession.h"
#include "fakegame.h"
#include "recentsaves.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

finding::Game game(const QString &name, const QString &saveFolder = {})
{
    const QString folder = QStringLiteral("/g/") + name;
    return {folder, folder + QStringLiteral("/") + FakeGame::executableName, QStringLiteral("Wine"), QString(), saveFolder};
}

// Each choice as "save|game".
QStringList choiceTexts(const std::optional<finding::Offer> &offer)
{
    QStringList texts;
    if (offer) {
        for (const finding::Choice &choice : offer->choices)
            texts.append(choice.savePath + u'|' + choice.gamePath);
    }
    return texts;
}

} // namespace

class TestFinding : public QObject {
    Q_OBJECT
private slots:
    void offer_data();
    void offer();
    void recentListRead_data();
    void recentListRead();
    void savesUsedAreKept();
};

void TestFinding::offer_data()
{
    // Found: game a with a save in /s/a, game b without; a save /s/x of no game found.
    QTest::addColumn<QString>("savePath");
    QTest::addColumn<QString>("gamePath");
    QTest::addColumn<bool>("withSaves");
    QTest::addColumn<QStringList>("choices");
    const QString a = QStringLiteral("/g/a/") + FakeGame::executableName;
    const QString b = QStringLiteral("/g/b/") + FakeGame::executableName;
    QTest::newRow("both empty: each save with its game, then the games without")
        << "" << "" << true << QStringList{"/s/a/A.SAV|" + a, "/s/x/X.SAV|", "|" + b};
    QTest::newRow("both empty, no saves: the games") << "" << "" << false << QStringList{"|" + a, "|" + b};
    QTest::newRow("a game typed: the saves alone") << "" << "D:\\game.exe" << true << QStringList{"/s/a/A.SAV|", "/s/x/X.SAV|"};
    QTest::newRow("a save loaded: the games alone") << "/mine.sav" << "" << true << QStringList{"|" + a, "|" + b};
    QTest::newRow("both filled: nothing") << "/mine.sav" << "D:\\game.exe" << true << QStringList{};
    QTest::newRow("a game typed, no saves: nothing") << "" << "D:\\game.exe" << false << QStringList{};
}

// A choice fills only the boxes that are empty, and the game goes with its own save.
void TestFinding::offer()
{
    QFETCH(QString, savePath);
    QFETCH(QString, gamePath);
    QFETCH(bool, withSaves);
    QFETCH(QStringList, choices);
    finding::Result found;
    found.games = {game(QStringLiteral("a"), withSaves ? QStringLiteral("/s/a") : QString()), game(QStringLiteral("b"))};
    if (withSaves) {
        found.saves = {{QStringLiteral("/s/a/A.SAV"), QStringLiteral("Wine"), QString(), QStringLiteral("/g/a")},
                       {QStringLiteral("/s/x/X.SAV"), QStringLiteral("Steam"), QString(), QString()}};
    }
    const std::optional<finding::Offer> offer = finding::offer(found, savePath, gamePath);
    QCOMPARE(choiceTexts(offer), choices);
    if (offer)
        QCOMPARE(offer->question.title, QStringLiteral("找到游戏"));
}

void TestFinding::recentListRead_data()
{
    QTest::addColumn<QByteArray>("bytes");   // recent.txt; "<none>": no file
    QTest::addColumn<QStringList>("list");
    QTest::newRow("missing") << QByteArray("<none>") << QStringList{};
    QTest::newRow("empty") << QByteArray() << QStringList{};
    QTest::newRow("CR LF, LF, no end") << QByteArray("/a.sav\r\n/b.sav\n/c.sav") << QStringList{"/a.sav", "/b.sav", "/c.sav"};
    QTest::newRow("any characters") << QByteArray("/存档/甲.sav\r\nC:\\users\\p\\x.sav\r\n")
                                    << QStringList{"/存档/甲.sav", "C:\\users\\p\\x.sav"};
    QTest::newRow("garbled lines and empty ones left out")
        << QByteArray("\xFF\xFE\x00/x\r\n\r\n/b.sav\r\n\xD1\xC7.sav\r\n", 25) << QStringList{"/b.sav"};
    QTest::newRow("a path twice: once") << QByteArray("/a.sav\r\n/a.sav\r\n/b.sav\r\n") << QStringList{"/a.sav", "/b.sav"};
    QByteArray twelve;
    QStringList ten;
    for (int i = 0; i < 12; ++i) {
        twelve += QStringLiteral("/s%1.sav\r\n").arg(i).toUtf8();
        if (i < recentsaves::kept)
            ten.append(QStringLiteral("/s%1.sav").arg(i));
    }
    QTest::newRow("more than ten: the first ten") << twelve << ten;
    QTest::newRow("too long to be a list: none") << QByteArray("/a.sav\r\n") + QByteArray(recentsaves::readLimit, 'x')
                                                 << QStringList{};
}

// A missing or garbled list is no error: what can be read of it is offered, nothing else.
void TestFinding::recentListRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, list);
    FakeAppDir appDir;
    if (bytes != "<none>")
        QVERIFY(writeAll(appDir.filePath("recent.txt"), bytes));
    QCOMPARE(recentsaves::read(appDir.path()), list);
    const EditingSession session(appDir.path());
    QCOMPARE(session.recentSaves(), list);
}

// A path that names a readable save joins the list first, once; a path that names none is not
// kept. The file is written whole, and lu.dat keeps its one line.
void TestFinding::savesUsedAreKept()
{
    QTemporaryDir gameRoot;
    const FakeGame game(gameRoot.path());
    QVERIFY(game.isValid());
    FakeAppDir appDir;
    QStringList earlier;
    QByteArray earlierBytes;
    for (int i = 0; i < recentsaves::kept; ++i) {
        earlier.append(QStringLiteral("/old%1.sav").arg(i));
        earlierBytes += earlier.last().toUtf8() + "\r\n";
    }
    QVERIFY(writeAll(appDir.filePath("recent.txt"), earlierBytes));
    QVERIFY(appDir.writeLuDat(QStringLiteral("/old0.sav〓/g.exe")));
    const QByteArray luDat = readAll(appDir.filePath("lu.dat"));

    EditingSession session(appDir.path());
    session.changeSavePath(gameRoot.filePath(QStringLiteral("missing.sav")));
    QCOMPARE(session.recentSaves(), earlier);
    QCOMPARE(readAll(appDir.filePath("recent.txt")), earlierBytes);

    const QString save = game.savePath();
    session.changeSavePath(save);
    const QStringList expected = QStringList{save} + earlier.first(recentsaves::kept - 1);
    QCOMPARE(session.recentSaves(), expected);
    QCOMPARE(recentsaves::read(appDir.path()), expected);
    // A save used again moves first; the others keep their order.
    const QString second = gameRoot.filePath(QStringLiteral("second.sav"));
    QVERIFY(QFile::copy(save, second));
    session.changeSavePath(second);
    session.changeSavePath(QString());
    session.changeSavePath(save);
    const QStringList moved = QStringList{save, second} + earlier.first(recentsaves::kept - 2);
    QCOMPARE(session.recentSaves(), moved);
    QCOMPARE(recentsaves::read(appDir.path()), moved);
    QCOMPARE(readAll(appDir.filePath("lu.dat")), luDat);
}

QTEST_GUILESS_MAIN(TestFinding)
#include "tst_finding.moc"
