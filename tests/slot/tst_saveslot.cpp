/*
 * Tests reading, committing and byte-editing a save through saveslot, CommitSlot and EditSaveByte,
 * plus the texts shown for selector values. Each test builds a Fixture: the fake default save in a
 * temporary game folder, and a SaveBackups rooted in a separate temporary app folder. Commits are
 * checked byte by byte against committedBytes, which spells out the twelve bytes a commit may
 * change. Crash safety is tested by forking a child that runs the commit and kills itself after a
 * chosen write step, counted through the write-step hook. The same hook lets other tests change
 * the save between steps.
 */
#include "testbytes.h"
#include "testfiles.h"
#include "fakegame.h"
#include "fakeprefix.h"
#include "paths.h"
#include "faultfiles.h"
#include "atomicwriter.h"
#include "savebackup.h"
#include "saveslot.h"
#include "selectors.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace savelayout;

namespace {

// The values every commit here writes. commitSlotOneExactBytes checks where each one lands; for
// example, 200 is stored at 0x4A9 as C8.
constexpr SlotValues committed = {10, 5, 7, 3, 200, 150, 100, 120, 6, 1};

// Member order matters: save is built from game's path and backups from appDir's, so both
// temporary folders are declared and initialised first. The constructor then writes before to
// save.
struct Fixture {
    QTemporaryDir appDir;
    QTemporaryDir game;
    QString save = game.filePath("save.dat");
    SaveBackups backups{appDir.path()};
    QByteArray before = FakeGame::defaultSaveBytes();
    Fixture() { writeAll(save, before); }

