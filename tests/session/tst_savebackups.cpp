// The kept copies of a save as the session lists and restores them: which save they belong
// to, what a stopped run or a full disk leaves, large and sparse saves, and copies swapped for
// a pipe while they are read.

#include "appdirfixture.h"
#include "editingsession.h"
#include "fakegame.h"
#include "faultfiles.h"
#include "faultspot.h"
#include "fileaccess.h"
#include "inplacewriter.h"
#include "recordinglauncher.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <future>
#include <tuple>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

using faults::Condition;
using faults::FaultSpot;
using faults::Snapshot;

namespace {

// One run of the editor on a save: a slot chosen, its life moved, committed.
WriteOutcome commitRun(const QString &appDir, const QString &save, int life = 7)
{
    EditingSession session(appDir);
    session.changeSavePath(save);
    session.chooseSlot(2);
    session.select(selectors::Life, life);
    session.useScriptLauncher(new RecordingLauncher);
    return session.commit();
}

QList<savebackuplist::KeptCopy> keptCopies(const QString &appDir, const QString &save)
{
    EditingSession session(appDir);
    session.changeSavePath(save);
    return session.keptCopies();
}

WriteOutcome restoreRun(const QString &appDir, const QString &save, const QString &copy)
{
    EditingSession session(appDir);
    session.changeSavePath(save);
    return session.restoreKeptCopy(copy);
}

QMap<QString, QByteArray> filesOf(const QList<savebackuplist::KeptCopy> &copies)
{
    QMap<QString, QByteArray> files;
    for (const savebackuplist::KeptCopy &copy : copies)
        files.insert(copy.path, readAll(copy.path));
    return files;
}

} // namespace

class TestSaveBackups : public QObject {
    Q_OBJECT
private slots:
    void restoreKeepsTheChosenCopy_data();
    void restoreKeepsTheChosenCopy();
    void stoppedCopyIsNeverOffered_data();
    void stoppedCopyIsNeverOffered();
    void readsNeverWaitOnAPipe_data();
    void readsNeverWaitOnAPipe();
    void copiesBelongToOneSave_data();
    void copiesBelongToOneSave();
    void earlierVersionCopies_data();
    void earlierVersionCopies();
    void largeSavesComparedAndRestored_data();
    void largeSavesComparedAndRestored();
    void restoreWhereTheFolderTakesNoNewFile_data();
    void restoreWhereTheFolderTakesNoNewFile();
    void longSaveNamesAreKept_data();
    void longSaveNamesAreKept();
    void writesKeepWhatTheSaveHas_data();
    void writesKeepWhatTheSaveHas();
};

// Twenty copies kept, the save changed since; one of them is put back. The chosen copy is
// there until the save holds it, and after; nothing is pruned before the write succeeded.
void TestSaveBackups::restoreKeepsTheChosenCopy_data()
{
    QTest::addColumn<bool>("diskFull");      // the save's disk has no room for the new content
    QTest::addColumn<bool>("chooseOldest");  // else the newest
    QTest::newRow("full disk, oldest") << true << true;
    QTest::newRow("full disk, newest") << true << false;
    QTest::newRow("room, oldest") << false << true;
    QTest::newRow("room, newest") << false << false;
}

