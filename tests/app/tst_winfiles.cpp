// The file seams on Windows, through the system's own calls: what is opened, what another
// program holding a file does to a write, the read-only attribute, long paths, and a kill in
// the middle of the all-or-nothing commit.
#include "testfiles.h"
#include "atomicwriter.h"
#include "fileaccess.h"
#include "inplacewriter.h"
#include "savebackup.h"
#include "savefilecheck.h"
#include "textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <chrono>
#include <future>
#include <optional>
#include <string>

#include <windows.h>

namespace {

// Drive letters are the system's own on Windows: no Wine prefix is looked through.
const paths::WinePrefixes none;

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

DWORD attributesOf(const QString &path)
{
    return ::GetFileAttributesW(native(path).c_str());
}

// A file held open the way another program (the game) holds it: a handle with the given
// share mode. Windows checks this process's own handles against sharing as any other's.
class Held {
public:
    Held(const QString &path, DWORD share)
        : m_handle(::CreateFileW(native(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    ~Held()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_handle);
    }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    bool isHeld() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

// The operations of the program that open a file, by name. True when the operation refused
// the file (or, for the backup, made no copy); the file's bytes are checked by the caller.
bool refused(const QString &operation, const QString &path, const QString &appDir)
{
    if (operation == "write in place")
        return writeInPlace(path, {{0, "written"}}, none) != WriteStatus::Ok;
    if (operation == "all or nothing")
        return writeAllOrNothing(path, {{0, "written"}}, none) != WriteStatus::Ok;
    if (operation == "replace whole file")
        return textfile::replaceWithBytes(path, "written") != textfile::WriteResult::Ok;
    if (operation == "read whole file")
        return !textfile::readAll(path, 1024).has_value();
    if (operation == "read first line")
        return !textfile::readFirstLine(path).has_value();
    if (operation == "game file below its folder")
        return writeGameFile(path, {{0, "written"}}, none) != WriteStatus::Ok;
    if (operation == "load the save") {
        // Named as held by another program, never as missing.
        const std::optional<Message> problem = savefilecheck::checkSavePath(path, none);
        return problem && problem->text.contains(fileaccess::inUseSentence) && !problem->text.contains(QStringLiteral("不存在"));
    }
    if (operation == "keep a save backup") {
        SaveBackups backups(appDir);
        return !backups.beforeWrite(path, none) && backups.takeNewCopy().isEmpty();
    }
    qFatal("unknown operation");
}

// The files in a folder, hidden and system ones too.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

constexpr int killedCode = 77;
const char killOption[] = "--commit-killed-after";

// The child of killDuringWholeFileWrite: commits two runs far apart and ends itself, as a
// kill would, once the writer has passed `steps` of its steps.
int commitKilledChild(int steps, const QString &path)
{
    int passed = 0;
    setWriteStepHook([&](const char *) {
        if (++passed == steps)
            ::TerminateProcess(::GetCurrentProcess(), killedCode);
    });
    return writeAllOrNothing(path, {{0, "NEW"}, {12, "NEW"}}, none) == WriteStatus::Ok ? 0 : 1;
}

} // namespace

class TestWinFiles : public QObject {
    Q_OBJECT
private slots:
    void deviceNamesAreNeverOpened_data();
    void deviceNamesAreNeverOpened();
    void wholeFileRewrites_data();
    void wholeFileRewrites();
    void fileHeldByAnotherProgram_data();
    void fileHeldByAnotherProgram();
    void readOnlyAttribute_data();
    void readOnlyAttribute();
    void longPaths_data();
    void longPaths();
    void killDuringWholeFileWrite_data();
    void killDuringWholeFileWrite();
    void otherNamesOfAFile_data();
    void otherNamesOfAFile();
    void gameWritesDuringWholeFileWrite();
};

void TestWinFiles::deviceNamesAreNeverOpened_data()
{
    QTest::addColumn<QString>("path");   // "@" stands for the test's folder
    QTest::addColumn<QString>("operation");
    const QStringList paths{"NUL", "CON", "COM1", "LPT1", "@/CON.txt", "@/nul ", "@/aux.dat", "@/COM9",
                            "\\\\.\\NUL", "\\\\.\\pipe\\varnow-none", "\\\\?\\GLOBALROOT\\Device\\Null", "@"};
    for (const char *operation : {"write in place", "all or nothing", "replace whole file", "read whole file",
                                  "read first line", "keep a save backup"}) {
        for (const QString &path : paths)
            QTest::addRow("%s, %s", operation, qPrintable(path)) << path << operation;
    }
    QTest::newRow("game file below its folder, COM1") << "@/media/data/model/COM1" << "game file below its folder";
    QTest::newRow("game file below its folder, a folder") << "@/media/data/model" << "game file below its folder";
}

// A device name opens the device wherever it stands (and a serial port may wait for its
// line): it is refused by name, at once, nothing is created, and nothing is written into it.
void TestWinFiles::deviceNamesAreNeverOpened()
{
    QFETCH(QString, path);
    QFETCH(QString, operation);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("media/data/model"));
    path.replace(u'@', dir.path());
    const QString appDir = dir.filePath("app");