    // The save as a commit of `values` into `slot` leaves it.
    QByteArray committedBytes(int slot, const SlotValues &values) const
    {
        // Starts from the untouched save and applies exactly the commit's writes: one byte for
        // each value field, the weapon value repeated at weaponStatCopy, and a zero at
        // clearedByCommit. That is ten plus two bytes, each value narrowed to one byte by char.
        QByteArray expected = before;
        for (std::size_t e = 0; e < values.size(); ++e)
            expected[offsetOf(slot, valueFields[e])] = char(values[e]);
        expected[offsetOf(slot, weaponStatCopy)] = char(values[Weapon]);
        expected[offsetOf(slot, clearedByCommit)] = '\0';
        return expected;
    }
};

struct stat statOf(const QString &path)
{
    // Zero-initialised, so a failed stat leaves zeros. Callers compare the owner, mode, inode and
    // block count.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Runs the commit in a child process that is killed (SIGKILL) once the writer has passed
// `steps` of its steps. True when it was killed there; false when it ended by itself first.
bool commitKilledAfter(int steps, const QString &save, int slot, const SlotValues &values, const QString &appDir)
{
    // Forked so that SIGKILL ends only the child, and the parent can inspect the file as a crash
    // would leave it.
    const pid_t child = ::fork();
    if (child == 0) {
        int passed = 0;
        // Counts each step the writer reports and kills the process at the steps-th one, so
        // nothing after that step runs, not even cleanup.
        setWriteStepHook([&](const char *) {
            if (++passed == steps)
                ::raise(SIGKILL);
        });
        // The child makes its own SaveBackups on the same app folder. _exit then ends it without
        // running inherited static destructors or exit handlers, with status 1 when CommitSlot
        // returned a message.
        SaveBackups backups(appDir);
        ::_exit(CommitSlot(save, paths::WinePrefixes(), slot, values, backups) ? 1 : 0);
    }
    int status = 0;
    // Retries when a signal interrupts the wait, so status always comes from the finished child.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A commit that ends before reaching steps exits normally and this returns false, which is
    // what stops the caller's loop.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace

// Slots grouped by subject: loading, committing, single-byte edits and selector texts.
class TestSaveSlot : public QObject {
    Q_OBJECT
private slots:
    void loadsEachSlot_data();
    void loadsEachSlot();
    void shortFilesLoadOnlyWholeSlots_data();
    void shortFilesLoadOnlyWholeSlots();
    void unreadableFilesAreNotOpened();
    void hugeFileLoadsLikeSmallOne();
    void wineDrivePathsInSettings();

    void commitWritesTwelveBytes_data();
    void commitWritesTwelveBytes();
    void commitSlotOneExactBytes();
    void commitRefuses_data();
    void commitRefuses();
    void commitIsAllOrNothing_data();
    void commitIsAllOrNothing();
    void commitReplacesOrWritesInPlace_data();
    void commitReplacesOrWritesInPlace();

    void editByte_data();
    void editByte();
    void editByteRefuses();
    void editByteRefusesBadBoxes_data();
    void editByteRefusesBadBoxes();

    void selectorTexts_data();
    void selectorTexts();
    void outOfRangeMessageNamesEachSelector();
};

void TestSaveSlot::loadsEachSlot_data()
{
    QTest::addColumn<int>("slot");
    // One row for each slot from 1 to slotCount; commitWritesTwelveBytes reuses these rows.
    for (int slot = 1; slot <= slotCount; ++slot)
        QTest::addRow("slot %d", slot) << slot;
}

void TestSaveSlot::loadsEachSlot()
{
    QFETCH(int, slot);
    Fixture f;
    // An empty WinePrefixes means no prefix is known for resolving drive paths; plain host paths
    // need none.
    const std::optional<SaveBuffer> buffer = saveslot::read(f.save, paths::WinePrefixes());
    QVERIFY(buffer);
    QCOMPARE(buffer->length, FakeGame::saveLength);
    QCOMPARE(saveslot::values(*buffer, slot), FakeGame::slotValues(slot));
}

void TestSaveSlot::shortFilesLoadOnlyWholeSlots_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("slotsLoaded");
    // A slot loads only when the file reaches its end: 1718 bytes loads slot 1, and 1909 is one
    // byte short of slot 4, so three slots load.
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("1717 bytes") << 1717 << 0;
    QTest::newRow("1718 bytes") << 1718 << 1;
    QTest::newRow("1909 bytes") << 1909 << 3;
    QTest::newRow("1910 bytes") << 1910 << 4;
}

void TestSaveSlot::shortFilesLoadOnlyWholeSlots()
{
    QFETCH(int, length);
    QFETCH(int, slotsLoaded);
    Fixture f;
    // left(length) cuts the fake save short but keeps its first bytes, so the slots that still fit
    // keep their values.
    QVERIFY(writeAll(f.save, f.before.left(length)));
    const std::optional<SaveBuffer> buffer = saveslot::read(f.save, paths::WinePrefixes());
    QVERIFY(buffer);
    for (int slot = 1; slot <= slotCount; ++slot)
        QCOMPARE(saveslot::values(*buffer, slot).has_value(), slot <= slotsLoaded);
    // No slot number outside 1..4 reads anything, however long the file.
    for (int slot : {-200, -1, 0, slotCount + 1, 100})
        QVERIFY(!saveslot::values(*buffer, slot));
}

void TestSaveSlot::unreadableFilesAreNotOpened()
{
    QTemporaryDir dir;
    // An empty path, a folder, a missing file and a file in a missing folder each give no buffer.
    QVERIFY(!saveslot::read(QString(), paths::WinePrefixes()));
    QVERIFY(!saveslot::read(dir.path(), paths::WinePrefixes()));
    QVERIFY(!saveslot::read(dir.filePath("missing.dat"), paths::WinePrefixes()));
    QVERIFY(!saveslot::read(dir.filePath("no folder/missing.dat"), paths::WinePrefixes()));
    // Reading must create nothing while it tries, so the temporary folder is still empty.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // A device is no save file (made here, never the machine's own; needs root).
    if (makeDeviceNode(dir.filePath("device")))
        QVERIFY(!saveslot::read(dir.filePath("device"), paths::WinePrefixes()));
}

void TestSaveSlot::hugeFileLoadsLikeSmallOne()
{
    // A 1 GiB file, sparse: only the slot area holds data.
    QTemporaryDir dir;
    // The name holds Chinese characters and a space, so the path is not plain ASCII.
    const QString path = dir.filePath("存档 huge.dat");
    QVERIFY(writeAll(path, FakeGame::defaultSaveBytes()));
    // Resizing past the end leaves a hole, so the file reports 1 GiB while only the fake save's
    // bytes hold data.
    QVERIFY(QFile::resize(path, qint64(1) << 30));
    const std::optional<SaveBuffer> buffer = saveslot::read(path, paths::WinePrefixes());
    QVERIFY(buffer);
    QCOMPARE(buffer->length, qint64(1) << 30);
    // At most headLength bytes are kept in memory, while length records the full size; slot 4
    // still lies inside that head.
    QVERIFY(buffer->head.size() <= headLength);
    QCOMPARE(saveslot::values(*buffer, 4), FakeGame::slotValues(4));
}

void TestSaveSlot::wineDrivePathsInSettings()
{
#ifdef Q_OS_WIN
    QSKIP("drive letters are the platform's own");
#endif
    // lu.dat as a player writes it from the game's own settings, with a game in a Wine prefix.
    QTemporaryDir home;
    QTemporaryDir appDir;
    const FakeWinePrefix prefix(home.filePath(".wine"));
    QVERIFY(prefix.isValid());
    const FakeGame game(prefix.driveC() + QStringLiteral("/Program Files (x86)/Varnow"));
    QVERIFY(game.isValid());
    // The save path is in the game's Windows form. The game path differs in letter case from the
    // folders the fake game made, and it still resolves through the prefix.
    const QString savePath = QStringLiteral("C:\\Program Files (x86)\\Varnow\\save\\VARNOW00.SAV");
    const QString gamePath = QStringLiteral("c:\\PROGRAM FILES (X86)\\varnow\\") + FakeGame::executableName;
    // write returns no message when it succeeds; no prefix is needed to store the paths.
    QCOMPARE(settings::write(appDir.path(), savePath, gamePath), std::nullopt);

    // The prefix becomes known only here, for reading and resolving.
    const paths::WinePrefixes prefixes{{prefix.root()}};
    // readLine gives the stored line, or an empty string through value_or, and lastSplit splits it
    // back into the save and game paths.
    const std::optional<settings::Split> split = settings::lastSplit(settings::readLine(appDir.path()).value_or(QString()));
    QVERIFY(split);
    QCOMPARE(split->savePath, savePath);   // the platform's form stays as written
    QCOMPARE(split->gamePath, gamePath);

    const std::optional<SaveBuffer> buffer = saveslot::read(split->savePath, prefixes);
    QVERIFY(buffer);
    for (int slot = 1; slot <= slotCount; ++slot)
        QCOMPARE(saveslot::values(*buffer, slot), FakeGame::slotValues(slot));
    // GameDir gives the game's folder in Windows form, so a Windows subpath can be appended before
    // fsPath maps the whole path into the prefix.
    QVERIFY(QFileInfo(paths::fsPath(*GameDir(split->gamePath) + QStringLiteral("media\\data\\model\\"), prefixes)).isDir());

    // A commit writes the save inside the prefix.
    SaveBackups backups(appDir.path());
    // The commit gets the Windows path and must write the file the fake game keeps inside the
    // prefix, as the reload through game.savePath() confirms.
    QCOMPARE(CommitSlot(split->savePath, prefixes, 2, committed, backups), std::nullopt);
    QCOMPARE(saveslot::values(*saveslot::read(game.savePath(), prefixes), 2), committed);
}

void TestSaveSlot::commitWritesTwelveBytes_data()
{
    // The same rows as loadsEachSlot: one for each slot.
    loadsEachSlot_data();
}

void TestSaveSlot::commitWritesTwelveBytes()
{
    QFETCH(int, slot);
    Fixture f;
    QCOMPARE(CommitSlot(f.save, paths::WinePrefixes(), slot, committed, f.backups), std::nullopt);
    const QByteArray after = readAll(f.save);

    // The expected bytes are built here by hand, apart from committedBytes, so the two
    // descriptions of a commit check each other.
    QByteArray expected = f.before;
    for (std::size_t e = 0; e < committed.size(); ++e)
        expected[offsetOf(slot, valueFields[e])] = char(committed[e]);
    expected[offsetOf(slot, weaponStatCopy)] = char(committed[Weapon]);
    expected[offsetOf(slot, clearedByCommit)] = '\0';
    // Only the slot's own twelve bytes change: no other slot, and not the bytes a
    // two-byte store would have cleared.
    QCOMPARE(differences(expected, after), QList<qint64>());

    // Checked again one at a time, so a failure points straight at the cleared byte or the weapon
    // copy.
    QCOMPARE(after[offsetOf(slot, clearedByCommit)], '\0');
    QCOMPARE(quint8(after[offsetOf(slot, weaponStatCopy)]), quint8(committed[Weapon]));
    // Loading the slot again gives the committed values.
    QCOMPARE(saveslot::values(*saveslot::read(f.save, paths::WinePrefixes()), slot), committed);
}

void TestSaveSlot::commitSlotOneExactBytes()
{
    Fixture f;
    QCOMPARE(CommitSlot(f.save, paths::WinePrefixes(), 1, committed, f.backups), std::nullopt);
    const QByteArray after = readAll(f.save);
    // With committed as declared, slot 1's six bytes from 0x4A9 read 200, 150, 100, 120, 5, 6 and
    // the four from 0x6A3 read 3, 10, 0, 7. Bytes 0x6B3 and 0x6B5 hold 1 and 5. That makes twelve
    // bytes; the 0 is the cleared byte, and 5 appears twice because one is the weapon copy.
    QCOMPARE(after.mid(0x4A9, 6), QByteArray("\xC8\x96\x64\x78\x05\x06"));
    QCOMPARE(after.mid(0x6A3, 4), QByteArray("\x03\x0A\x00\x07", 4));
    QCOMPARE(after[0x6B3], '\x01');
    QCOMPARE(after[0x6B5], '\x05');
    // The bytes just outside each written run must be untouched, which catches a write that spills
    // by one byte.
    for (const qint64 kept : {0x4A8, 0x4AF, 0x6A2, 0x6A7, 0x6B2, 0x6B4, 0x6B6})
        QCOMPARE(after[kept], f.before[kept]);
    QCOMPARE(after.size(), f.before.size());

    // The first write of the run kept the old file.
    const QList<SaveBackups::Kept> copies = f.backups.copiesOf(f.save, paths::WinePrefixes());
    // Exactly one backup exists, and it holds the bytes from before the commit.
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readAll(copies.first().path), f.before);
}

void TestSaveSlot::commitRefuses_data()
{
    QTest::addColumn<QString>("target");    // relative to the game folder; "" = empty path
    QTest::addColumn<QString>("message");
    QTest::newRow("empty path") << "" << "请先填写游戏存档文件的路径！";
    QTest::newRow("missing file") << "missing.dat" << "记录文件没有找到！";
    QTest::newRow("missing folder") << "none/missing.dat" << "记录文件没有找到！";
    // A file that is there but cannot be written is told so, in the words of the name write
    // and the byte edit, never as "not found".
    const QString unwritable = QStringLiteral("存档文件无法写入（只读、是文件夹或被其他程序占用），没有写入任何内容！");
    QTest::newRow("a folder") << "folder" << unwritable;
    QTest::newRow("a FIFO") << "fifo" << unwritable;
    QTest::newRow("a device") << "device" << unwritable;
    QTest::newRow("immutable save") << "save.dat" << unwritable;
}

void TestSaveSlot::commitRefuses()
{
    QFETCH(QString, target);
    QFETCH(QString, message);
    Fixture f;
    QVERIFY(QDir(f.game.path()).mkdir("folder"));
    // An empty target becomes an empty path, not the game folder itself.
    const QString path = target.isEmpty() ? QString() : f.game.filePath(target);
    // The entries the game folder must hold afterwards, in sorted order. A FIFO or device name
    // sorts before folder, hence prepend.
    QStringList entries{"folder", "save.dat"};
    if (target == "fifo")
        QVERIFY(makeFifo(path));
    if (target == "device" && !makeDeviceNode(path))
        QSKIP("mknod needs root");
    if (target == "fifo" || target == "device")
        entries.prepend(target);
    // chattr needs filesystem support and privileges; without them the row is skipped.
    if (target == "save.dat" && !setImmutable(path, true))
        QSKIP("chattr +i is not possible here");
    const std::optional<Message> result = CommitSlot(path, paths::WinePrefixes(), 1, committed, f.backups);
    // Cleared right after the commit, before any check can return, so the temporary folder can
    // still be removed.
    if (target == "save.dat")
        setImmutable(path, false);
    QVERIFY(result);
    QCOMPARE(result->text, message);
    QCOMPARE(result->title, QStringLiteral("错误"));
    // No temporary copy or backup may be left in the game folder, hidden or not, and the subfolder
    // must stay empty.
    QCOMPARE(QDir(f.game.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden), entries);
    QVERIFY(QDir(f.game.filePath("folder")).isEmpty());
    QCOMPARE(readAll(f.save), f.before);
}

void TestSaveSlot::commitIsAllOrNothing_data()
{
    QTest::addColumn<QString>("target");   // what the save path names
    QTest::addColumn<int>("slot");
    QTest::newRow("the save, slot 1") << "save" << 1;
    QTest::newRow("the save, slot 4") << "save" << 4;
    QTest::newRow("a link to the save") << "link" << 2;
    QTest::newRow("another user's save, mode 0640") << "owned" << 3;
}

// The commit's bytes lie in two blocks apart. Killed after any step of its write, the save
// holds the old bytes or the new ones, never a slot whose two weapon bytes disagree; its
// name, owner and mode stay.
void TestSaveSlot::commitIsAllOrNothing()
{
#ifdef Q_OS_WIN
    QSKIP("kills a forked child");
#endif
    QFETCH(QString, target);
    QFETCH(int, slot);
    Fixture f;
    QString path = f.save;
    // The save path becomes a symbolic link, and the commit must write the file it points to.
    if (target == "link") {
        path = f.game.filePath("link.dat");
        QVERIFY(QFile::link(f.save, path));
    }
    if (target == "owned") {
        // Giving the file to another user needs root.
        if (::geteuid() != 0)
            QSKIP("chown needs root");
        // Other ids and mode 0640, so a replacement file created by this process would show a
        // different owner or mode.
        QVERIFY(::chown(QFile::encodeName(f.save).constData(), 1234, 5678) == 0);
        QVERIFY(::chmod(QFile::encodeName(f.save).constData(), 0640) == 0);
    }
    // Stats the real save, not the link, so the owner and mode are those of the file being
    // written.
    const struct stat owner = statOf(f.save);
    const QByteArray after = f.committedBytes(slot, committed);

    int kills = 0;
    // Kills the commit after step 1, 2 and so on, until a run finishes by itself; 19 steps is the
    // cap.
    for (int steps = 1; steps < 20; ++steps) {
        QVERIFY(writeAll(f.save, f.before));   // through the same inode: owner and mode stay
        const bool killed = commitKilledAfter(steps, path, slot, committed, f.appDir.path());
        const QByteArray left = readAll(f.save);
        // On failure the message gives how many bytes differ from before, next to how many a full
        // commit changes, to show how far the write got.
        QVERIFY2(left == f.before || left == after,
                 qPrintable(QStringLiteral("killed after step %1: bytes %2 of %3 changed")
                                .arg(steps)
                                .arg(differences(f.before, left).size())
                                .arg(differences(f.before, after).size())));
        // A link must still be a link afterwards, so a new file must not have taken the link's
        // name.
        QCOMPARE(QFileInfo(path).isSymLink(), target == "link");
        const struct stat now = statOf(f.save);
        QCOMPARE(now.st_uid, owner.st_uid);
        QCOMPARE(now.st_gid, owner.st_gid);
        QCOMPARE(now.st_mode, owner.st_mode);
        // A commit that finished by itself must have written everything, and it ends the loop.
        if (!killed) {
            QCOMPARE(left, after);   // a commit that was not cut off wrote it all
            break;
        }
        ++kills;
    }
    QVERIFY2(kills >= 3, "the write has steps to be cut off at");
    // What a kill can leave is a hidden copy that never took the save's name.
    for (const QString &name : QDir(f.game.path()).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Apart from the save and the link, only leftover copies whose names start with
        // .save.dat.new- may exist.
        if (name != "save.dat" && name != "link.dat")
            QVERIFY2(name.startsWith(".save.dat.new-"), qPrintable(name));
    }
}

void TestSaveSlot::commitReplacesOrWritesInPlace_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("replaced");   // a new file took the name; else the same inode was written
    QTest::newRow("a plain save is replaced") << "plain" << true;
    // A hard link gives the inode a second name. Replacing the file would split the two names
    // apart, so the write goes in place and both names see it.
    QTest::newRow("a save with a second name is written in place") << "hard link" << false;
    // A folder where no new file can be created, so only an in-place write is possible.
    QTest::newRow("a folder that refuses new files: in place") << "immutable folder" << false;
    QTest::newRow("a sparse gigabyte is written in place") << "huge" << false;
    QTest::newRow("a file put in the save's place meanwhile is left alone") << "swapped" << false;
    QTest::newRow("bytes the game writes into the save meanwhile are kept") << "written meanwhile" << false;
}

