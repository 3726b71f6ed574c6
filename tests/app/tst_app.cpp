#include "testfiles.h"
#include "codepage.h"
#include "fakeprefix.h"
#include "fakegame.h"
#include "gamepath.h"
#include "fileaccess.h"
#include "hextext.h"
#include "inplacewriter.h"
#include "paths.h"
#include "programfolder.h"
#include "savebackup.h"
#include "settings.h"
#include "sidefiles.h"
#include "textfile.h"
#include "faultfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <future>
#include <unistd.h>

namespace {

// The names in a folder, every byte as the file system holds it (QDir skips a name it cannot decode).
QList<QByteArray> rawEntries(const QByteArray &path)
{
    QList<QByteArray> names;
    if (DIR *dir = ::opendir(path.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A folder name as the file system holds it: any bytes, made and listed without Qt, which can
// neither name nor remove a folder whose name is not valid in the locale's encoding.
struct RawFolder {
    QByteArray path;
    explicit RawFolder(QByteArray p) : path(std::move(p)) { ::mkdir(path.constData(), 0755); }
    ~RawFolder()
    {
        for (const QByteArray &name : entries())
            ::unlink((path + '/' + name).constData());
        ::rmdir(path.constData());
    }
    RawFolder(const RawFolder &) = delete;
    RawFolder &operator=(const RawFolder &) = delete;

    QList<QByteArray> entries() const { return rawEntries(path); }
    bool write(const QByteArray &name, const QByteArray &bytes, mode_t mode = 0644) const
    {
        const int fd = ::open((path + '/' + name).constData(), O_WRONLY | O_CREAT | O_TRUNC, mode);
        const bool ok = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
        return fd >= 0 && ::close(fd) == 0 && ok;
    }
    QByteArray read(const QByteArray &name) const
    {
        QByteArray bytes;
        const int fd = ::open((path + '/' + name).constData(), O_RDONLY);
        char buffer[4096];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, n);
        if (fd >= 0)
            ::close(fd);
        return bytes;
    }
};

// 修改器 as a Chinese archive unzipped on a UTF-8 system names it: its GBK bytes.
const QByteArray gbkEditorName = QByteArrayLiteral("\xD0\xDE\xB8\xC4\xC6\xF7");

// Start-up as first designed: both boxes filled at every separator of the line, from the first
// character to the last. lastSplit must leave the boxes as this walk does.
QList<settings::Split> walkSplits(const QString &line)
{
    QList<settings::Split> splits;
    for (qsizetype i = line.indexOf(settings::separator); i >= 0; i = line.indexOf(settings::separator, i + 1))
        splits.append({line.left(i), line.mid(i + 1)});
    return splits;
}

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
    void settingsKeepOnlyPathsThatComeBack_data();
    void settingsKeepOnlyPathsThatComeBack();
    void settingsReadIsBounded();
    void leftoversGoByTheirExactName_data();
    void leftoversGoByTheirExactName();
    void rewriteRefusesWhatIsNoRegularFile_data();
    void rewriteRefusesWhatIsNoRegularFile();
    void rewriteOnFullDiskKeepsOldFile();
    void rewriteInPlaceWhenFolderRefusesNewFiles();

    void gameDir_data();
    void gameDir();
    void appDirOf_data();
    void appDirOf();
    void appDirOpensTheProgramsOwnFolder_data();
    void appDirOpensTheProgramsOwnFolder();
    void stateFolderWhereProgramFolderIsReadOnly_data();
    void stateFolderWhereProgramFolderIsReadOnly();
    void gamePathProblem_data();
    void gamePathProblem();
    void fsPathFindsOtherCase();
    void fsPathThroughWineDrives_data();
    void fsPathThroughWineDrives();
    void driveLetterIsNoFolderHere();
    void driveLetterStaysOnItsDrive_data();
    void driveLetterStaysOnItsDrive();
    void winePrefixesHandedOver();

    void inPlaceWriter();
    void inPlaceWriterRefuses();
    void shortenInPlace_data();
    void shortenInPlace();
    void replaceWithBytes();
    void swappedBeforeOpen_data();
    void swappedBeforeOpen();
    void caseLookupOnlyWhenMissing();
    void windowsDeviceNames_data();
    void windowsDeviceNames();
    void gameFileWriteFollowsNoLink_data();
    void gameFileWriteFollowsNoLink();

    void backupKeepsOldBytesOncePerRun();
    void backupKeepsSaveTime_data();
    void backupKeepsSaveTime();
    void backupKeepsNewestCopies();
    void backupKeepsHoles();
    void backupPrunesOldestByTimeInName_data();
    void backupPrunesOldestByTimeInName();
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
    const QList<settings::Split> splits = walkSplits(line);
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
    // A NUL ends the line: a path that holds one would open a file other than the one it names.
    QTest::newRow("NUL in the save path") << QByteArray("C:\\s.dat\0.bak\xA1\xFE" "g.exe\r\n", 22) << true << "C:\\s.dat";
    QTest::newRow("NUL in the game path") << QByteArray("s\xA1\xFE" "g.exe\0x\r\n", 12) << true << "s〓g.exe";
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
    const std::optional<QString> line = textfile::readFirstLine(path, settings::lineLimit);
    QVERIFY(line);
    QCOMPARE(codepage::encode(*line)->size(), settings::lineLimit);
    QVERIFY(line->startsWith(QStringLiteral("a〓b")));
    // The holes read as NULs, where the settings line ends.
    QCOMPARE(settings::readLine(dir.path()), QStringLiteral("a〓b"));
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

void TestApp::settingsKeepOnlyPathsThatComeBack_data()
{
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("game");
    QTest::addColumn<QString>("refusal");   // a part of the message; empty: written
    QTest::newRow("〓 in the game path") << "D:\\s.dat" << "D:\\a〓b\\VarnowCustomOfficer.exe" << "游戏执行文件的路径中有“〓”";
    QTest::newRow("line break in the save path") << "D:\\a\nb.dat" << "g" << "存档文件的路径中有换行";
    QTest::newRow("CR in the game path") << "s" << "D:\\a\rb.exe" << "游戏执行文件的路径中有换行";
    QTest::newRow("CR LF at the end") << "s\r\n" << "g" << "存档文件的路径中有换行";
    // The last separator of the line decides, so one in the save path comes back as it was.
    QTest::newRow("〓 in the save path") << "D:\\a〓b\\s.dat" << "D:\\g.exe" << "";
    QTest::newRow("〓 in the save path, no game path") << "a〓b" << "" << "";
}

void TestApp::settingsKeepOnlyPathsThatComeBack()
{
    QFETCH(QString, save);
    QFETCH(QString, game);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QByteArray old("old\xA1\xFE" "line\r\n");
    QVERIFY(writeAll(dir.filePath("lu.dat"), old));
    const std::optional<Message> result = settings::write(dir.path(), save, game);
    if (!refusal.isEmpty()) {
        QVERIFY(result);
        QCOMPARE(result->title, QStringLiteral("错误"));
        QVERIFY2(result->text.contains(refusal) && result->text.contains("lu.dat"), qPrintable(result->text));
        QCOMPARE(readAll(dir.filePath("lu.dat")), old);
        return;
    }
    QCOMPARE(result, std::nullopt);
    // The next start-up reads both paths back as they were.
    const std::optional<settings::Split> back = settings::lastSplit(*settings::readLine(dir.path()));
    QVERIFY(back);
    QCOMPARE(back->savePath, save);
    QCOMPARE(back->gamePath, game);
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

void TestApp::appDirOf_data()
{
    QTest::addColumn<QByteArray>("executable");   // the real path, as the file system gives it
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("appDir");
    QTest::newRow("plain") << QByteArray("/opt/editor/varnow-editor") << true << "/opt/editor";
    QTest::newRow("UTF-8 修改器") << QStringLiteral("/opt/修改器/varnow-editor").toUtf8() << true << "/opt/修改器";
    QTest::newRow("blanks and % & ^ !") << QByteArray("/a b/%x&^!/ed") << true << "/a b/%x&^!";
    QTest::newRow("at the root") << QByteArray("/varnow-editor") << true << "/";
    QTest::newRow("replaced while running") << QByteArray("/opt/editor/varnow-editor (deleted)") << true << "/opt/editor";
    QTest::newRow("GBK 修改器") << "/opt/" + gbkEditorName + "/varnow-editor" << false << "";
    QTest::newRow("GBK file name only") << "/opt/editor/" + gbkEditorName << true << "/opt/editor";
    QTest::newRow("backslash in the folder's name") << QByteArray("/opt/x\\y/varnow-editor") << false << "";
    QTest::newRow("backslash higher up") << QByteArray("/opt/a\\b/editor/varnow-editor") << false << "";
    QTest::newRow("backslash in the file name only") << QByteArray("/opt/editor/varnow\\editor") << true << "/opt/editor";
    QTest::newRow("half a UTF-8 character") << QByteArray("/opt/\xE4\xBF/ed") << false << "";
    QTest::newRow("relative") << QByteArray("bin/varnow-editor") << false << "";
    QTest::newRow("bare name") << QByteArray("varnow-editor") << false << "";
    QTest::newRow("empty") << QByteArray() << false << "";
}

void TestApp::appDirOf()
{
    QFETCH(QByteArray, executable);
    QFETCH(bool, named);
    QFETCH(QString, appDir);
    const std::optional<QString> found = programfolder::appDirOf(executable);
    QVERIFY2(found.has_value() == named, qPrintable(found.value_or(QStringLiteral("<none>"))));
    if (named)
        QCOMPARE(*found, appDir);
}

void TestApp::appDirOpensTheProgramsOwnFolder_data()
{
    QTest::addColumn<QByteArray>("folderName");
    QTest::addColumn<QString>("refusal");      // a part of the sentence when it may not start
    QTest::addColumn<QByteArray>("elsewhere");  // a folder its name could be taken for
    QTest::newRow("plain") << QByteArray("editor") << "" << QByteArray();
    QTest::newRow("UTF-8 修改器") << QStringLiteral("修改器").toUtf8() << "" << QByteArray();
    QTest::newRow("blanks and % & ^ !") << QByteArray("a b %x&^!") << "" << QByteArray();
    QTest::newRow("GBK 修改器") << gbkEditorName << "文字编码" << QByteArray();
    QTest::newRow("backslash") << QByteArray("x\\y") << "反斜杠“\\”" << QByteArray("x/y");
    QTest::newRow("trailing backslash") << QByteArray("editor\\") << "反斜杠“\\”" << QByteArray("editor");
}

// A copy of a small program that finds its folder as the editor does, started from a folder
// with an odd name: it writes lu.dat into exactly that folder, or refuses to start and writes
// nothing anywhere.
void TestApp::appDirOpensTheProgramsOwnFolder()
{
    QFETCH(QByteArray, folderName);
    QFETCH(QString, refusal);
    QFETCH(QByteArray, elsewhere);
    QTemporaryDir root;
    const RawFolder folder(QFile::encodeName(root.path()) + '/' + folderName);
    QVERIFY(folder.write("probe", readAll(QStringLiteral(PROGRAMFOLDER_PROBE)), 0755));
    // Qt cannot name the GBK folder to start a program in it: a link with a plain name can.
    const QString link = root.filePath(QStringLiteral("start-probe"));
    QCOMPARE(::symlink((folder.path + "/probe").constData(), QFile::encodeName(link).constData()), 0);
    if (!elsewhere.isEmpty())
        QVERIFY(QDir(root.path()).mkpath(QFile::decodeName(elsewhere)));

    QProcess probe;
    probe.setWorkingDirectory(root.path());   // a relative AppDir would land here
    probe.start(link, {});
    QVERIFY(probe.waitForFinished(30000));
    const QString output = QString::fromUtf8(probe.readAllStandardOutput());
    if (refusal.isEmpty()) {
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(output, QFile::decodeName(folder.path));
        QCOMPARE(folder.entries(), (QList<QByteArray>{"lu.dat", "probe"}));
        QCOMPARE(folder.read("lu.dat"), QByteArray("probe\xA1\xFErun\r\n"));
    } else {
        QVERIFY2(probe.exitCode() == 2, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("文件夹")) && output.contains(refusal), qPrintable(output));
        // The folder as the system names it, every character of its name kept.
        QVERIFY2(output.contains(QDir::toNativeSeparators(QFile::decodeName(folder.path))), qPrintable(output));
        QCOMPARE(folder.entries(), QList<QByteArray>{"probe"});
    }
    // Nothing beside the folder: no lu.dat or backup under a wrong or relative AppDir.
    QList<QByteArray> expected{folderName, "start-probe"};
    if (!elsewhere.isEmpty()) {
        expected.append(elsewhere.split('/').first());
        QCOMPARE(rawEntries(QFile::encodeName(root.path()) + '/' + elsewhere), QList<QByteArray>());
    }
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    QCOMPARE(rawEntries(QFile::encodeName(root.path())), expected);
}

// The files of a folder as "path=content" lines, sorted; folders end in "/".
static QStringList folderContents(const QString &root)
{
    QStringList lines;
    QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QString name = QDir(root).relativeFilePath(path);
        lines << (QFileInfo(path).isDir() ? name + u'/' : name + u'=' + QString::fromUtf8(readAll(path)));
    }
    lines.sort();
    return lines;
}

void TestApp::stateFolderWhereProgramFolderIsReadOnly_data()
{
    QTest::addColumn<bool>("programWritable");
    QTest::addColumn<QStringList>("dataBefore");    // the player's data folder before the start ("-": cannot be made)
    QTest::addColumn<QString>("chosen");            // "program", "data", or a part of the refusal
    QTest::addColumn<QStringList>("dataAfter");
    const QStringList delivered = {"1/", "1/a.bat=copy", "2/", "3/", "3/a.bmp=BM game", "3/x/", "3/x/b.jpg=jpg",
                                   "mingzi.txt=table"};
    QTest::newRow("writable program folder") << true << QStringList() << "program" << QStringList();
    QTest::newRow("first start") << false << QStringList() << "data" << delivered;
    QTest::newRow("player's files kept")
        << false << QStringList{"mingzi.txt=player's table", "lu.dat=paths", "3/a.bmp=BM player", "backup/s.dat=save"}
        << "data"
        << QStringList{"1/", "1/a.bat=copy", "2/", "3/", "3/a.bmp=BM player", "3/x/", "3/x/b.jpg=jpg", "backup/",
                       "backup/s.dat=save", "lu.dat=paths", "mingzi.txt=player's table"};
    QTest::newRow("data folder cannot be made") << false << QStringList{"-"} << "建立文件夹失败" << QStringList();
    QTest::newRow("a delivered file cannot be written")
        << false << QStringList{"3/x=a file where a folder goes"} << "复制文件失败"
        << QStringList{"1/", "1/a.bat=copy", "2/", "3/", "3/a.bmp=BM game", "3/x=a file where a folder goes",
                       "mingzi.txt=table"};
}

// An installed program sits in a folder the player cannot write (made immutable here): its
// files go to the player's data folder, which gets the delivered files once and keeps the
// player's own.
void TestApp::stateFolderWhereProgramFolderIsReadOnly()
{
    QFETCH(bool, programWritable);
    QFETCH(QStringList, dataBefore);
    QFETCH(QString, chosen);
    QFETCH(QStringList, dataAfter);
    QTemporaryDir root;
    const QString program = root.filePath("program");
    const QString home = root.filePath("home");
    const QString data = home + "/varnow-editor";
    for (const auto &[name, content] : {std::pair{"mingzi.txt", "table"}, {"1/a.bat", "copy"}, {"3/a.bmp", "BM game"},
                                        {"3/x/b.jpg", "jpg"}}) {
        QVERIFY(QDir().mkpath(QFileInfo(program + '/' + name).path()));
        QVERIFY(writeAll(program + '/' + name, content));
    }
    QVERIFY(QDir().mkpath(program + "/2"));
    QVERIFY(QDir().mkpath(home));
    for (const QString &line : dataBefore) {
        if (line == "-")
            continue;
        const QString path = data + '/' + line.section('=', 0, 0);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(writeAll(path, line.section('=', 1).toUtf8()));
    }
    const QStringList programBefore = folderContents(program);
    if (!programWritable && !setImmutable(program, true))
        QSKIP("cannot make a folder immutable here (chattr, root)");
    const auto undoProgram = qScopeGuard([&] { setImmutable(program, false); });
    const bool dataRefused = dataBefore == QStringList{"-"};
    if (dataRefused && !setImmutable(home, true))
        QSKIP("cannot make a folder immutable here (chattr, root)");
    const auto undoHome = qScopeGuard([&] { setImmutable(home, false); });

    const programfolder::Found found = programfolder::stateFolder(program, data);
    if (chosen == "program" || chosen == "data") {
        QVERIFY2(!found.problem, qPrintable(found.problem ? found.problem->text : QString()));
        QCOMPARE(found.appDir, chosen == "program" ? program : data);
    } else {
        QVERIFY(found.problem);
        QVERIFY2(found.problem->text.contains(chosen) && found.problem->text.contains(data), qPrintable(found.problem->text));
    }
    QCOMPARE(folderContents(data), dataAfter);
    QCOMPARE(folderContents(program), programBefore);   // no probe or other file left behind
}

void TestApp::gamePathProblem_data()
{
    QTest::addColumn<QString>("path");       // "<game>" stands for the fake game's folder
    QTest::addColumn<QString>("problem");    // a part of the sentence; empty: fine
    const QString exe = FakeGame::executableName;
    QTest::newRow("the game's executable") << "<game>/" + exe << "";
    QTest::newRow("backslashes") << "<game>\\" + exe << "";
    QTest::newRow("another 23-character name") << "<game>/VarnowCustomOfficer.EXE" << "";
    QTest::newRow("empty") << "" << "请先填写游戏执行文件的路径！";
    QTest::newRow("other name") << "<game>/game.exe" << "不是游戏的执行文件";
    QTest::newRow("the name from another folder") << "C:\\Program Files (x86)\\Varnow\\game.exe" << "不是游戏的执行文件";
    QTest::newRow("the game folder itself") << "<game>" << "文件夹";
    QTest::newRow("the game folder with a separator") << "<game>/" << "文件夹";
    // Shown with the system's separator, as every path of a message.
    const QString layout = QDir::toNativeSeparators(QStringLiteral("media/data/model"));
    QTest::newRow("right name, wrong folder") << "<game>/media/" + exe << layout;
    QTest::newRow("right name, no folder") << "/none/" + exe << layout;
    QTest::newRow("on a drive no Wine prefix has") << "D:\\none\\" + exe << "找不到 Wine 的 D: 盘";
    QTest::newRow("above a drive's root") << "c:\\..\\..\\<game>/" + exe << "找不到 Wine 的 C: 盘";
    QTest::newRow("name without a folder") << exe << "没有它所在的文件夹";
}

// The operations that need the game folder say what is wrong in one sentence, never with a
// fragment of a path such as "Program Files (x86media".
void TestApp::gamePathProblem()
{
    QFETCH(QString, path);
    QFETCH(QString, problem);
    QTemporaryDir root;
    // The game's folders in other case than the program forms them.
    const FakeGame game(root.filePath(QStringLiteral("游戏 (x86)")), FakeGame::Options{true, false});
    QVERIFY2(game.isValid(), qPrintable(game.errorString()));
    path.replace(QStringLiteral("<game>"), game.root());

    const std::optional<Message> found = gamepath::problem(path, paths::WinePrefixes());
    QVERIFY2(found.has_value() == !problem.isEmpty(), qPrintable(found ? found->text : QStringLiteral("<fine>")));
    if (!found)
        return;
    QCOMPARE(found->title, QStringLiteral("错误"));
    QVERIFY2(found->text.contains(problem), qPrintable(found->text));
    for (const QString &fragment : {QStringLiteral("x86"), root.path(), QStringLiteral("Program Files")})
        QVERIFY2(!found->text.contains(fragment), qPrintable(found->text));
    QCOMPARE(found->text.count(u'。') + found->text.count(u'！'), 1);   // one sentence
}

void TestApp::fsPathFindsOtherCase()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("Media/Data/Model"));
    QVERIFY(writeAll(dir.filePath("Media/Data/Model/ab.INI"), "x"));
    const QString programPath = dir.path() + QStringLiteral("\\media\\data\\model\\ab.ini");
    QCOMPARE(paths::fsPath(programPath, paths::WinePrefixes()), dir.filePath("Media/Data/Model/ab.INI"));
    // A missing component stays as written, so opening it fails as it should.
    QCOMPARE(paths::fsPath(dir.path() + QStringLiteral("\\media\\none\\x"), paths::WinePrefixes()), dir.filePath("Media/none/x"));
    QCOMPARE(paths::fsPath(dir.path() + QStringLiteral("\\media\\data\\"), paths::WinePrefixes()), dir.filePath("Media/Data/"));
}