    auto done = std::async(std::launch::async, [&] { return refused(operation, path, appDir); });
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
        QFAIL("the open waited on the device");
    QVERIFY2(done.get(), "the device was not refused");
    QCOMPARE(filesIn(dir.path()), QStringList());
    QCOMPARE(QDir(appDir + "/backup").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestWinFiles::wholeFileRewrites_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("lu.dat written anew") << "replace whole file";
    QTest::newRow("a kept copy put back over the save") << "put a kept copy back";
    QTest::newRow("the commit") << "all or nothing";
}

// Every whole-file writer replaces an existing file by a new one under its name, although the
// writer itself opened and checked the old one first: Windows renames nothing over a file that
// is still open, so the writer lets it go before the rename. Nothing else is left in the folder.
void TestWinFiles::wholeFileRewrites()
{
    QFETCH(QString, operation);
    QTemporaryDir dir;
    const QString path = dir.filePath("save.dat");
    const QByteArray before("the old content of the file");
    QVERIFY(writeAll(path, before));
    const fileaccess::FileIdentity old = fileaccess::openRegular(path, fileaccess::Access::Read, none).identity();
    QByteArray expected;
    if (operation == "replace whole file") {
        QCOMPARE(textfile::replaceWithLine(path, QStringLiteral("C:\\游戏\\save.dat|C:\\游戏\\game.exe")),
                 textfile::WriteResult::Ok);
        expected = QByteArray("C:\\\xD3\xCE\xCF\xB7\\save.dat|C:\\\xD3\xCE\xCF\xB7\\game.exe\r\n");
    } else if (operation == "put a kept copy back") {
        const QString copyPath = dir.filePath("kept.dat");
        expected = "the content kept before";
        QVERIFY(writeAll(copyPath, expected));
        QFile copy(copyPath);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(savecopy::replaceSave(copy, copy.size(), path, copyPath, none), QString());
        copy.close();
        QVERIFY(QFile::remove(copyPath));
    } else {
        QCOMPARE(writeAllOrNothing(path, {{4, "NEW"}}, none), WriteStatus::Ok);
        expected = before;
        expected.replace(4, 3, "NEW");
    }
    QCOMPARE(readAll(path), expected);
    QCOMPARE(filesIn(dir.path()), QStringList{"save.dat"});
    // A new file took the name: the old one was not cut and rewritten.
    QVERIFY(fileaccess::openRegular(path, fileaccess::Access::Read, none).identity() != old);
}

void TestWinFiles::fileHeldByAnotherProgram_data()
{
    QTest::addColumn<int>("share");   // the other program's share mode
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("written");
    constexpr int sharesNothing = 0;
    constexpr int sharesReading = FILE_SHARE_READ;
    constexpr int readWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
    constexpr int all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    for (const char *operation : {"write in place", "all or nothing", "replace whole file"}) {
        QTest::addRow("shares nothing, %s", operation) << sharesNothing << operation << false;
        QTest::addRow("shares reading only, %s", operation) << sharesReading << operation << false;
    }
    QTest::newRow("shares nothing, read whole file") << sharesNothing << "read whole file" << false;
    QTest::newRow("shares nothing, load the save") << sharesNothing << "load the save" << false;
    QTest::newRow("shares nothing, keep a save backup") << sharesNothing << "keep a save backup" << false;
    // The game reading its save while the editor writes: it shares writing, and the write
    // goes on (in place where the game does not share renaming the file).
    QTest::newRow("shares writing, write in place") << readWrite << "write in place" << true;
    QTest::newRow("shares writing, all or nothing") << readWrite << "all or nothing" << true;
    QTest::newRow("shares everything, all or nothing") << all << "all or nothing" << true;
}

// A file another program holds without sharing what the editor needs is left as it is, and
// the player is told that another program uses it.
void TestWinFiles::fileHeldByAnotherProgram()
{
    QFETCH(int, share);
    QFETCH(QString, operation);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString path = dir.filePath("save.dat");
    const QByteArray before("the save as the game wrote it");
    QVERIFY(writeAll(path, before));

    std::optional<Held> held(std::in_place, path, DWORD(share));
    QVERIFY(held->isHeld());
    if (operation == "write in place" || operation == "all or nothing") {
        const WriteStatus status = operation == "write in place" ? writeInPlace(path, {{0, "written"}}, none)
                                                                  : writeAllOrNothing(path, {{0, "written"}}, none);
        QCOMPARE(status, written ? WriteStatus::Ok : WriteStatus::InUse);
        if (!written)
            QVERIFY(saveWriteMessage(status)->text.contains(fileaccess::inUseSentence));
    } else {
        QCOMPARE(refused(operation, path, dir.filePath("app")), !written);
    }
    held.reset();
    const QByteArray after = readAt(path, 0, 1024);
    if (written)
        QVERIFY(after.startsWith("written"));
    else
        QCOMPARE(after, before);
    QCOMPARE(filesIn(dir.path()), QStringList{"save.dat"});
}

void TestWinFiles::readOnlyAttribute_data()
{
    QTest::addColumn<QString>("operation");
    for (const char *operation : {"write in place", "all or nothing", "replace whole file", "shorten",
                                  "keep a save backup", "game file below its folder"})
        QTest::newRow(operation) << operation;
}

// A file the player marked read-only is never written, whatever rights the program runs with,
// and a refused save write says so in the words used for any read-only save.
void TestWinFiles::readOnlyAttribute()
{
    QFETCH(QString, operation);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("media/data/model"));
    const QString path = dir.filePath("media/data/model/save.dat");
    const QByteArray before("0123456789");
    QVERIFY(writeAll(path, before));
    QVERIFY(::SetFileAttributesW(native(path).c_str(), FILE_ATTRIBUTE_READONLY));
    const auto writable = qScopeGuard([&] { ::SetFileAttributesW(native(path).c_str(), FILE_ATTRIBUTE_NORMAL); });

