#include "testfiles.h"
#include "codepage.h"
#include "fileaccess.h"
#include "hextext.h"
#include "inplacewriter.h"
#include "paths.h"
#include "savebackup.h"
#include "settings.h"
#include "textfile.h"
#include "faultfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <future>
#include <unistd.h>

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
    void settingsReadIsBounded();
    void rewriteRefusesWhatIsNoRegularFile_data();
    void rewriteRefusesWhatIsNoRegularFile();
    void rewriteOnFullDiskKeepsOldFile();
    void rewriteInPlaceWhenFolderRefusesNewFiles();

    void gameDir_data();
    void gameDir();
    void fsPathFindsOtherCase();

    void inPlaceWriter();
    void inPlaceWriterRefuses();
    void swappedBeforeOpen_data();
    void swappedBeforeOpen();
    void caseLookupOnlyWhenMissing();

    void backupKeepsOldBytesOncePerRun();
    void backupKeepsNewestCopies();
    void backupFailureIsReported();
    void backupMatchesNamesLiterally();
    void backupSkipsUnwritableSave();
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
    // Half an emoji (a box's length limit cut it) is dropped by the converter without an
    // error: it must count as text the code page cannot hold.
    const QString emoji = QStringLiteral("😀");
    QVERIFY(!codepage::encode(QStringLiteral("亚") + emoji[0]));
    QVERIFY(!codepage::encode(emoji.mid(1) + u'a'));
    QVERIFY(!codepage::encode(emoji));
    QVERIFY(!codepage::encode(u"𠀀"));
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
    // Start-up applies only the split the walk ends with.
    const std::optional<settings::Split> last = settings::lastSplit(line);
    QCOMPARE(last.has_value(), !splits.isEmpty());
    if (last) {
        QCOMPARE(last->savePath, saves.last());
        QCOMPARE(last->gamePath, games.last());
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

void TestApp::settingsReadIsBounded()
{
    // A sparse 1 GiB lu.dat without a line end: only the bound is read.
    QTemporaryDir dir;
    const QString path = dir.filePath("lu.dat");
    QVERIFY(writeAll(path, QByteArray("a\xA1\xFE" "b")));
    QVERIFY(QFile::resize(path, qint64(1) << 30));
    const std::optional<QString> line = settings::readLine(dir.path());
    QVERIFY(line);
    QCOMPARE(codepage::encode(*line)->size(), settings::lineLimit);
    QVERIFY(line->startsWith(QStringLiteral("a〓b")));
    bool cut = false;
    QCOMPARE(textfile::readFirstLine(path, 100, &cut)->size(), 99);   // 100 bytes, 〓 takes two
    QVERIFY(cut);

    // 100 000 separators: one split decides.
    QByteArray separators;
    for (int i = 0; i < 100000; ++i)
        separators += "\xA1\xFE";
    QVERIFY(writeAll(path, separators + "\r\n"));
    const std::optional<QString> many = textfile::readFirstLine(path, textfile::defaultLineLimit, &cut);
    QVERIFY(many && !cut);
    QCOMPARE(settings::lastSplit(*many)->savePath, QString(99999, QChar(0x3013)));
    QCOMPARE(settings::lastSplit(*many)->gamePath, QString());
}

void TestApp::rewriteRefusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("viaLink");
    QTest::newRow("device") << "device" << false;
    QTest::newRow("link to device") << "device" << true;
    QTest::newRow("FIFO") << "fifo" << false;
    QTest::newRow("link to FIFO") << "fifo" << true;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("dangling link") << "nothing" << true;
}

void TestApp::rewriteRefusesWhatIsNoRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, viaLink);
    QTemporaryDir dir;
    const QString target = dir.filePath(viaLink ? "target" : "lu.dat");
    if (kind == "device" && !makeDeviceNode(target))
        QSKIP("cannot make a device node here (not root?)");
    if (kind == "fifo")
        QVERIFY(makeFifo(target));
    if (kind == "folder")
        QVERIFY(QDir().mkdir(target));
    if (viaLink)
        QVERIFY(QFile::link(target, dir.filePath("lu.dat")));
    const QFileInfo before(target);

    QCOMPARE(textfile::replaceWithLine(dir.filePath("lu.dat"), "a〓b"), textfile::WriteResult::NotRegular);
    QVERIFY(!textfile::readFirstLine(dir.filePath("lu.dat")));   // never opened: a FIFO would block
    const std::optional<Message> refused = settings::write(dir.path(), "a", "b");
    QVERIFY(refused);
    QCOMPARE(refused->title, QStringLiteral("错误"));
    // The node is still what it was, and the link still a link.
    const QFileInfo after(target);
    QCOMPARE(after.exists(), before.exists());
    QCOMPARE(after.isFile(), false);
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(QFileInfo(dir.filePath("lu.dat")).isSymLink(), viaLink);

    // A link to a regular file is followed: the file gets the line, the link stays.
    if (viaLink) {
        QVERIFY(QFile::remove(dir.filePath("lu.dat")));
        QVERIFY(writeAll(dir.filePath("real.dat"), "old\r\n"));
        QVERIFY(QFile::link(dir.filePath("real.dat"), dir.filePath("lu.dat")));
        QCOMPARE(textfile::replaceWithLine(dir.filePath("lu.dat"), "new"), textfile::WriteResult::Ok);
        QVERIFY(QFileInfo(dir.filePath("lu.dat")).isSymLink());
        QCOMPARE(readAll(dir.filePath("real.dat")), QByteArray("new\r\n"));
    }
}