void TestApp::fsPathThroughWineDrives_data()
{
    // <first> and <second> are the two prefixes' drive_c, <root> the folder that holds them.
    QTest::addColumn<QString>("programPath");
    QTest::addColumn<QString>("expected");
    QTest::newRow("C: of the first prefix") << "C:\\users\\player\\Documents\\save.dat"
                                            << "<first>/users/player/Documents/save.dat";
    QTest::newRow("any case, forward slashes") << "c:/USERS/Player/documents/SAVE.DAT"
                                               << "<first>/users/player/Documents/save.dat";
    QTest::newRow("only in the second prefix") << "C:\\Games\\Varnow\\game.exe" << "<second>/Games/Varnow/game.exe";
    QTest::newRow("in none: the first that has C:") << "C:\\nowhere\\new.dat" << "<first>/nowhere/new.dat";
    QTest::newRow("drive root") << "C:" << "<first>";
    QTest::newRow("drive only the second has") << "d:\\x.dat" << "<root>/disk/x.dat";
    QTest::newRow("Z: is the file system") << "Z:<root>\\disk\\x.dat" << "<root>/disk/x.dat";
    QTest::newRow("a drive no prefix has") << "Q:\\x.dat" << "";
    QTest::newRow("relative to a drive's folder, its root") << "C:x.dat" << "<first>/x.dat";
}