void TestSaveBackups::restoreKeepsTheChosenCopy()
{
    QFETCH(bool, diskFull);
    QFETCH(bool, chooseOldest);
    FaultSpot spot(diskFull ? Condition::FullDisk : Condition::Normal, QStringLiteral("VARNOW00.SAV"),
                   FakeGame::defaultSaveBytes());
    if (!spot.skipReason().isEmpty())
        QSKIP(qPrintable(spot.skipReason()));
    FakeAppDir appDir;
    // Each run keeps the save as it then was: byte 0x10 tells the copies apart. Changed in
    // place, the save needs no new block even on the full disk.
    for (int run = 0; run < SaveBackups::keptPerSave; ++run) {
        QCOMPARE(writeInPlace(spot.path(), {{0x10, QByteArray(1, char(run + 1))}}, paths::WinePrefixes()), WriteStatus::Ok);
        SaveBackups backups(appDir.path());
        QCOMPARE(backups.beforeWrite(spot.path(), paths::WinePrefixes()), std::nullopt);
    }
    QCOMPARE(writeInPlace(spot.path(), {{0x10, QByteArray(1, char(0x7F))}}, paths::WinePrefixes()), WriteStatus::Ok);
    const QByteArray saveBefore = readAll(spot.path());
    const QList<savebackuplist::KeptCopy> copies = keptCopies(appDir.path(), spot.path());
    QCOMPARE(copies.size(), SaveBackups::keptPerSave);
    const QMap<QString, QByteArray> before = filesOf(copies);
    const QString chosen = chooseOldest ? copies.last().path : copies.first().path;
    const QByteArray chosenBytes = before.value(chosen);
    QCOMPARE(chosenBytes.at(0x10), char(chooseOldest ? 1 : SaveBackups::keptPerSave));

    const WriteOutcome outcome = restoreRun(appDir.path(), spot.path(), chosen);
    QCOMPARE(outcome.message.has_value(), diskFull);
    QCOMPARE(readAll(spot.path()), diskFull ? saveBefore : chosenBytes);
    QCOMPARE(readAll(chosen), chosenBytes);

    const QMap<QString, QByteArray> after = filesOf(keptCopies(appDir.path(), spot.path()));
    if (diskFull) {
        // Every copy as it was, and the save as it was before the restore kept besides.
        QCOMPARE(after.size(), SaveBackups::keptPerSave + 1);
        for (auto it = before.begin(); it != before.end(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
    } else {
        QCOMPARE(after.size(), SaveBackups::keptPerSave);
        QVERIFY(after.values().contains(saveBefore));
    }
}

// A run stopped while it copies the save (here by the file size limit, which kills the
// process in the middle of the copy's writes): no copy under a copy's name holds less than
// the save, so the list never offers a cut copy, and the save is untouched.
void TestSaveBackups::stoppedCopyIsNeverOffered_data()
{
    QTest::addColumn<bool>("restoring");   // else the copy before a write
    QTest::newRow("copy before a write") << false;
    QTest::newRow("copy before a restore") << true;
}

void TestSaveBackups::stoppedCopyIsNeverOffered()
{
    QFETCH(bool, restoring);
    QTemporaryDir gameRoot;
    FakeGame game(gameRoot.path());
    FakeAppDir appDir;
    // Three mebibytes of data, no holes: the copy writes past the limit.
    QByteArray original = FakeGame::defaultSaveBytes();
    original += QByteArray(3 * 1024 * 1024, '\x5A');
    QVERIFY(writeAll(game.savePath(), original));
    QString earlier;
    if (restoring) {
        SaveBackups backups(appDir.path());
        QCOMPARE(backups.beforeWrite(game.savePath(), paths::WinePrefixes()), std::nullopt);
        earlier = backups.takeNewCopy();
        QVERIFY(!earlier.isEmpty());
    }

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const rlimit noCore{0, 0};
        const rlimit oneMiB{1024 * 1024, 1024 * 1024};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &oneMiB);
        if (restoring) {
            restoreRun(appDir.path(), game.savePath(), earlier);
        } else {
            SaveBackups backups(appDir.path());
            backups.beforeWrite(game.savePath(), paths::WinePrefixes());
        }
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ, "the copy was not stopped by the size limit");

    QCOMPARE(readAll(game.savePath()), original);
    const QList<savebackuplist::KeptCopy> copies = keptCopies(appDir.path(), game.savePath());
    QCOMPARE(copies.size(), restoring ? 1 : 0);
    for (const savebackuplist::KeptCopy &copy : copies) {
        QCOMPARE(copy.size, original.size());
        QCOMPARE(readAll(copy.path), original);
    }
}

// The copy (or the save) is swapped for a FIFO between the decision to read it and its open:
// the open never waits for a writer, and nothing is put back from it.
void TestSaveBackups::readsNeverWaitOnAPipe_data()
{
    QTest::addColumn<bool>("restoring");   // else listing
    QTest::addColumn<bool>("swapSave");    // else the copy
    QTest::newRow("list, copy swapped") << false << false;
    QTest::newRow("list, save swapped") << false << true;
    QTest::newRow("restore, copy swapped") << true << false;
}