// Where no copy can take the save's place, the commit still writes its twelve bytes, in place;
// a save that is no longer the file that was read is not written at all.
void TestSaveSlot::commitReplacesOrWritesInPlace()
{
    QFETCH(QString, place);
    QFETCH(bool, replaced);
    Fixture f;
    if (place == "hard link")
        QVERIFY(::link(QFile::encodeName(f.save).constData(), QFile::encodeName(f.game.filePath("second.dat")).constData()) == 0);
    if (place == "huge") {
        QVERIFY(QFile::resize(f.save, qint64(1) << 30));
    }
    if (place == "immutable folder" && !setImmutable(f.game.path(), true))
        QSKIP("chattr +i is not possible here");
    const QString other = f.game.filePath("other.dat");
    // A shorter file of 1900 bytes whose content tells it apart from the save.
    const QByteArray otherBytes = FakeGame::defaultSaveBytes().left(1900);
    if (place == "swapped") {
        QVERIFY(writeAll(other, otherBytes));
        // When the writer reports copy flushed, the save is moved away to moved.dat and another
        // file is put in its place.
        setWriteStepHook([&](const char *step) {
            if (QByteArray(step) == "copy flushed") {
                QFile::rename(f.save, f.game.filePath("moved.dat"));
                QFile::rename(other, f.save);
            }
        });
    }
    // The game saves in place while the copy is made: the copy would put the old bytes back.
    QByteArray gameWrote = f.before;
    // The same change the hook makes, GAME at 0x10, kept for comparing afterwards.
    gameWrote.replace(0x10, 4, "GAME");
    if (place == "written meanwhile") {
        setWriteStepHook([&](const char *step) {
            if (QByteArray(step) == "copy flushed") {
                QFile game(f.save);
                // A QVERIFY failure here returns only from the lambda: it is recorded, but the
                // commit goes on.
                QVERIFY(game.open(QIODevice::ReadWrite) && game.seek(0x10) && game.write("GAME") == 4);
            }
        });
    }
    const struct stat old = statOf(f.save);
    const std::optional<Message> result = CommitSlot(f.save, paths::WinePrefixes(), 2, committed, f.backups);
    // Cleared at once, because the hooks capture this function's locals by reference.
    setWriteStepHook({});
    if (place == "immutable folder")
        setImmutable(f.game.path(), false);

    const struct stat now = statOf(f.save);
    if (place == "swapped" || place == "written meanwhile") {
        // Nothing was written, and the player is told why, not sent to the backup, which is
        // older than what the game wrote.
        QVERIFY(result);
        QVERIFY2(result->text.contains(QStringLiteral("写入期间游戏改写了存档文件")), qPrintable(result->text));
        QVERIFY(!result->text.contains(QStringLiteral("备份")));
        if (place == "swapped") {
            // The file moved in keeps its bytes, the original survives unchanged as moved.dat, and
            // no copy is left behind.
            QCOMPARE(readAll(f.save), otherBytes);
            QCOMPARE(readAll(f.game.filePath("moved.dat")), f.before);
            QCOMPARE(QDir(f.game.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"moved.dat", "save.dat"}));
        } else {
            // The game's in-place write survives and nothing else changed, so the commit wrote
            // nothing at all.
            QCOMPARE(differences(readAll(f.save), gameWrote), QList<qint64>());
            QCOMPARE(QDir(f.game.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"save.dat"}));
        }
        return;
    }
    QCOMPARE(result, std::nullopt);
    // A changed inode means a new file took the name; the replaced column says which outcome is
    // expected.
    QCOMPARE(now.st_ino != old.st_ino, replaced);
    const QByteArray expected = f.committedBytes(2, committed);
    if (place == "huge") {
        QCOMPARE(QFileInfo(f.save).size(), qint64(1) << 30);
        // Only the first expected.size() bytes are compared; the rest of the gigabyte is a hole.
        QCOMPARE(readAt(f.save, 0, expected.size()), expected);
        // st_blocks counts 512-byte units, so the limit is 32 MiB, far below the 1 GiB a full
        // rewrite would fill.
        QVERIFY(now.st_blocks < 64 * 1024);   // still sparse: no gigabyte was written
    } else {
        QCOMPARE(differences(readAll(f.save), expected), QList<qint64>());
    }
    if (place == "hard link")
        QCOMPARE(readAll(f.game.filePath("second.dat")), expected);   // both names see the commit
    // Only the save may remain, plus its second name in the hard-link row; no temporary file may
    // be left.
    QStringList names{"save.dat"};
    if (place == "hard link")
        names.append("second.dat");
    QCOMPARE(QDir(f.game.path()).entryList(QDir::Files | QDir::Hidden), names);
}