void TestApp::fsPathThroughWineDrives()
{
#ifdef Q_OS_WIN
    QSKIP("drive letters are the platform's own");
#endif
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    const FakeWinePrefix first(root + QStringLiteral("/first"));
    const FakeWinePrefix second(root + QStringLiteral("/second"));
    QVERIFY(first.isValid() && second.isValid());
    QVERIFY(second.addDrive(u'd', root + QStringLiteral("/disk")));
    QVERIFY(QDir(root).mkpath("first/drive_c/users/player/Documents"));
    QVERIFY(QDir(root).mkpath("second/drive_c/Games/Varnow"));
    QVERIFY(QDir(root).mkpath("disk"));
    QVERIFY(writeAll(root + QStringLiteral("/first/drive_c/users/player/Documents/save.dat"), "s"));
    QVERIFY(writeAll(root + QStringLiteral("/second/drive_c/Games/Varnow/game.exe"), "MZ"));
    QVERIFY(writeAll(root + QStringLiteral("/disk/x.dat"), "x"));

    QFETCH(QString, programPath);
    QFETCH(QString, expected);
    programPath.replace(QStringLiteral("<root>"), QString(root).replace(u'/', u'\\'));
    expected.replace(QStringLiteral("<first>"), first.driveC())
        .replace(QStringLiteral("<second>"), second.driveC())
        .replace(QStringLiteral("<root>"), root);

    // Without prefixes a drive letter leads nowhere.
    QCOMPARE(paths::fsPath(QStringLiteral("C:\\users\\save.dat"), paths::WinePrefixes()), QString());

    QCOMPARE(paths::fsPath(programPath, paths::WinePrefixes{{first.root(), second.root()}}), expected);
}