    if (operation == "shorten")
        QCOMPARE(shortenInPlace(path, 4, none), WriteStatus::NoAccess);
    else
        QVERIFY(refused(operation, path, dir.filePath("app")));
    QCOMPARE(readAll(path), before);
    QVERIFY(attributesOf(path) & FILE_ATTRIBUTE_READONLY);
    QCOMPARE(filesIn(dir.filePath("media/data/model")), QStringList{"save.dat"});
    QVERIFY(saveWriteMessage(writeInPlace(path, {{0, "x"}}, none))->text.contains(QStringLiteral("只读")));
    // Read all the same.
    QCOMPARE(textfile::readAll(path, 1024), std::optional<QByteArray>(before));
}

void TestWinFiles::longPaths_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"long", "network share", "long on a network share", "share that is not there"}) {
        for (const char *operation : {"open", "write in place", "all or nothing", "replace whole file", "read whole file",
                                      "keep a save backup", "game file below its folder"})
            QTest::addRow("%s, %s", kind, operation) << operation << kind;
    }
}

// A game installed deep enough that its paths pass MAX_PATH (260 characters), or on a network
// share (\\server\share\...), is read and written like any other; one on a share that is
// not there is refused at once.
void TestWinFiles::longPaths()
{
    QFETCH(QString, operation);
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString folder = dir.filePath("game");
    std::optional<QDir> share;
    const auto removeShare = qScopeGuard([&share] {
        if (share)
            share->removeRecursively();
    });
    if (kind == "share that is not there") {
        folder = QStringLiteral("//varnow-none/share/game");
    } else if (kind != "long") {
        // Wine keeps the share \\server\share in its prefix's unc folder; on Windows a test
        // cannot make one without a server.
        const QString prefix = qEnvironmentVariable("WINEPREFIX");
        if (prefix.isEmpty())
            QSKIP("a network share is made through Wine's unc folder; on Windows it needs a server");
        const QString name = QFileInfo(dir.path()).fileName();
        share = QDir(QStringLiteral("Z:") + QDir::fromNativeSeparators(prefix) + QStringLiteral("/dosdevices/unc/varnow-test/")
                     + name);
        QVERIFY(share->mkpath(QStringLiteral(".")));
        folder = QStringLiteral("//varnow-test/") + name + QStringLiteral("/game");
    }
    if (kind.startsWith(u"long")) {
        while (folder.size() < 300)
            folder += QStringLiteral("/一个很长的文件夹名字-a-folder-with-a-long-name");
    }
    folder += QStringLiteral("/media/data/model");
    const QString path = folder + QStringLiteral("/save.dat");
    const QString appDir = folder + QStringLiteral("/app");
    if (kind == "share that is not there") {
        QVERIFY(!fileaccess::openRegular(path, fileaccess::Access::ReadWrite, none).isOpen());
        if (operation != "open")
            QVERIFY2(refused(operation, path, appDir), "a file on a share that is not there was taken");
        return;
    }
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!kind.startsWith(u"long") || path.size() > MAX_PATH);
    const QByteArray before("0123456789");
    QVERIFY(writeAll(path, before));

    if (operation == "open") {
        const fileaccess::OpenFile opened = fileaccess::openRegular(path, fileaccess::Access::ReadWrite, none);
        QVERIFY(opened.isOpen());
        QCOMPARE(opened.size(), before.size());
        QVERIFY(opened.identity().known());
        QCOMPARE(fileaccess::sameFileByName(opened).isEmpty(), false);
        return;
    }
    // A kept copy carries the save's own time, which the game wrote.
    const QDateTime written(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    if (operation == "keep a save backup") {
        QFile save(path);
        QVERIFY(save.open(QIODevice::ReadWrite) && save.setFileTime(written, QFileDevice::FileModificationTime));
    }
    QVERIFY2(!refused(operation, path, appDir), "the path was refused");
    if (operation == "read whole file")
        return;
    if (operation == "keep a save backup") {
        const QList<SaveBackups::Kept> copies = SaveBackups(appDir).copiesOf(path, none);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readAll(copies.first().path), before);
        QCOMPARE(QFileInfo(copies.first().path).lastModified().toUTC(), written);
        return;
    }
    QCOMPARE(readAll(path).first(7), QByteArray("written"));
    QCOMPARE(filesIn(folder), QStringList{"save.dat"});
}