void TestSaveSlot::editByte_data()
{
    QTest::addColumn<QString>("offset");
    QTest::addColumn<QString>("value");
    QTest::addColumn<qint64>("at");
    QTest::addColumn<char>("byte");
    QTest::addColumn<QString>("note");   // what the window says after the write
    // Offsets and values are hex text in either letter case, with leading zeros allowed. The note
    // prints the offset without leading zeros and the value as two digits: 0006 and 5 become 6 and
    // 05.
    QTest::newRow("6A4 = 2B") << "6A4" << "2B" << qint64(0x6A4) << '\x2B' << "已在地址 6A4 写入值 2B";
    QTest::newRow("lower case") << "6a4" << "2b" << qint64(0x6A4) << '\x2B' << "已在地址 6A4 写入值 2B";
    QTest::newRow("leading zeros, one digit") << "0006" << "5" << qint64(6) << '\x05' << "已在地址 6 写入值 05";
    QTest::newRow("zero at zero") << "0" << "0" << qint64(0) << '\0' << "已在地址 0 写入值 00";
    QTest::newRow("last byte") << "7FF" << "FF" << qint64(0x7FF) << '\xFF' << "已在地址 7FF 写入值 FF";
    // The fake save is 2048 bytes, so 0x7FF is its last byte and 0x800 one past it. Writing at
    // 0x800 lengthens the file to 2049, and writing at 0xFFFFF lengthens it to 0x100000 = 1048576,
    // with zeros in between.
    QTest::newRow("just past the end") << "800" << "1" << qint64(0x800) << '\x01'
                                       << "已在地址 800 写入值 01，存档文件由 2048 字节加长到 2049 字节";
    QTest::newRow("largest offset") << "FFFFF" << "80" << qint64(0xFFFFF) << '\x80'
                                    << "已在地址 FFFFF 写入值 80，存档文件由 2048 字节加长到 1048576 字节";
}