void TestApp::rewriteOnFullDiskKeepsOldFile()
{
    FullDisk disk;
    if (!disk.isMounted())
        QSKIP("cannot mount a small tmpfs here (not root?)");
    const QString path = disk.filePath("lu.dat");
    QVERIFY(writeAll(path, "C:\\old\xA1\xFE" "D:\\game.exe\r\n"));
    disk.fill();
    const QString longPath = QString(16 * 1024, u'p');
    QCOMPARE(textfile::replaceWithLine(path, longPath + "〓x"), textfile::WriteResult::Failed);
    QCOMPARE(readAll(path), QByteArray("C:\\old\xA1\xFE" "D:\\game.exe\r\n"));
    const std::optional<Message> refused = settings::write(disk.filePath(QString()).chopped(1), longPath, "x");
    QVERIFY(refused);
    QVERIFY2(refused->text.contains("lu.dat"), qPrintable(refused->text));
    QCOMPARE(readAll(path), QByteArray("C:\\old\xA1\xFE" "D:\\game.exe\r\n"));
    QCOMPARE(QDir(disk.filePath(".")).entryList(QDir::Files | QDir::Hidden).size(), 2);   // no temporary file left
}

void TestApp::rewriteInPlaceWhenFolderRefusesNewFiles()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("app");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + "/lu.dat";
    QVERIFY(writeAll(path, "old\r\n"));
    if (!setImmutable(folder, true))
        QSKIP("cannot make a folder immutable here (chattr, root)");
    const auto undo = qScopeGuard([&] { setImmutable(folder, false); });
    QVERIFY(!QFile(folder + "/new").open(QIODevice::WriteOnly));   // the folder refuses new files
    QCOMPARE(textfile::replaceWithLine(path, "new〓line"), textfile::WriteResult::Ok);
    QCOMPARE(readAll(path), QByteArray("new\xA1\xFE" "line\r\n"));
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
    if (makeDeviceNode(dir.filePath("device")))
        QCOMPARE(writeInPlace(dir.filePath("device"), {{0, "a"}}), WriteStatus::NoAccess);

    const QString readOnly = dir.filePath("ro.bin");
    QVERIFY(writeAll(readOnly, "abc"));
    QFile::setPermissions(readOnly, QFile::ReadOwner);
    if (QFile(readOnly).open(QIODevice::ReadWrite))
        QSKIP("running with rights that write read-only files");
    QCOMPARE(writeInPlace(readOnly, {{0, "z"}}), WriteStatus::NoAccess);
    QCOMPARE(readAll(readOnly), QByteArray("abc"));
}

void TestApp::swappedBeforeOpen_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("viaLink");
    QTest::addColumn<QString>("operation");
    const QList<std::pair<const char *, bool>> nodes = {
        {"fifo", false}, {"device", false}, {"fifo", true}, {"device", true}};
    for (const char *operation : {"write in place", "replace whole file", "read first line", "keep a save backup"}) {
        for (const auto &[node, viaLink] : nodes)
            QTest::addRow("%s, %s%s", operation, viaLink ? "link to " : "", node) << node << viaLink << operation;
    }
}