void TestWinFiles::killDuringWholeFileWrite_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a plain save") << "plain";
    QTest::newRow("a hidden save keeps its attribute") << "hidden";
    QTest::newRow("a save on a long path") << "long";
    QTest::newRow("a save the game reads meanwhile") << "held";
}

// The commit's two runs lie apart. A process killed after any step of the write leaves the
// save with the old bytes or the new ones, never one run without the other, under its name
// and with its attributes; what a kill can leave beside it is a copy that never took the name.
void TestWinFiles::killDuringWholeFileWrite()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString folder = dir.path();
    if (kind == "long") {
        while (folder.size() < 280)
            folder += QStringLiteral("/folder-with-a-long-name");
        QVERIFY(QDir().mkpath(folder));
    }
    const QString path = folder + QStringLiteral("/save.dat");
    const QByteArray before("old-old-old-old-old-");
    const QByteArray after("NEW-old-old-NEW-old-");

    int kills = 0;
    for (int steps = 1; steps < 10; ++steps) {
        if (QFileInfo::exists(path))
            QVERIFY(::SetFileAttributesW(native(path).c_str(), FILE_ATTRIBUTE_NORMAL));
        QVERIFY(writeAll(path, before));
        if (kind == "hidden")
            QVERIFY(::SetFileAttributesW(native(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
        std::optional<Held> game;
        if (kind == "held")
            game.emplace(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {killOption, QString::number(steps), path});
        QVERIFY(child.waitForFinished(60000));
        const bool killed = child.exitCode() == killedCode;
        game.reset();

        const QByteArray left = readAll(path);
        QVERIFY2(left == before || left == after,
                 qPrintable(QStringLiteral("killed after step %1: %2").arg(steps).arg(QString::fromLatin1(left))));
        QCOMPARE(bool(attributesOf(path) & FILE_ATTRIBUTE_HIDDEN), kind == "hidden");
        for (const QString &name : filesIn(folder)) {
            if (name != "save.dat")
                QVERIFY2(name.startsWith(".save.dat.new-"), qPrintable(name));
        }
        if (!killed) {
            QCOMPARE(child.exitCode(), 0);
            QCOMPARE(left, after);   // a commit that was not cut off wrote it all
            break;
        }
        ++kills;
    }
    QVERIFY2(kills >= 3, "the write has steps to be cut off at");
}

void TestWinFiles::otherNamesOfAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a save with a second name: the commit writes it in place") << "hard link";
    QTest::newRow("a model folder that links elsewhere is not written through") << "folder link";
    QTest::newRow("a model file that links elsewhere is not written through") << "file link";
}

// The same file under two names has one identity, and a commit keeps both names on it; a
// symbolic link below the game's folder never leads a write of a game file out of it.
void TestWinFiles::otherNamesOfAFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("game/media/data"));
    QVERIFY(QDir(dir.path()).mkpath("elsewhere"));
    const QString outside = dir.filePath("elsewhere/model.dat");
    const QByteArray before("0123456789");
    QVERIFY(writeAll(outside, before));

    if (kind == "hard link") {
        const QString second = dir.filePath("elsewhere/second.dat");
        if (!::CreateHardLinkW(native(second).c_str(), native(outside).c_str(), nullptr))
            QSKIP("this file system makes no hard links");
        {
            const fileaccess::OpenFile one = fileaccess::openRegular(outside, fileaccess::Access::Read, none);
            const fileaccess::OpenFile other = fileaccess::openRegular(second, fileaccess::Access::Read, none);
            QVERIFY(one.identity().known());
            QCOMPARE(one.identity(), other.identity());
            QCOMPARE(one.linkCount(), 2u);
            const QString third = dir.filePath("elsewhere/third.dat");
            QVERIFY(writeAll(third, before));
            QVERIFY(fileaccess::openRegular(third, fileaccess::Access::Read, none).identity() != one.identity());
        }
        QCOMPARE(writeAllOrNothing(outside, {{0, "AB"}, {8, "YZ"}}, none), WriteStatus::Ok);
        QCOMPARE(readAll(outside), QByteArray("AB234567YZ"));
        QCOMPARE(readAll(second), QByteArray("AB234567YZ"));
        return;
    }
    const bool folder = kind == "folder link";
    const QString link = dir.filePath(folder ? "game/media/data/model" : "game/media/data/model.dat");
    const QString target = folder ? dir.filePath("elsewhere") : outside;
    // Making a link may need a right the test runs without (and Wine makes none).
    ::CreateSymbolicLinkW(native(link).c_str(), native(target).c_str(),
                          (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    const DWORD attributes = attributesOf(link);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        QSKIP("cannot make a symbolic link here");
    const QString path = dir.filePath("game/media/data/model") + (folder ? "/model.dat" : ".dat");
    const fileaccess::OpenFile opened = fileaccess::openRegularBelow(fileaccess::confinedRoot(path), path,
                                                                      fileaccess::Access::ReadWrite, none);
    QCOMPARE(opened.status(), fileaccess::OpenStatus::NotRegular);
    QCOMPARE(QDir::fromNativeSeparators(opened.refusedLink()), QDir::fromNativeSeparators(link));
    QCOMPARE(writeGameFile(path, {{0, "written"}}, none), WriteStatus::NoAccess);
    QCOMPARE(readAll(outside), before);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The paths come from the system in Unicode, not through the code page of argv.
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments[1] == QLatin1String(killOption))
        return commitKilledChild(arguments[2].toInt(), arguments[3]);
    TestWinFiles test;
    return QTest::qExec(&test, argc, argv);
}