// A folder named "C:" in the current folder never stands in for the drive of a Wine prefix,
// neither for a file opened nor for a folder the script runner reads or writes into.
void TestApp::driveLetterIsNoFolderHere()
{
#ifdef Q_OS_WIN
    QSKIP("drive letters are the platform's own");
#endif
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    const FakeWinePrefix prefix(root + QStringLiteral("/prefix"));
    QVERIFY(prefix.isValid());
    QVERIFY(QDir(root).mkpath("prefix/drive_c/users") && QDir(root).mkpath("here/C:/users"));
    QVERIFY(writeAll(prefix.driveC() + QStringLiteral("/users/save.dat"), "prefix"));
    QVERIFY(writeAll(root + QStringLiteral("/here/C:/users/save.dat"), "here"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root + QStringLiteral("/here")));
    const auto restore = qScopeGuard([&before] { QDir::setCurrent(before); });
    const paths::WinePrefixes prefixes{{prefix.root()}};

    QCOMPARE(paths::plainPath(QStringLiteral("C:\\users"), prefixes), prefix.driveC() + QStringLiteral("/users"));
    QCOMPARE(writeInPlace(QStringLiteral("C:\\users\\save.dat"), {{0, "P"}}, prefixes), WriteStatus::Ok);
    QCOMPARE(readAll(prefix.driveC() + QStringLiteral("/users/save.dat")), QByteArray("Prefix"));
    QCOMPARE(readAll(root + QStringLiteral("/here/C:/users/save.dat")), QByteArray("here"));
    // A file only the folder here holds is missing on the drive.
    QVERIFY(QFile::remove(prefix.driveC() + QStringLiteral("/users/save.dat")));
    QCOMPARE(fileaccess::openRegular(QStringLiteral("C:\\users\\save.dat"), fileaccess::Access::Read, prefixes).status(),
             fileaccess::OpenStatus::Missing);
}

void TestApp::driveLetterStaysOnItsDrive_data()
{
    // <c> is the prefix's drive_c, <z> the folder its z: stands for.
    QTest::addColumn<QString>("programPath");
    QTest::addColumn<QString>("onDrive");
    QTest::newRow("above C:'s root") << "C:\\..\\..\\x" << "<c>/x";
    QTest::newRow("down and further up") << "C:\\a\\..\\..\\b" << "<c>/b";
    QTest::newRow("dot") << "c:/./x" << "<c>/x";
    QTest::newRow("above Z:'s root") << "Z:\\..\\etc" << "<z>/etc";
    QTest::newRow("to the folder that holds the prefix") << "C:\\..\\..\\..\\x" << "<c>/x";
    QTest::newRow("up inside the drive") << "C:\\a\\.\\b\\..\\x" << "<c>/a/x";
    QTest::newRow("relative to the drive's folder") << "C:..\\x" << "<c>/x";
}

// A drive letter leads into its drive and nowhere else: ".." stops at the drive's root, as on
// Windows, and with no prefix that has the drive the path opens and creates nothing, least of
// all a folder "C:" here. Every file that is written lands where the table says; nothing else
// in the folder changes.
void TestApp::driveLetterStaysOnItsDrive()
{
#ifdef Q_OS_WIN
    QSKIP("drive letters are the platform's own");
#endif
    QFETCH(QString, programPath);
    QFETCH(QString, onDrive);
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    const FakeWinePrefix prefix(root + QStringLiteral("/wine/prefix"));
    QVERIFY(prefix.isValid());
    // z: stands for a folder of the test, not for the whole file system.
    QVERIFY(QDir(root).mkpath("z") && QDir(root).mkpath("a") && QDir(root).mkpath("wine/prefix/drive_c/a"));
    QVERIFY(QFile::remove(prefix.root() + QStringLiteral("/dosdevices/z:")) && prefix.addDrive(u'z', root + QStringLiteral("/z")));
    const QString here = root + QStringLiteral("/here");
    QVERIFY(QDir(root).mkpath("here"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(here));
    const auto restore = qScopeGuard([&before] { QDir::setCurrent(before); });
    const auto tree = [&root] {
        QStringList entries;
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries.append(it.next());
        entries.sort();
        return entries;
    };
    const QStringList untouched = tree();

    const paths::WinePrefixes prefixes{{prefix.root()}};
    onDrive.replace(QStringLiteral("<c>"), prefix.driveC()).replace(QStringLiteral("<z>"), root + QStringLiteral("/z"));
    QCOMPARE(paths::fsPath(programPath, prefixes), onDrive);
    QCOMPARE(paths::missingWineDrive(programPath, prefixes), std::nullopt);
    QCOMPARE(textfile::replaceWithBytes(programPath, "new", prefixes), textfile::WriteResult::Ok);
    QCOMPARE(readAll(onDrive), QByteArray("new"));
    QStringList written = untouched;
    written.append(onDrive);
    written.sort();
    QCOMPARE(tree(), written);

    // The same path with no prefixes.
    QCOMPARE(paths::fsPath(programPath, paths::WinePrefixes()), QString());
    QVERIFY(paths::missingWineDrive(programPath, paths::WinePrefixes()).has_value());
    QCOMPARE(textfile::replaceWithBytes(programPath, "newer"), textfile::WriteResult::Failed);
    QCOMPARE(tree(), written);
    QCOMPARE(readAll(onDrive), QByteArray("new"));
}

void TestApp::winePrefixesHandedOver()
{
    const paths::WinePrefixes prefixes{{QStringLiteral("/home/p/.wine"), QStringLiteral("/games/a b:c")}};
    QProcessEnvironment environment;
    paths::handWinePrefixesTo(environment, prefixes);
    QCOMPARE(paths::handedWinePrefixes(environment), prefixes);
    QCOMPARE(paths::handedWinePrefixes(QProcessEnvironment()), paths::WinePrefixes());
}

void TestApp::inPlaceWriter()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.bin");
    QVERIFY(writeAll(path, QByteArray(16, 'x')));
    QCOMPARE(writeInPlace(path, {{2, "ab"}, {15, "Z"}}, paths::WinePrefixes()), WriteStatus::Ok);
    QCOMPARE(readAll(path), QByteArray("xxabxxxxxxxxxxxZ"));
    // A run past the end lengthens the file; the gap reads as zeros.
    QCOMPARE(writeInPlace(path, {{20, "E"}}, paths::WinePrefixes()), WriteStatus::Ok);
    QCOMPARE(readAll(path), QByteArray("xxabxxxxxxxxxxxZ") + QByteArray(4, '\0') + "E");
}