void TestSaveBackups::readsNeverWaitOnAPipe()
{
    QFETCH(bool, restoring);
    QFETCH(bool, swapSave);
    QTemporaryDir gameRoot;
    FakeGame game(gameRoot.path());
    FakeAppDir appDir;
    QVERIFY(!commitRun(appDir.path(), game.savePath()).note.isEmpty());
    const QByteArray changed = readAll(game.savePath());
    const QList<savebackuplist::KeptCopy> copies = keptCopies(appDir.path(), game.savePath());
    QCOMPARE(copies.size(), 1);
    const QString copy = copies.first().path;
    const QString swapPath = swapSave ? game.savePath() : copy;

    bool swapped = false;
    fileaccess::setBeforeOpenHook([&](const QString &fsPath) {
        if (swapped || QFileInfo(fsPath).absoluteFilePath() != QFileInfo(swapPath).absoluteFilePath())
            return;
        swapped = true;
        QFile::remove(swapPath);
        makeFifo(swapPath);
    });
    const auto cleanup = qScopeGuard([] { fileaccess::setBeforeOpenHook({}); });

    EditingSession session(appDir.path());
    session.changeSavePath(game.savePath());
    auto done = std::async(std::launch::async, [&] {
        if (restoring)
            return session.restoreKeptCopy(copy).message.has_value();
        const QList<savebackuplist::KeptCopy> listed = session.keptCopies();
        return listed.size() == 1;
    });
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        const int unblock = ::open(QFile::encodeName(swapPath).constData(), O_RDWR | O_NONBLOCK);
        done.wait();
        if (unblock >= 0)
            ::close(unblock);
        QFAIL("the open waited on the FIFO");
    }
    QVERIFY2(swapped, "the read did not go through the non-blocking open");
    QVERIFY(done.get());
    QVERIFY(QFileInfo(swapPath).isFile() == false);   // the FIFO is left as it is
    if (!swapSave)
        QCOMPARE(readAll(game.savePath()), changed);
}

// Two saves of one name (the same game in two prefixes) keep their copies apart: each lists
// only its own, a copy of the other is never put back into it, and the other's runs never
// push its copies out.
void TestSaveBackups::copiesBelongToOneSave_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("list") << "list";
    QTest::newRow("restore the other's copy") << "restore";
    QTest::newRow("prune by the other's count") << "prune";
}

void TestSaveBackups::copiesBelongToOneSave()
{
    QFETCH(QString, what);
    QTemporaryDir rootA, rootB;
    FakeGame gameA(rootA.path()), gameB(rootB.path());
    QCOMPARE(QFileInfo(gameA.savePath()).fileName(), QFileInfo(gameB.savePath()).fileName());
    QCOMPARE(writeInPlace(gameB.savePath(), {{0x10, "B"}}, paths::WinePrefixes()), WriteStatus::Ok);
    const QByteArray originalA = readAll(gameA.savePath());
    const QByteArray originalB = readAll(gameB.savePath());
    FakeAppDir appDir;

    QVERIFY(!commitRun(appDir.path(), gameB.savePath()).note.isEmpty());
    const int runsOnA = what == "prune" ? SaveBackups::keptPerSave + 1 : 1;
    for (int run = 0; run < runsOnA; ++run)
        QVERIFY(!commitRun(appDir.path(), gameA.savePath(), 7 + run % 2).note.isEmpty());
    const QByteArray changedB = readAll(gameB.savePath());

    const QList<savebackuplist::KeptCopy> copiesA = keptCopies(appDir.path(), gameA.savePath());
    const QList<savebackuplist::KeptCopy> copiesB = keptCopies(appDir.path(), gameB.savePath());
    QCOMPARE(copiesA.size(), std::min(runsOnA, int(SaveBackups::keptPerSave)));
    QCOMPARE(copiesB.size(), 1);
    QCOMPARE(readAll(copiesB.first().path), originalB);
    QVERIFY(QFileInfo(copiesA.first().path).path() != QFileInfo(copiesB.first().path).path());
    if (what == "list") {
        QCOMPARE(readAll(copiesA.first().path), originalA);
    } else if (what == "restore") {
        const WriteOutcome outcome = restoreRun(appDir.path(), gameB.savePath(), copiesA.first().path);
        QVERIFY(outcome.message);
        QCOMPARE(readAll(gameB.savePath()), changedB);
        QCOMPARE(keptCopies(appDir.path(), gameB.savePath()).size(), 1);
    }
}