void TestSaveSlot::editByte()
{
    QFETCH(QString, offset);
    QFETCH(QString, value);
    QFETCH(qint64, at);
    QFETCH(char, byte);
    QFETCH(QString, note);
    Fixture f;
    ByteEdit written;
    // written receives the offset, value and lengths as numbers, and byteEditNote turns them into
    // the window's note.
    QCOMPARE(EditSaveByte(f.save, paths::WinePrefixes(), offset, value, f.backups, &written), std::nullopt);
    QByteArray expected = f.before;
    if (at >= expected.size())
        expected.append(QByteArray(at + 1 - expected.size(), '\0'));   // lengthened to offset + 1
    expected[at] = byte;
    QCOMPARE(readAll(f.save), expected);

    // What was written, as numbers, for the window's note.
    QCOMPARE(written.offset, at);
    QCOMPARE(written.value, quint8(byte));
    QCOMPARE(written.lengthBefore, qint64(f.before.size()));
    QCOMPARE(written.lengthAfter, qint64(expected.size()));
    QCOMPARE(byteEditNote(written), note);
}

void TestSaveSlot::editByteRefuses()
{
    Fixture f;
    // The ByteEdit pointer may be left out when the caller does not need the numbers.
    const std::optional<Message> empty = EditSaveByte(QString(), paths::WinePrefixes(), "0", "1", f.backups);
    QVERIFY(empty);
    QCOMPARE(empty->text, QStringLiteral("请先填写游戏存档文件的路径！"));
    // A missing file is refused and not created; a folder given as the path is refused as well.
    QVERIFY(EditSaveByte(f.game.filePath("missing.dat"), paths::WinePrefixes(), "0", "1", f.backups));
    QVERIFY(!QFile::exists(f.game.filePath("missing.dat")));
    QVERIFY(EditSaveByte(f.game.path(), paths::WinePrefixes(), "0", "1", f.backups));
    QCOMPARE(readAll(f.save), f.before);
}