void TestApp::inPlaceWriterRefuses()
{
    QTemporaryDir dir;
    QCOMPARE(writeInPlace(dir.filePath("missing.bin"), {{0, "a"}}, paths::WinePrefixes()), WriteStatus::Missing);
    QVERIFY(!QFile::exists(dir.filePath("missing.bin")));
    QCOMPARE(writeInPlace(dir.filePath("nofolder/x.bin"), {{0, "a"}}, paths::WinePrefixes()), WriteStatus::Missing);
    QCOMPARE(writeInPlace(QString(), {{0, "a"}}, paths::WinePrefixes()), WriteStatus::Missing);
    QCOMPARE(writeInPlace(dir.path(), {{0, "a"}}, paths::WinePrefixes()), WriteStatus::NoAccess);
    if (makeDeviceNode(dir.filePath("device")))
        QCOMPARE(writeInPlace(dir.filePath("device"), {{0, "a"}}, paths::WinePrefixes()), WriteStatus::NoAccess);

    const QString readOnly = dir.filePath("ro.bin");
    QVERIFY(writeAll(readOnly, "abc"));
    QFile::setPermissions(readOnly, QFile::ReadOwner);
    if (QFile(readOnly).open(QIODevice::ReadWrite))
        QSKIP("running with rights that write read-only files");
    QCOMPARE(writeInPlace(readOnly, {{0, "z"}}, paths::WinePrefixes()), WriteStatus::NoAccess);
    QCOMPARE(readAll(readOnly), QByteArray("abc"));
}

void TestApp::shortenInPlace_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<WriteStatus>("status");
    QTest::addColumn<QByteArray>("after");   // the regular file's bytes afterwards
    QTest::newRow("longer file is cut") << "file" << WriteStatus::Ok << QByteArray("0123");
    QTest::newRow("link to a file is followed") << "link to file" << WriteStatus::Ok << QByteArray("0123");
    QTest::newRow("shorter file is never lengthened") << "short file" << WriteStatus::Ok << QByteArray("01");
    QTest::newRow("missing") << "missing" << WriteStatus::Missing << QByteArray();
    QTest::newRow("folder") << "folder" << WriteStatus::NoAccess << QByteArray();
    QTest::newRow("FIFO") << "fifo" << WriteStatus::NoAccess << QByteArray();
    QTest::newRow("device") << "device" << WriteStatus::NoAccess << QByteArray();
    QTest::newRow("link to device") << "link to device" << WriteStatus::NoAccess << QByteArray();
    QTest::newRow("immutable") << "immutable" << WriteStatus::NoAccess << QByteArray("0123456789");
}

// Cutting a file back to 4 bytes: only a regular file is cut, and nothing ever grows.
void TestApp::shortenInPlace()
{
    QFETCH(QString, kind);
    QFETCH(WriteStatus, status);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath("archive.pd2");
    const QString file = dir.filePath(kind.startsWith("link") ? "target" : "archive.pd2");
    if (kind == "file" || kind == "link to file" || kind == "immutable")
        QVERIFY(writeAll(file, "0123456789"));
    if (kind == "short file")
        QVERIFY(writeAll(file, "01"));
    if (kind == "folder")
        QVERIFY(QDir().mkdir(file));
    if (kind == "fifo")
        QVERIFY(makeFifo(file));
    if ((kind == "device" || kind == "link to device") && !makeDeviceNode(file))
        QSKIP("cannot make a device node here (not root?)");
    if (kind.startsWith("link"))
        QVERIFY(QFile::link(file, path));
    if (kind == "immutable" && !setImmutable(file, true))
        QSKIP("cannot make a file immutable here (chattr, root)");
    const auto undo = qScopeGuard([&] {
        if (kind == "immutable")
            setImmutable(file, false);
    });

    QCOMPARE(::shortenInPlace(path, 4, paths::WinePrefixes()), status);
    if (QFileInfo(file).isFile())
        QCOMPARE(readAll(file), after);
    QCOMPARE(QFileInfo(path).isSymLink(), kind.startsWith("link"));
    QCOMPARE(QFileInfo::exists(file), kind != "missing");
}

// The whole-file writer takes any bytes: zeros, bytes no code page decodes, nothing at all.
void TestApp::replaceWithBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.undo");
    const QByteArray bytes = QByteArray("\0\xFF\x80\r\n", 5) + QByteArray(70000, '\xA1');
    QCOMPARE(textfile::replaceWithBytes(path, bytes), textfile::WriteResult::Ok);
    QCOMPARE(readAll(path), bytes);
    QCOMPARE(textfile::replaceWithBytes(path, QByteArray()), textfile::WriteResult::Ok);
    QCOMPARE(QFileInfo(path).size(), 0);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.undo"});
    if (makeDeviceNode(dir.filePath("device"))) {
        QVERIFY(QFile::link(dir.filePath("device"), dir.filePath("b.undo")));
        QCOMPARE(textfile::replaceWithBytes(dir.filePath("b.undo"), bytes), textfile::WriteResult::NotRegular);
        QVERIFY(!QFileInfo(dir.filePath("device")).isFile());
    }
}

void TestApp::swappedBeforeOpen_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("viaLink");
    QTest::addColumn<QString>("operation");
    const QList<std::pair<const char *, bool>> nodes = {
        {"fifo", false}, {"device", false}, {"fifo", true}, {"device", true}};
    for (const char *operation : {"write in place", "replace whole file", "read first line", "read whole file", "keep a save backup"}) {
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
            return writeInPlace(path, {{0, "written"}}, paths::WinePrefixes()) == WriteStatus::NoAccess;
        if (operation == "replace whole file")
            return textfile::replaceWithLine(path, "written") == textfile::WriteResult::NotRegular;
        if (operation == "keep a save backup") {
            SaveBackups backups(dir.filePath("app"));
            return !backups.beforeWrite(path, paths::WinePrefixes()) && backups.takeNewCopy().isEmpty()
                   && QDir(dir.filePath("app/backup")).isEmpty();
        }
        if (operation == "read whole file")
            return !textfile::readAll(path, 1024).has_value();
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

    QCOMPARE(writeInPlace(programPath, {{0, "O"}}, paths::WinePrefixes()), WriteStatus::Ok);
    QCOMPARE(readAll(dir.filePath("Model/ab.INI")), QByteArray("Other case"));
    QCOMPARE(opened, QStringList({dir.filePath("model/ab.ini"), dir.filePath("Model/ab.INI")}));

    // Once the exact path exists, it is the one opened, at the first try.
    QVERIFY(QDir(dir.path()).mkpath("model"));
    QVERIFY(writeAll(dir.filePath("model/ab.ini"), "exact"));
    opened.clear();
    QCOMPARE(writeInPlace(programPath, {{0, "E"}}, paths::WinePrefixes()), WriteStatus::Ok);
    QCOMPARE(opened, QStringList({dir.filePath("model/ab.ini")}));
    QCOMPARE(readAll(dir.filePath("model/ab.ini")), QByteArray("Exact"));
    QCOMPARE(readAll(dir.filePath("Model/ab.INI")), QByteArray("Other case"));
}