// Copies an earlier version kept by the file name alone, directly in backup: listed for a save
// of that name as of unknown origin, never pruned, and put back only when whole.
void TestSaveBackups::earlierVersionCopies_data()
{
    QTest::addColumn<qint64>("length");      // of the earlier copy; -1: the whole save
    QTest::addColumn<QString>("unusable");   // why it cannot be put back; empty: it can
    QTest::newRow("whole") << qint64(-1) << "";
    QTest::newRow("empty (a run stopped at the copy)") << qint64(0) << "空文件";
    QTest::newRow("cut short") << qint64(1024) << "比当前存档短，可能不完整";
}

void TestSaveBackups::earlierVersionCopies()
{
    QFETCH(qint64, length);
    QFETCH(QString, unusable);
    QTemporaryDir gameRoot;
    FakeGame game(gameRoot.path());
    FakeAppDir appDir;
    const QByteArray original = readAll(game.savePath());
    const QDir backupDir(appDir.filePath("backup"));
    QVERIFY(backupDir.mkpath("."));
    // Dated ahead of the run's own copy: it comes first in the list.
    const QString earlier = backupDir.filePath("VARNOW00.SAV.20300101-000000");
    QVERIFY(writeAll(earlier, length < 0 ? original : original.left(length)));
    for (int run = 0; run < SaveBackups::keptPerSave + 1; ++run)
        QVERIFY(!commitRun(appDir.path(), game.savePath(), 7 + run % 2).note.isEmpty());
    const QByteArray changed = readAll(game.savePath());

    const QList<savebackuplist::KeptCopy> copies = keptCopies(appDir.path(), game.savePath());
    QCOMPARE(copies.size(), SaveBackups::keptPerSave + 1);
    QCOMPARE(copies.first().path, earlier);
    QVERIFY(!copies.first().knownOrigin);
    QCOMPARE(copies.first().unusable, unusable);
    QVERIFY(std::all_of(copies.begin() + 1, copies.end(), [](const savebackuplist::KeptCopy &c) { return c.knownOrigin; }));

    const WriteOutcome outcome = restoreRun(appDir.path(), game.savePath(), earlier);
    QCOMPARE(outcome.message.has_value(), !unusable.isEmpty());
    QCOMPARE(readAll(game.savePath()), unusable.isEmpty() ? original : changed);
    QCOMPARE(readAll(earlier), length < 0 ? original : original.left(length));
}

// A save of the given length (sparse past the fake game's bytes), written once by a commit, so
// that one copy of it is kept; `before` is the game's folder before the commit.
struct CommittedSave {
    explicit CommittedSave(qint64 length)
    {
        QFile save(game.savePath());
        if (!save.open(QIODevice::ReadWrite) || !save.resize(length))
            return;
        save.close();
        before.emplace(gameRoot.path());
        valid = !commitRun(appDir.path(), game.savePath()).note.isEmpty();
    }
    QTemporaryDir gameRoot;
    FakeGame game{gameRoot.path()};
    FakeAppDir appDir;
    std::optional<Snapshot> before;
    bool valid = false;
};

// A save far beyond any real one (a sparse gibibyte): its copy is compared by the slots at its
// head and put back whole, holes and length kept.
void TestSaveBackups::largeSavesComparedAndRestored_data()
{
    QTest::addColumn<qint64>("length");
    QTest::newRow("a save's own length") << qint64(FakeGame::saveLength);
    QTest::newRow("sparse 1 GiB") << (qint64(1) << 30);
}