void TestSaveSlot::editByteRefusesBadBoxes_data()
{
    QTest::addColumn<QString>("offset");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");   // the whole text, or the part that names the box
    QTest::newRow("both empty") << "" << "" << "请先填写要修改的地址（16进制）！";
    QTest::newRow("empty offset") << "" << "2B" << "请先填写要修改的地址（16进制）！";
    QTest::newRow("empty value") << "6A4" << "" << "请先填写要写入的值（16进制）！";
    QTest::newRow("G1 offset") << "G1" << "2B" << "地址“G1”";
    QTest::newRow("zz value") << "6A4" << "zz" << "值“zz”";
    // Only bare ASCII hex digits are accepted: a leading blank, 0x, a minus sign, a Chinese
    // character or a fullwidth digit each get the box refused.
    QTest::newRow("leading blank") << " 6A" << "2B" << "地址“ 6A”";
    QTest::newRow("0x prefix") << "0x10" << "2B" << "地址“0x10”";
    QTest::newRow("minus") << "6A4" << "-1" << "值“-1”";
    QTest::newRow("chinese digit") << "6A4" << "亚1" << "值“亚1”";
    QTest::newRow("fullwidth digit") << "６A4" << "2B" << "地址“６A4”";
}

// An empty box or a character that is no hex digit would write 0 or a shifted value.
void TestSaveSlot::editByteRefusesBadBoxes()
{
    QFETCH(QString, offset);
    QFETCH(QString, value);
    QFETCH(QString, message);
    Fixture f;
    const std::optional<Message> refused = EditSaveByte(f.save, paths::WinePrefixes(), offset, value, f.backups);
    QVERIFY(refused);
    QCOMPARE(refused->title, QStringLiteral("错误"));
    // Messages that begin with 请 are the whole prompt for an empty box. The others are only the
    // part that quotes the bad box with its text.
    if (message.startsWith(u'请'))
        QCOMPARE(refused->text, message);
    else
        QVERIFY2(refused->text.contains(message), qPrintable(refused->text));
    // A refused edit leaves the save exactly as it was.
    QCOMPARE(readAll(f.save), f.before);
    QVERIFY(!QFileInfo::exists(f.appDir.filePath("backup")));   // nothing to keep a copy for
}