// The game saves in place while the editor's copy is made: the game's save stays, the editor
// writes nothing and says that the game wrote the save meanwhile (no backup to restore is
// offered: it is older than what the game wrote). A game that saves by a new file under the
// name cannot do so meanwhile: Windows replaces no file that is open.
void TestWinFiles::gameWritesDuringWholeFileWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("save.dat");
    QVERIFY(writeAll(path, QByteArray(2048, 'S')));
    QByteArray gameWrote(2048, 'S');
    gameWrote.replace(0x10, 4, "GAME");
    setWriteStepHook([&](const char *step) {
        if (QByteArray(step) != "copy flushed")
            return;
        QFile game(path);
        QVERIFY(game.open(QIODevice::ReadWrite) && game.seek(0x10) && game.write("GAME") == 4);
    });
    const WriteStatus status = writeAllOrNothing(path, {{0, "written"}}, none);
    setWriteStepHook({});
    QCOMPARE(status, WriteStatus::ChangedMeanwhile);
    QCOMPARE(readAll(path), gameWrote);
    QCOMPARE(filesIn(dir.path()), QStringList{"save.dat"});
    const std::optional<Message> message = saveWriteMessage(status);
    QVERIFY(message && message->text.contains(QStringLiteral("写入期间游戏改写了存档文件")) && !message->text.contains(QStringLiteral("备份")));
}

#include "tst_winfiles.moc"