void TestApp::windowsDeviceNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("device");
    const QList<std::pair<const char *, bool>> rows = {
        {"CON", true},
        {"nul", true},
        {"C:\\games\\COM1", true},
        {"C:\\games\\lpt9", true},
        {"C:\\games\\CON.txt", true},
        {"C:\\games\\aux.tar.gz", true},
        {"C:\\games\\NUL ", true},            // a trailing space is dropped
        {"C:\\games\\prn:stream", true},      // a stream of the device is the device
        {"C:/games/conin$", true},
        {"C:CON", true},                         // CON in the drive's current folder
        {"\\\\.\\COM1", true},
        {"\\\\.\\pipe\\game", true},
        {"\\\\.\\C:\\save.dat", true},       // the device namespace, whatever follows
        {"\\\\?\\GLOBALROOT\\Device\\Null", true},
        {"\\\\?\\globalroot\\device\\harddisk0", true},
        {"C:\\games\\console.sav", false},
        {"C:\\games\\COM10", false},
        {"C:\\games\\COM0", false},
        {"C:\\games\\NUL\\save.dat", false},   // a folder name, not the file opened
        {"C:\\games\\save.con", false},
        {"C:\\games\\LPT", false},
        {"\\\\?\\C:\\games\\save.dat", false},   // a long path
        {"\\\\?\\UNC\\server\\share\\save.dat", false},
        {"\\\\server\\share\\save.dat", false},
        {"/home/player/.wine/drive_c/save.dat", false},
        {"", false},
    };
    for (const auto &[path, device] : rows)
        QTest::newRow(path[0] ? path : "(empty)") << QString::fromUtf8(path) << device;
    QTest::newRow("COM with a superscript digit") << QStringLiteral("C:\\games\\COM\u00B9") << true;
}

// Windows opens a reserved name as the device wherever it stands, with any extension; the
// open seam refuses what this names before opening anything.
void TestApp::windowsDeviceNames()
{
    QFETCH(QString, path);
    QFETCH(bool, device);
    QCOMPARE(fileaccess::namesWindowsDevice(path), device);
}

void TestApp::backupKeepsOldBytesOncePerRun()
{
    QTemporaryDir appDir, game;
    const QString save = game.filePath("save.dat");
    QVERIFY(writeAll(save, "first"));
    SaveBackups backups(appDir.path());
    QCOMPARE(backups.beforeWrite(save, paths::WinePrefixes()), std::nullopt);
    QVERIFY(writeAll(save, "second"));
    QCOMPARE(backups.beforeWrite(save, paths::WinePrefixes()), std::nullopt);   // the same run: no second copy

    const QList<SaveBackups::Kept> copies = backups.copiesOf(save, paths::WinePrefixes());
    QCOMPARE(copies.size(), 1);
    QVERIFY(copies.first().knownOrigin);
    QVERIFY(QFileInfo(copies.first().path).fileName().startsWith("save.dat."));
    QCOMPARE(readAll(copies.first().path), QByteArray("first"));
    // The save's own folder in backup, which names the save by its full path.
    const QString folder = QFileInfo(copies.first().path).path();
    QCOMPARE(QFileInfo(folder).path(), appDir.filePath("backup"));
    QVERIFY(QFileInfo(folder).fileName().startsWith("save.dat-"));
    QCOMPARE(readAll(QDir(folder).filePath(SaveBackups::ownerFileName)),
             QDir::toNativeSeparators(QFileInfo(save).canonicalFilePath()).toUtf8() + "\r\n");
    QVERIFY(QDir(game.path()).entryList(QDir::Files).size() == 1);   // nothing beside the game's file

    // A missing save needs no copy; the writer reports it.
    QCOMPARE(backups.beforeWrite(game.filePath("none.dat"), paths::WinePrefixes()), std::nullopt);
}

void TestApp::backupKeepsSaveTime_data()
{
    QTest::addColumn<bool>("viaLink");
    QTest::newRow("the save") << false;
    QTest::newRow("a link to the save: the save's own time") << true;
}

// A kept copy carries the time the game last wrote the save, not the time it was copied.
void TestApp::backupKeepsSaveTime()
{
    QFETCH(bool, viaLink);
    QTemporaryDir appDir, game;
    const QString save = game.filePath("save.dat");
    QVERIFY(writeAll(save, "as the game wrote it"));
    const QDateTime written(QDate(2003, 4, 5), QTime(6, 7, 8), Qt::UTC);
    {
        QFile file(save);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
    }
    QString path = save;
    if (viaLink) {
        path = game.filePath("link.dat");
        QVERIFY(QFile::link(save, path));
    }

    SaveBackups backups(appDir.path());
    QCOMPARE(backups.beforeWrite(path, paths::WinePrefixes()), std::nullopt);
    const QString copy = backups.takeNewCopy();
    QCOMPARE(readAll(copy), QByteArray("as the game wrote it"));
    QCOMPARE(QFileInfo(copy).lastModified().toUTC(), written);
    QCOMPARE(QFileInfo(save).lastModified().toUTC(), written);
}

// A sparse save (data, a hole, data, a hole to the end) is copied byte for byte with its
// length, and its holes stay holes: the copy takes no more room than the save.
void TestApp::backupKeepsHoles()
{
    QTemporaryDir appDir, game;
    const QString save = game.filePath("save.dat");
    constexpr qint64 length = qint64(64) << 20;
    constexpr qint64 middle = qint64(32) << 20;
    {
        QFile file(save);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("head") == 4 && file.seek(middle) && file.write("middle") == 6 && file.resize(length));
    }
    struct stat saved {};
    QVERIFY(::stat(QFile::encodeName(save).constData(), &saved) == 0);
    if (saved.st_blocks * 512 >= length)
        QSKIP("this file system does not keep holes");

    SaveBackups backups(appDir.path());
    QCOMPARE(backups.beforeWrite(save, paths::WinePrefixes()), std::nullopt);
    const QString copy = backups.takeNewCopy();
    QFile kept(copy);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.size(), length);
    QCOMPARE(kept.read(4), QByteArray("head"));
    QVERIFY(kept.seek(middle - 2));
    QCOMPARE(kept.read(10), QByteArray("\0\0middle\0\0", 10));
    struct stat copied {};
    QVERIFY(::stat(QFile::encodeName(copy).constData(), &copied) == 0);
    QVERIFY2(copied.st_blocks <= saved.st_blocks + 16, qPrintable(QString::number(copied.st_blocks)));
}