void TestSaveBackups::largeSavesComparedAndRestored()
{
    QFETCH(qint64, length);
    const CommittedSave f(length);
    QVERIFY(f.valid);
    const FakeGame &game = f.game;
    const FakeAppDir &appDir = f.appDir;
    const Snapshot &before = *f.before;

    const QList<savebackuplist::KeptCopy> copies = keptCopies(appDir.path(), game.savePath());
    QCOMPARE(copies.size(), 1);
    QCOMPARE(copies.first().size, length);
    QCOMPARE(copies.first().differingSlots, QList<int>{2});
    QCOMPARE(savebackuplist::describe(copies.first().differingSlots), QStringLiteral("自建武将2 不同"));

    const WriteOutcome outcome = restoreRun(appDir.path(), game.savePath(), copies.first().path);
    QCOMPARE(outcome.message, std::nullopt);
    const QList<Snapshot::Change> changes = before.changesTo(Snapshot(f.gameRoot.path()));
    QVERIFY2(changes.isEmpty(), qPrintable(Snapshot::describe(changes)));
}

// The save's folder takes no new file (not even a temporary one), the save itself can be
// written: the copy is put back through the save's own file, holes and length kept.
void TestSaveBackups::restoreWhereTheFolderTakesNoNewFile_data()
{
    largeSavesComparedAndRestored_data();
}

void TestSaveBackups::restoreWhereTheFolderTakesNoNewFile()
{
    QFETCH(qint64, length);
    const CommittedSave f(length);
    QVERIFY(f.valid);
    const FakeGame &game = f.game;
    const FakeAppDir &appDir = f.appDir;
    const Snapshot &before = *f.before;
    const QList<savebackuplist::KeptCopy> copies = keptCopies(appDir.path(), game.savePath());
    QCOMPARE(copies.size(), 1);

    const QString folder = QFileInfo(game.savePath()).path();
    if (!setImmutable(folder, true))
        QSKIP("cannot make a folder immutable here (chattr, root)");
    const auto undo = qScopeGuard([&] { setImmutable(folder, false); });
    const WriteOutcome outcome = restoreRun(appDir.path(), game.savePath(), copies.first().path);
    setImmutable(folder, false);
    QCOMPARE(outcome.message, std::nullopt);
    const QList<Snapshot::Change> changes = before.changesTo(Snapshot(f.gameRoot.path()));
    QVERIFY2(changes.isEmpty(), qPrintable(Snapshot::describe(changes)));
}

// A save's name up to the file system's limit: its copy's name takes the time after a cut
// name, so the commit keeps a copy and writes, and the copy is listed and put back.
void TestSaveBackups::longSaveNamesAreKept_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("239 bytes") << QString(239, u'a');
    QTest::newRow("240 bytes") << QString(240, u'a');
    QTest::newRow("255 bytes") << QString(251, u'b') + QStringLiteral(".SAV");
    QTest::newRow("255 bytes of Chinese") << QString(85, QChar(0x5B58));
}