void TestSaveSlot::selectorTexts_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    // The selector numbers are those selectors::text takes. Positions with no name show as decimal
    // text, as life 240, attack 7, items 0 and costume 6 do, while costume 0 gets its own text.
    QTest::newRow("appearance 42") << 1 << 42 << "新男";
    QTest::newRow("appearance 43") << 1 << 43 << "新女";
    QTest::newRow("weapon 42") << 2 << 42 << "巨剑";
    QTest::newRow("weapon 43") << 2 << 43 << "细剑";
    QTest::newRow("weapon 44") << 2 << 44 << "剑";
    QTest::newRow("weapon 45") << 2 << 45 << "枪";
    QTest::newRow("weapon 46") << 2 << 46 << "戟";
    QTest::newRow("moveset 44") << 3 << 44 << "剑";
    QTest::newRow("moveset 46") << 3 << 46 << "戟";
    QTest::newRow("voice 42") << 4 << 42 << "新男";
    QTest::newRow("voice 43") << 4 << 43 << "新女";
    QTest::newRow("life 240") << 5 << 240 << "240";
    QTest::newRow("attack 7") << 7 << 7 << "7";
    QTest::newRow("items 0") << 9 << 0 << "0";
    QTest::newRow("gender 0") << 10 << 0 << "男";
    QTest::newRow("gender 1") << 10 << 1 << "女";
    QTest::newRow("costume 0") << 11 << 0 << "保持当前服装不变";
    QTest::newRow("costume 6") << 11 << 6 << "6";
}

void TestSaveSlot::selectorTexts()
{
    QFETCH(int, selector);
    QFETCH(int, position);
    QFETCH(QString, text);
    QCOMPARE(selectors::text(selector, position), text);
}

void TestSaveSlot::outOfRangeMessageNamesEachSelector()
{
    // An empty list of out-of-range values gives no message.
    QCOMPARE(selectors::outOfRangeMessage(2, {}), std::nullopt);
    // Each pair is a selector number and its value. The message names the slot given first, lists
    // the pairs in order with each one's maximum, and uses a different title from the error title
    // used elsewhere.
    const std::optional<Message> message = selectors::outOfRangeMessage(2, {{1, 48}, {5, 250}, {10, 3}});
    QVERIFY(message);
    QCOMPARE(message->title, QStringLiteral("注意"));
    // startsWith allows further text after the listed values.
    QVERIFY2(message->text.startsWith(QStringLiteral("自建武将2的存档中有超出范围的值：武将外型 48（最大 43）、"
                                                     "体力 250（最大 240）、性别 3（最大 1）。")),
             qPrintable(message->text));
}

QTEST_GUILESS_MAIN(TestSaveSlot)
#include "tst_saveslot.moc"