namespace {

// The folder of the save's own copies, made by a first copy that is then removed.
QString copiesFolder(const QString &appDir, const QString &save)
{
    SaveBackups first(appDir);
    if (first.beforeWrite(save, paths::WinePrefixes()))
        return QString();
    const QString copy = first.takeNewCopy();
    QFile::remove(copy);
    return QFileInfo(copy).path();
}

} // namespace

void TestApp::backupKeepsNewestCopies()
{
    QTemporaryDir appDir, game;
    const QString save = game.filePath("save.dat");
    QVERIFY(writeAll(save, "now"));
    const QDir folder(copiesFolder(appDir.path(), save));
    QVERIFY(folder.exists());
    const QDir backupDir(appDir.filePath("backup"));
    for (int day = 1; day <= 25; ++day) {
        const QString name = QStringLiteral("save.dat.200001%1-000000").arg(day, 2, 10, QChar('0'));
        QVERIFY(writeAll(folder.filePath(name), "old"));
        QVERIFY(writeAll(backupDir.filePath(name), "earlier version"));
    }
    QVERIFY(writeAll(backupDir.filePath("other.dat.20000101-000000"), "other"));

    SaveBackups backups(appDir.path());
    QCOMPARE(backups.beforeWrite(save, paths::WinePrefixes()), std::nullopt);
    const QString fresh = backups.takeNewCopy();
    // Copying removes nothing; the write that follows, once it succeeded, prunes.
    QCOMPARE(folder.entryList({"save.dat.*"}, QDir::Files).size(), 26);
    backups.prune(save, {fresh}, paths::WinePrefixes());
    const QStringList copies = folder.entryList({"save.dat.*"}, QDir::Files, QDir::Name);
    QCOMPARE(copies.size(), SaveBackups::keptPerSave);
    QVERIFY(!copies.contains("save.dat.20000106-000000"));   // the oldest went
    QVERIFY(copies.contains("save.dat.20000107-000000"));
    QCOMPARE(readAll(folder.filePath(copies.last())), QByteArray("now"));
    // An earlier version's copies by file name alone are of unknown origin: never removed.
    QCOMPARE(backupDir.entryList({"save.dat.*"}, QDir::Files).size(), 25);
    QVERIFY(backupDir.exists("other.dat.20000101-000000"));
}

void TestApp::backupPrunesOldestByTimeInName_data()
{
    QTest::addColumn<QStringList>("existing");   // copies of save.dat in its folder
    QTest::addColumn<QStringList>("removed");    // those the new copy pushes out
    const auto copies = [](const QString &stamp, int from, int to) {
        QStringList names;
        for (int n = from; n <= to; ++n)
            names.append(QStringLiteral("save.dat.") + stamp + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)));
        return names;
    };
    QStringList ahead;   // made while the clock was years ahead: their names sort after today's
    for (int second = 0; second < SaveBackups::keptPerSave; ++second)
        ahead.append(QStringLiteral("save.dat.20990101-0000%1").arg(second, 2, 10, QChar(u'0')));
    QTest::newRow("clock was ahead") << ahead << QStringList{ahead.first()};
    // Taken at their word, copies dated ahead would outlive the real ones forever, and each
    // run's own copy would be the next to go.
    const QStringList aheadAndReal = ahead.mid(1) + QStringList{"save.dat.20000101-000000"};
    QTest::newRow("clock was ahead, one real copy") << aheadAndReal << QStringList{ahead.at(1)};
    // Two copies in one second get "-2", "-3", ...: "-10" is newer than "-2".
    QTest::newRow("-10 after -2") << copies(QStringLiteral("20000101-000000"), 2, 21)
                                  << QStringList{"save.dat.20000101-000000-2"};
    QTest::newRow("plain name before -2") << copies(QStringLiteral("20000101-000000"), 1, 20)
                                          << QStringList{"save.dat.20000101-000000"};
    QTest::newRow("older second first") << copies(QStringLiteral("20000101-000001"), 1, 19) + QStringList{"save.dat.20000101-000000-9"}
                                        << QStringList{"save.dat.20000101-000000-9"};
    QTest::newRow("room left") << copies(QStringLiteral("20000101-000000"), 1, 19) << QStringList{};
}

void TestApp::backupPrunesOldestByTimeInName()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, removed);
    QTemporaryDir appDir, game;
    const QString save = game.filePath("save.dat");
    QVERIFY(writeAll(save, "now"));
    const QDir folder(copiesFolder(appDir.path(), save));
    QVERIFY(folder.exists());
    for (const QString &name : existing)
        QVERIFY(writeAll(folder.filePath(name), "old"));

    SaveBackups backups(appDir.path());
    QCOMPARE(backups.beforeWrite(save, paths::WinePrefixes()), std::nullopt);
    // The copy just made stays, whatever the names beside it: the write note names it.
    const QString fresh = backups.takeNewCopy();
    QCOMPARE(readAll(fresh), QByteArray("now"));
    backups.prune(save, {fresh}, paths::WinePrefixes());

    QStringList expected = existing;
    for (const QString &name : removed)
        expected.removeOne(name);
    expected.append(QFileInfo(fresh).fileName());
    expected.sort();
    QCOMPARE(folder.entryList({"save.dat.*"}, QDir::Files, QDir::Name), expected);
}

void TestApp::backupFailureIsReported()
{
    QTemporaryDir appDir, game;
    const QString save = game.filePath("save.dat");
    QVERIFY(writeAll(save, "data"));
    QVERIFY(writeAll(appDir.filePath("backup"), "a file where the folder should be"));
    SaveBackups backups(appDir.path());
    const std::optional<Message> refused = backups.beforeWrite(save, paths::WinePrefixes());
    QVERIFY(refused);
    QCOMPARE(refused->title, QStringLiteral("错误"));
    // Still not done: the next write asks again.
    QVERIFY(backups.beforeWrite(save, paths::WinePrefixes()));
}

void TestApp::backupMatchesNamesLiterally()
{
    // "x*.sav" is a file name, not a pattern: the copies of "xy.sav" are not its copies.
    QTemporaryDir appDir, game;
    const QString save = game.filePath("x*.sav");
    QVERIFY(writeAll(save, "star"));
    const QDir backupDir(appDir.filePath("backup"));
    QVERIFY(backupDir.mkpath("."));
    for (int day = 1; day <= SaveBackups::keptPerSave; ++day)
        QVERIFY(writeAll(backupDir.filePath(QStringLiteral("xy.sav.200001%1-000000").arg(day, 2, 10, QChar('0'))), "xy"));

    SaveBackups backups(appDir.path());
    QCOMPARE(backups.beforeWrite(save, paths::WinePrefixes()), std::nullopt);
    const QString copy = backups.takeNewCopy();
    QVERIFY(QFileInfo(copy).fileName().startsWith("x*.sav."));
    QCOMPARE(readAll(copy), QByteArray("star"));
    QCOMPARE(backupDir.entryList({"xy.sav.*"}, QDir::Files).size(), SaveBackups::keptPerSave);
    QCOMPARE(backups.copiesOf(save, paths::WinePrefixes()).size(), 1);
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
    QCOMPARE(backups.beforeWrite(save, paths::WinePrefixes()), std::nullopt);
    QVERIFY(backups.takeNewCopy().isEmpty());
    QVERIFY(QDir(appDir.filePath("backup")).entryList(QDir::Files).isEmpty());
}