void TestSaveBackups::longSaveNamesAreKept()
{
    QFETCH(QString, name);
    QTemporaryDir gameRoot;
    FakeGame game(gameRoot.path());
    FakeAppDir appDir;
    const QString save = QFileInfo(game.savePath()).path() + u'/' + name;
    if (!QFile::rename(game.savePath(), save))
        QSKIP("the file system takes no name this long");
    const QByteArray original = readAll(save);

    const WriteOutcome committed = commitRun(appDir.path(), save);
    QCOMPARE(committed.message, std::nullopt);
    QVERIFY(!committed.note.isEmpty());
    QVERIFY(readAll(save) != original);
    const QList<savebackuplist::KeptCopy> copies = keptCopies(appDir.path(), save);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readAll(copies.first().path), original);

    QCOMPARE(restoreRun(appDir.path(), save, copies.first().path).message, std::nullopt);
    QCOMPARE(readAll(save), original);
    QCOMPARE(QDir(QFileInfo(save).path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

namespace {

// The file's extended attributes (its ACL among them) with their values.
QMap<QByteArray, QByteArray> attributesOf(const QByteArray &path)
{
    QMap<QByteArray, QByteArray> attributes;
    QByteArray names(4096, '\0');
    const ssize_t length = ::listxattr(path.constData(), names.data(), size_t(names.size()));
    for (const QByteArray &name : names.left(std::max<ssize_t>(length, 0)).split('\0')) {
        QByteArray value(4096, '\0');
        const ssize_t size = name.isEmpty() ? -1 : ::getxattr(path.constData(), name.constData(), value.data(), size_t(value.size()));
        if (size >= 0)
            attributes.insert(name, value.left(size));
    }
    return attributes;
}

// An access ACL as the file system keeps it: the owner and a named user may read and write,
// the owning group may read, the mask lets write through (the mode shows it as group write).
QByteArray namedUserAcl()
{
    QByteArray acl;
    const auto le = [&acl](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            acl.append(char(value >> (8 * i)));
    };
    le(2, 4);   // version
    const quint32 none = 0xFFFFFFFF;
    for (const auto &[tag, permissions, id] : {std::tuple{0x01u, 6u, none}, {0x02u, 6u, 4321u}, {0x04u, 4u, none},
                                               {0x10u, 6u, none}, {0x20u, 4u, none}}) {
        le(tag, 2);
        le(permissions, 2);
        le(id, 4);
    }
    return acl;
}

} // namespace

// A commit and a restore put a new file in the save's place: it keeps the save's owner, mode,
// extended attributes and ACL, or the save is written in place.
void TestSaveBackups::writesKeepWhatTheSaveHas_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("what");
    for (const char *operation : {"commit", "restore"}) {
        for (const char *what : {"another owner", "a user attribute", "an ACL"})
            QTest::addRow("%s, %s", operation, what) << operation << what;
    }
}

void TestSaveBackups::writesKeepWhatTheSaveHas()
{
    QFETCH(QString, operation);
    QFETCH(QString, what);
    QTemporaryDir gameRoot;
    FakeGame game(gameRoot.path());
    FakeAppDir appDir;
    const QString save = game.savePath();
    const QByteArray path = QFile::encodeName(save);
    if (operation == "restore")
        QVERIFY(!commitRun(appDir.path(), save).note.isEmpty());
    const QByteArray original = readAll(save);

    if (what == "another owner") {
        if (::geteuid() != 0 || ::chown(path.constData(), 1234, 5678) != 0)
            QSKIP("only root gives a file to another owner");
    } else if (what == "a user attribute") {
        if (::setxattr(path.constData(), "user.varnow", "kept", 4, 0) != 0)
            QSKIP("the file system keeps no user attributes");
    } else {
        const QByteArray acl = namedUserAcl();
        if (::setxattr(path.constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) != 0)
            QSKIP("the file system keeps no ACL");
    }
    struct stat before;
    QCOMPARE(::stat(path.constData(), &before), 0);
    const QMap<QByteArray, QByteArray> attributes = attributesOf(path);
    const QStringList folder = QDir(QFileInfo(save).path()).entryList(QDir::Files | QDir::Hidden);

    QByteArray expected;
    if (operation == "commit") {
        const WriteOutcome outcome = commitRun(appDir.path(), save, 9);
        QCOMPARE(outcome.message, std::nullopt);
        expected = readAll(save);
        QVERIFY(expected != original);
    } else {
        const QList<savebackuplist::KeptCopy> copies = keptCopies(appDir.path(), save);
        QVERIFY(!copies.isEmpty());
        expected = readAll(copies.last().path);
        QVERIFY(expected != original);
        QCOMPARE(restoreRun(appDir.path(), save, copies.last().path).message, std::nullopt);
    }
    QCOMPARE(readAll(save), expected);
    struct stat after;
    QCOMPARE(::stat(path.constData(), &after), 0);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(attributesOf(path), attributes);
    QCOMPARE(QDir(QFileInfo(save).path()).entryList(QDir::Files | QDir::Hidden), folder);
}

QTEST_GUILESS_MAIN(TestSaveBackups)
#include "tst_savebackups.moc"
