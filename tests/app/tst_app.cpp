#include "testfiles.h"
#include "codepage.h"
#include "hextext.h"
#include "inplacewriter.h"
#include "paths.h"
#include "savebackup.h"
#include "settings.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

} // namespace

class TestApp : public QObject {
    Q_OBJECT
private slots:
    void hexToInt_data();
    void hexToInt();

    void codePage();

    void walkLine_data();
    void walkLine();
    void readSettingsLine_data();
    void readSettingsLine();
    void writeSettings_data();
    void writeSettings();
    void unwritableSettingsKeepOldFile();

    void gameDir_data();
    void gameDir();
    void fsPathFindsOtherCase();

    void inPlaceWriter();
    void inPlaceWriterRefuses();

    void backupKeepsOldBytesOncePerRun();
    void backupKeepsNewestCopies();
    void backupFailureIsReported();
};

void TestApp::hexToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("6A5") << "6A5" << 1701;
    QTest::newRow("6B3") << "6B3" << 1715;
    QTest::newRow("773") << "773" << 1907;
    QTest::newRow("FFFFF") << "FFFFF" << 1048575;
    QTest::newRow("ff") << "ff" << 255;
    QTest::newRow("FF") << "FF" << 255;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("1G") << "1G" << 16;
    QTest::newRow("G1") << "G1" << 1;
    QTest::newRow("leading space") << " 6A5" << 0x6A5;
    QTest::newRow("trailing space") << "6A5 " << 0x6A50;
    QTest::newRow("0x10") << "0x10" << 16;
    QTest::newRow("chinese") << "亚1" << 1;
    QTest::newRow("7FFFFFFF") << "7FFFFFFF" << 2147483647;
}

void TestApp::hexToInt()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(HexToInt(text), value);
}

void TestApp::codePage()
{
    QCOMPARE(codepage::encode(u"〓"), QByteArray("\xA1\xFE"));
    QCOMPARE(codepage::encode(u"亚"), QByteArray("\xD1\xC7"));
    QCOMPARE(codepage::decode("\xD1\xC7" "889F"), QStringLiteral("亚889F"));
    // A character outside the code page is refused, not replaced by "?".
    QVERIFY(!codepage::encode(u"a한b"));
    // Half an emoji (a box's length limit can cut one) is refused too, and so is a whole one.
    QVERIFY(!codepage::encode(QStringLiteral("亚") + QChar(0xD83D)));
    QVERIFY(!codepage::encode(QStringLiteral("亚") + QChar(0xDE00) + u'b'));
    QVERIFY(!codepage::encode(u"亚😀"));
    QCOMPARE(codepage::firstLine("ab\r\ncd"), QByteArray("ab"));
    QCOMPARE(codepage::firstLine("ab\ncd"), QByteArray("ab"));
    QCOMPARE(codepage::firstLine("ab\rcd"), QByteArray("ab"));
    QCOMPARE(codepage::firstLine("abc"), QByteArray("abc"));
}

void TestApp::walkLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("saves");   // Text1 after each separator of the walk
    QTest::addColumn<QStringList>("games");
    QTest::newRow("two paths") << "D:\\a\\save.dat〓D:\\b\\game.exe" << QStringList{"D:\\a\\save.dat"}
                               << QStringList{"D:\\b\\game.exe"};
    QTest::newRow("comma, space, quote") << " a,b\"〓 c\"" << QStringList{" a,b\""} << QStringList{" c\""};
    QTest::newRow("save empty") << "〓D:\\b\\game.exe" << QStringList{""} << QStringList{"D:\\b\\game.exe"};
    QTest::newRow("last separator decides") << "one〓two〓three" << QStringList{"one", "one〓two"}
                                            << QStringList{"two〓three", "three"};
    QTest::newRow("no separator") << "D:\\a\\save.dat" << QStringList{} << QStringList{};
    QTest::newRow("only separator") << "〓" << QStringList{""} << QStringList{""};
}

void TestApp::walkLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, saves);
    QFETCH(QStringList, games);
    const QList<settings::Split> splits = settings::walkLine(line);
    QCOMPARE(splits.size(), saves.size());
    for (qsizetype i = 0; i < splits.size(); ++i) {
        QCOMPARE(splits[i].savePath, saves[i]);
        QCOMPARE(splits[i].gamePath, games[i]);
    }
}