// The path is checked and decided on, and between that decision and the open it becomes a
// FIFO, a device or a link to one (the hook in the open seam swaps it). The open file is
// what is checked: nothing is written into the node, the node stays what it is, and a FIFO
// with no writer never holds up a reader.
void TestApp::swappedBeforeOpen()
{
    QFETCH(QString, node);
    QFETCH(bool, viaLink);
    QFETCH(QString, operation);
    QTemporaryDir dir;
    const QString path = dir.filePath("save.bin");
    const QString nodePath = viaLink ? dir.filePath("node") : path;
    QVERIFY(writeAll(path, "regular file\r\n"));
    if (node == "device") {
        if (!makeDeviceNode(dir.filePath("probe")))
            QSKIP("cannot make a device node here (not root?)");
        QVERIFY(QFile::remove(dir.filePath("probe")));
    }

    int reader = -1;
    bool swapped = false;
    fileaccess::setBeforeOpenHook([&](const QString &fsPath) {
        if (swapped || fsPath != path)
            return;
        swapped = true;
        QFile::remove(path);
        if (node == "fifo") {
            makeFifo(nodePath);
            // A reader that would see anything written into the FIFO.
            reader = ::open(QFile::encodeName(nodePath).constData(), O_RDONLY | O_NONBLOCK);
        } else {
            makeDeviceNode(nodePath);
        }
        if (viaLink)
            QFile::link(nodePath, path);
    });
    const auto cleanup = qScopeGuard([&] {
        fileaccess::setBeforeOpenHook({});
        if (reader >= 0)
            ::close(reader);
    });

    auto done = std::async(std::launch::async, [&] {
        if (operation == "write in place")
            return writeInPlace(path, {{0, "written"}}) == WriteStatus::NoAccess;
        if (operation == "replace whole file")
            return textfile::replaceWithLine(path, "written") == textfile::WriteResult::NotRegular;
        if (operation == "keep a save backup") {
            SaveBackups backups(dir.filePath("app"));
            return !backups.beforeWrite(path) && backups.takeNewCopy().isEmpty()
                   && QDir(dir.filePath("app/backup")).isEmpty();
        }
        return !textfile::readFirstLine(path).has_value();
    });
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Free the open that hangs (a FIFO with no writer), then report it.
        const int unblock = ::open(QFile::encodeName(nodePath).constData(), O_RDWR | O_NONBLOCK);
        done.wait();
        if (unblock >= 0)
            ::close(unblock);
        QFAIL("the open waited on the FIFO");
    }
    QVERIFY(swapped);
    QVERIFY2(done.get(), "the node was not refused");

    // The node is still the node (not replaced by a regular file), and a link still a link.
    QCOMPARE(QFileInfo(path).isSymLink(), viaLink);
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(nodePath).constData(), &after), 0);
    QVERIFY(node == "fifo" ? S_ISFIFO(after.st_mode) : S_ISCHR(after.st_mode));
    if (reader >= 0) {
        char byte = 0;
        QCOMPARE(::read(reader, &byte, 1) > 0, false);
    }
}

// The exact path is opened as it is; only a missing one is looked up without regard to case.
void TestApp::caseLookupOnlyWhenMissing()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("Model"));
    QVERIFY(writeAll(dir.filePath("Model/ab.INI"), "other case"));
    const QString programPath = dir.path() + QStringLiteral("\\model\\ab.ini");
    QStringList opened;
    fileaccess::setBeforeOpenHook([&](const QString &fsPath) { opened.append(fsPath); });
    const auto cleanup = qScopeGuard([] { fileaccess::setBeforeOpenHook({}); });

    QCOMPARE(writeInPlace(programPath, {{0, "O"}}), WriteStatus::Ok);
    QCOMPARE(readAll(dir.filePath("Model/ab.INI")), QByteArray("Other case"));
    QCOMPARE(opened, QStringList({dir.filePath("model/ab.ini"), dir.filePath("Model/ab.INI")}));

    // Once the exact path exists, it is the one opened, at the first try.
    QVERIFY(QDir(dir.path()).mkpath("model"));
    QVERIFY(writeAll(dir.filePath("model/ab.ini"), "exact"));
    opened.clear();
    QCOMPARE(writeInPlace(programPath, {{0, "E"}}), WriteStatus::Ok);
    QCOMPARE(opened, QStringList({dir.filePath("model/ab.ini")}));
    QCOMPARE(readAll(dir.filePath("model/ab.ini")), QByteArray("Exact"));
    QCOMPARE(readAll(dir.filePath("Model/ab.INI")), QByteArray("Other case"));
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

void TestApp::backupMatchesNamesLiterally()
{
    // "x*.sav" is a file name, not a pattern: the copies of "xy.sav" are not its copies.
    QTemporaryDir appDir, game;
    const QString save = game.filePath("x*.sav");
    QVERIFY(writeAll(save, "star"));
    const QDir backupDir(appDir.filePath("backup"));
    QVERIFY(backupDir.mkpath("."));
    for (int day = 1; day <= SaveBackups::keptPerName; ++day)
        QVERIFY(writeAll(backupDir.filePath(QStringLiteral("xy.sav.200001%1-000000").arg(day, 2, 10, QChar('0'))), "xy"));

    SaveBackups backups(appDir.path());
    QCOMPARE(backups.beforeWrite(save), std::nullopt);
    const QString copy = backups.takeNewCopy();
    QVERIFY(QFileInfo(copy).fileName().startsWith("x*.sav."));
    QCOMPARE(readAll(copy), QByteArray("star"));
    QCOMPARE(backupDir.entryList({"xy.sav.*"}, QDir::Files).size(), SaveBackups::keptPerName);
    QVERIFY(backups.takeNewCopy().isEmpty());   // taken once
}

void TestApp::backupSkipsUnwritableSave()
{
    // A save the write cannot change gets no copy; the write itself reports the failure.
    QTemporaryDir appDir, game;
    const QString save = game.filePath("save.dat");
    QVERIFY(writeAll(save, "data"));
    if (!setImmutable(save, true))
        QSKIP("cannot make a file immutable here (chattr, root)");
    const auto undo = qScopeGuard([&] { setImmutable(save, false); });
    SaveBackups backups(appDir.path());
    QCOMPARE(backups.beforeWrite(save), std::nullopt);
    QVERIFY(backups.takeNewCopy().isEmpty());
    QVERIFY(QDir(appDir.filePath("backup")).entryList(QDir::Files).isEmpty());
}

QTEST_APPLESS_MAIN(TestApp)
#include "tst_app.moc"