void TestApp::gameFileWriteFollowsNoLink_data()
{
    // A game under base/game (its folders in other case than the program forms them), a file
    // outside it at base/victim, and what the row puts on the way to the model file.
    QTest::addColumn<QString>("change");
    QTest::addColumn<WriteStatus>("status");
    QTest::addColumn<QString>("link");   // refusedLink() ends so; empty: none
    QTest::newRow("no link") << "" << WriteStatus::Ok << "";
    // The game's folder is the player's choice: a link to it is followed.
    QTest::newRow("the game folder a link") << "game link" << WriteStatus::Ok << "";
    QTest::newRow("the file a link outside") << "file link" << WriteStatus::NoAccess << "/M.INI";
    QTest::newRow("a folder on the way a link outside") << "folder link" << WriteStatus::NoAccess << "/Data";
    QTest::newRow("the file a link beside it") << "sibling link" << WriteStatus::NoAccess << "/M.INI";
    QTest::newRow("the file missing") << "missing" << WriteStatus::Missing << "";
}

void TestApp::gameFileWriteFollowsNoLink()
{
    QFETCH(QString, change);
    QFETCH(WriteStatus, status);
    QFETCH(QString, link);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString model = dir.filePath(QStringLiteral("game/Media/Data/Model"));
    QVERIFY(QDir().mkpath(model));
    QVERIFY(writeAll(model + QStringLiteral("/M.INI"), QByteArray(8, 'm')));
    const QString victim = dir.filePath(QStringLiteral("victim"));
    QVERIFY(writeAll(victim, QByteArray(8, 'v')));
    QString gameDir = dir.filePath(QStringLiteral("game"));
    if (change == u"game link") {
        QVERIFY(QFile::link(gameDir, dir.filePath(QStringLiteral("chosen"))));
        gameDir = dir.filePath(QStringLiteral("chosen"));
    } else if (change == u"file link" || change == u"sibling link") {
        QVERIFY(QFile::remove(model + QStringLiteral("/M.INI")));
        const QString to = change == u"file link" ? victim : model + QStringLiteral("/other.ini");
        if (to != victim)
            QVERIFY(writeAll(to, QByteArray(8, 'o')));
        QVERIFY(QFile::link(to, model + QStringLiteral("/M.INI")));
    } else if (change == u"folder link") {
        QVERIFY(QDir().rename(dir.filePath(QStringLiteral("game/Media/Data")), dir.filePath(QStringLiteral("data"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("game/Media/Data"))));
    } else if (change == u"missing") {
        QVERIFY(QFile::remove(model + QStringLiteral("/M.INI")));
    }
    const QString path = gameDir + QStringLiteral("\\media\\data\\model\\m.ini");
    QCOMPARE(fileaccess::confinedRoot(path), gameDir + u'\\');
    const QByteArray before = readAll(victim);

    QCOMPARE(writeGameFile(path, {{2, "ab"}}, paths::WinePrefixes()), status);
    QCOMPARE(readAll(victim), before);
    const fileaccess::OpenFile opened = fileaccess::openRegularBelow(fileaccess::confinedRoot(path), path,
                                                                     fileaccess::Access::Read, paths::WinePrefixes());
    QVERIFY2(link.isEmpty() ? opened.refusedLink().isEmpty() : opened.refusedLink().endsWith(link),
             qPrintable(opened.refusedLink()));
    if (status == WriteStatus::Ok)
        QCOMPARE(readAll(model + QStringLiteral("/M.INI")), QByteArray("mmabmmmm"));
    // ".." never leads out of the root, even where it would come back in.
    QCOMPARE(writeGameFile(gameDir + QStringLiteral("\\media\\data\\..\\data\\model\\m.ini"), {{0, "x"}}, paths::WinePrefixes()),
             WriteStatus::NoAccess);
}

namespace {

// Every file below the folder with its bytes, by its path there.
QMap<QString, QByteArray> filesBelow(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), readAll(path));
    }
    return files;
}

} // namespace

// What a stopped write leaves is removed by its exact name, once no running editor can still be
// writing it; a player's file of a like name stays.
void TestApp::leftoversGoByTheirExactName_data()
{
    QTest::addColumn<QString>("where");   // "save": beside the save; "program": in AppDir
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("old");        // untouched for longer than a write can take
    QTest::addColumn<bool>("removed");
    QTest::newRow("a commit's new copy") << "save" << ".VARNOW00.SAV.new-aB3xYz" << true << true;
    QTest::newRow("a commit's new copy, being written") << "save" << ".VARNOW00.SAV.new-aB3xYz" << false << false;
    QTest::newRow("a new copy made on Windows") << "save" << ".VARNOW00.SAV.new-3fa9c" << true << true;
    QTest::newRow("another file's new copy") << "save" << ".VARNOW01.SAV.new-aB3xYz" << true << false;
    QTest::newRow("a restore's temporary file") << "save" << "VARNOW00.SAV.AbCdEf" << true << true;
    QTest::newRow("a player's backup") << "save" << "VARNOW00.SAV.backup" << true << false;
    QTest::newRow("a player's Backup") << "save" << "VARNOW00.SAV.Backup" << true << false;
    QTest::newRow("a character table write") << "program" << "mingzi.txt.QwErTy" << true << true;
    QTest::newRow("a character table write, running") << "program" << "mingzi.txt.QwErTy" << false << false;
    QTest::newRow("a settings write") << "program" << "lu.dat.QwErTy" << true << true;
    QTest::newRow("a kept picture") << "program" << "3/bg-1a2b3c4d/bg.jpg.QwErTy" << true << true;
    QTest::newRow("an undo record") << "program" << "3/bg-1a2b3c4d/bg.undo.xYzAbC" << true << true;
    QTest::newRow("a kept save") << "program" << "backup/VARNOW00.SAV-1a2b3c4d/VARNOW00.SAV.20261213-101010.QwErTy" << true << true;
    QTest::newRow("a player's copy of the table") << "program" << "mingzi.txt.backup" << true << false;
    QTest::newRow("a player's own file") << "program" << "notes.doc.QwErTy" << true << false;
}

void TestApp::leftoversGoByTheirExactName()
{
    QFETCH(QString, where);
    QFETCH(QString, name);
    QFETCH(bool, old);
    QFETCH(bool, removed);
    QTemporaryDir root;
    const QString save = root.filePath(QStringLiteral("save/VARNOW00.SAV"));
    const QString appDir = root.filePath(QStringLiteral("editor"));
    const QString leftover = where == "save" ? root.filePath("save/" + name) : appDir + u'/' + name;
    for (const QString &file : {save, appDir + QStringLiteral("/mingzi.txt"), leftover}) {
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(writeAll(file, file.toUtf8()));
    }
    QMap<QString, QByteArray> expected = filesBelow(root.path());
    if (removed)
        expected.remove(QDir(root.path()).relativeFilePath(leftover));

    // The time is moved on instead of the file's: its change time cannot be set back.
    const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(old ? sidefiles::leftoverAgeSeconds + 60 : 0);
    const int count = where == "save" ? sidefiles::removeLeftoversOf(save, now) : sidefiles::removeProgramLeftovers(appDir, now);
    QCOMPARE(count, removed ? 1 : 0);
    QCOMPARE(filesBelow(root.path()), expected);
}

QTEST_APPLESS_MAIN(TestApp)
#include "tst_app.moc"