void TestApp::readSettingsLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("line");
    QTest::newRow("CR LF") << QByteArray("\xA1\xFE" "b\r\nsecond") << true << "〓b";
    QTest::newRow("LF only") << QByteArray("a\xA1\xFE" "b\n") << true << "a〓b";
    QTest::newRow("no line end") << QByteArray("a\xA1\xFE") << true << "a〓";
    QTest::newRow("empty") << QByteArray() << true << "";
    QTest::newRow("chinese path") << QByteArray("C:\\\xD3\xCE\xCF\xB7\\s.dat\xA1\xFE") << true << "C:\\游戏\\s.dat〓";
    QTest::newRow("missing") << QByteArray() << false << "";
}

void TestApp::readSettingsLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QFETCH(QString, line);
    QTemporaryDir dir;
    if (readable)
        QVERIFY(writeAll(dir.filePath("lu.dat"), bytes));
    const std::optional<QString> read = settings::readLine(dir.path());
    QCOMPARE(read.has_value(), readable);
    if (readable)
        QCOMPARE(*read, line);
}

void TestApp::writeSettings_data()
{
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("game");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("both empty") << "" << "" << QByteArray("\xA1\xFE\r\n");
    QTest::newRow("two paths") << "D:\\a\\s.dat" << "D:\\b\\g.exe" << QByteArray("D:\\a\\s.dat\xA1\xFE" "D:\\b\\g.exe\r\n");
    QTest::newRow("chinese") << "亚" << "" << QByteArray("\xD1\xC7\xA1\xFE\r\n");
}

void TestApp::writeSettings()
{
    QFETCH(QString, save);
    QFETCH(QString, game);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(writeAll(dir.filePath("lu.dat"), "an older and much longer line\r\nsecond line\r\n"));
    QCOMPARE(settings::write(dir.path(), save, game), std::nullopt);
    QCOMPARE(readAll(dir.filePath("lu.dat")), bytes);
}

void TestApp::unwritableSettingsKeepOldFile()
{
    QTemporaryDir dir;
    const QByteArray old("old\xA1\xFE" "line\r\n");
    QVERIFY(writeAll(dir.filePath("lu.dat"), old));
    // A path the code page cannot hold is reported, never stored as something else.
    const std::optional<Message> notEncodable = settings::write(dir.path(), QStringLiteral("/home/한국/save"), "");
    QVERIFY(notEncodable);
    QCOMPARE(notEncodable->title, QStringLiteral("错误"));
    QCOMPARE(readAll(dir.filePath("lu.dat")), old);

    // lu.dat that cannot be replaced: a folder in its place.
    QTemporaryDir other;
    QVERIFY(QDir(other.path()).mkdir("lu.dat"));
    QVERIFY(settings::write(other.path(), "a", "b"));
    QVERIFY(QFileInfo(other.filePath("lu.dat")).isDir());
}

void TestApp::gameDir_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("has");
    QTest::addColumn<QString>("dir");
    const QString exe = QStringLiteral("VarnowCustomOfficer.exe");
    QCOMPARE(exe.size(), 23);
    QTest::newRow("game folder") << "C:\\Game\\" + exe << true << "C:\\Game\\";
    QTest::newRow("exactly 23") << exe << true << "";
    QTest::newRow("too short") << "C:\\a.exe" << false << "";
    QTest::newRow("chinese counts characters") << "D:\\游戏\\" + exe << true << "D:\\游戏\\";
}

void TestApp::gameDir()
{
    QFETCH(QString, text);
    QFETCH(bool, has);
    QFETCH(QString, dir);
    const std::optional<QString> result = GameDir(text);
    QCOMPARE(result.has_value(), has);
    if (has)
        QCOMPARE(*result, dir);
}

void TestApp::fsPathFindsOtherCase()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("Media/Data/Model"));
    QVERIFY(writeAll(dir.filePath("Media/Data/Model/ab.INI"), "x"));
    const QString programPath = dir.path() + QStringLiteral("\\media\\data\\model\\ab.ini");
    QCOMPARE(paths::fsPath(programPath), dir.filePath("Media/Data/Model/ab.INI"));
    // A missing component stays as written, so opening it fails as it should.
    QCOMPARE(paths::fsPath(dir.path() + QStringLiteral("\\media\\none\\x")), dir.filePath("Media/none/x"));
    QCOMPARE(paths::fsPath(dir.path() + QStringLiteral("\\media\\data\\")), dir.filePath("Media/Data/"));
}

void TestApp::inPlaceWriter()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.bin");
    QVERIFY(writeAll(path, QByteArray(16, 'x')));
    QCOMPARE(writeInPlace(path, {{2, "ab"}, {15, "Z"}}), WriteStatus::Ok);
    QCOMPARE(readAll(path), QByteArray("xxabxxxxxxxxxxxZ"));
    // A run past the end lengthens the file; the gap reads as zeros.
    QCOMPARE(writeInPlace(path, {{20, "E"}}), WriteStatus::Ok);
    QCOMPARE(readAll(path), QByteArray("xxabxxxxxxxxxxxZ") + QByteArray(4, '\0') + "E");
}

void TestApp::inPlaceWriterRefuses()
{
    QTemporaryDir dir;
    QCOMPARE(writeInPlace(dir.filePath("missing.bin"), {{0, "a"}}), WriteStatus::Missing);
    QVERIFY(!QFile::exists(dir.filePath("missing.bin")));
    QCOMPARE(writeInPlace(dir.filePath("nofolder/x.bin"), {{0, "a"}}), WriteStatus::Missing);
    QCOMPARE(writeInPlace(QString(), {{0, "a"}}), WriteStatus::Missing);
    QCOMPARE(writeInPlace(dir.path(), {{0, "a"}}), WriteStatus::NoAccess);
    QCOMPARE(writeInPlace("/dev/null", {{0, "a"}}), WriteStatus::NoAccess);

    const QString readOnly = dir.filePath("ro.bin");
    QVERIFY(writeAll(readOnly, "abc"));
    QFile::setPermissions(readOnly, QFile::ReadOwner);
    if (QFile(readOnly).open(QIODevice::ReadWrite))
        QSKIP("running with rights that write read-only files");
    QCOMPARE(writeInPlace(readOnly, {{0, "z"}}), WriteStatus::NoAccess);
    QCOMPARE(readAll(readOnly), QByteArray("abc"));
}

void TestApp::backupKeepsOldBytesOncePerRun()
{
    QTemporaryDir appDir, game;
    const QString save = game.filePath("save.dat");
    QVERIFY(writeAll(save, "first"));
    SaveBackups backups(appDir.path());
    QCOMPARE(backups.beforeWrite(save), std::nullopt);
    QVERIFY(writeAll(save, "second"));
    QCOMPARE(backups.beforeWrite(save), std::nullopt);   // the same run: no second copy

    const QDir backupDir(appDir.filePath("backup"));
    const QStringList copies = backupDir.entryList(QDir::Files);
    QCOMPARE(copies.size(), 1);
    QVERIFY(copies.first().startsWith("save.dat."));
    QCOMPARE(readAll(backupDir.filePath(copies.first())), QByteArray("first"));
    QVERIFY(QDir(game.path()).entryList(QDir::Files).size() == 1);   // nothing beside the game's file

    // A missing save needs no copy; the writer reports it.
    QCOMPARE(backups.beforeWrite(game.filePath("none.dat")), std::nullopt);
}

void TestApp::backupKeepsNewestCopies()
{
    QTemporaryDir appDir, game;
    const QString save = game.filePath("save.dat");
    QVERIFY(writeAll(save, "now"));
    const QDir backupDir(appDir.filePath("backup"));
    QVERIFY(backupDir.mkpath("."));
    for (int day = 1; day <= 25; ++day)
        QVERIFY(writeAll(backupDir.filePath(QStringLiteral("save.dat.200001%1-000000").arg(day, 2, 10, QChar('0'))), "old"));
    QVERIFY(writeAll(backupDir.filePath("other.dat.20000101-000000"), "other"));

    SaveBackups backups(appDir.path());
    QCOMPARE(backups.beforeWrite(save), std::nullopt);
    const QStringList copies = backupDir.entryList({"save.dat.*"}, QDir::Files, QDir::Name);
    QCOMPARE(copies.size(), SaveBackups::keptPerName);
    QVERIFY(!copies.contains("save.dat.20000106-000000"));   // the oldest went
    QVERIFY(copies.contains("save.dat.20000125-000000"));
    QCOMPARE(readAll(backupDir.filePath(copies.last())), QByteArray("now"));
    QVERIFY(backupDir.exists("other.dat.20000101-000000"));   // other names are not touched
}

void TestApp::backupFailureIsReported()
{
    QTemporaryDir appDir, game;
    const QString save = game.filePath("save.dat");
    QVERIFY(writeAll(save, "data"));
    QVERIFY(writeAll(appDir.filePath("backup"), "a file where the folder should be"));
    SaveBackups backups(appDir.path());
    const std::optional<Message> refused = backups.beforeWrite(save);
    QVERIFY(refused);
    QCOMPARE(refused->title, QStringLiteral("错误"));
    // Still not done: the next write asks again.
    QVERIFY(backups.beforeWrite(save));
}

QTEST_APPLESS_MAIN(TestApp)
#include "tst_app.moc"
