// Every operation that touches a player's file, against every bad place the file can be in.
// Each row checks that the operation returns (no hang on a pipe, no crash), that no byte
// changed beyond the bytes the operation names, and that a failure is reported.

#include "testfiles.h"
#include "chartable.h"
#include "fakegame.h"
#include "faultspot.h"
#include "namewrite.h"
#include "savebackup.h"
#include "saveslot.h"
#include "settings.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace faults;
using namespace savelayout;

Q_DECLARE_METATYPE(faults::Condition)

namespace {

// How an operation must end in a condition.
enum class Expect {
    Writes,    // succeeds; only the bytes it names change (a short file may grow to hold them)
    Refused,   // a message, and nothing changed
    Quiet,     // no message, and nothing changed
};

const QByteArray saveBytes = FakeGame::defaultSaveBytes();
constexpr SlotValues newValues = {10, 5, 7, 3, 200, 150, 100, 120, 6, 1};

// Conditions in which the file cannot be opened for writing at all.
bool unwritable(Condition c)
{
    switch (c) {
    case Condition::MissingFile:
    case Condition::MissingFolder:
    case Condition::FolderInPlace:
    case Condition::Fifo:
    case Condition::DeviceNode:
    case Condition::LinkToDevice:
    case Condition::Immutable:
        return true;
    default:
        return false;
    }
}

// Runs in the spot's folder tree and checks the outcome against the expectation:
// `allowed` are the offsets of the file that the operation may change.
void checkOutcome(const FaultSpot &spot, const Snapshot &before, const std::optional<Message> &message,
                  Expect expect, const QList<qint64> &allowed, qint64 oldSize)
{
    const QList<Snapshot::Change> changes = before.changesTo(Snapshot(spot.root()));
    switch (expect) {
    case Expect::Refused:
        QVERIFY2(message, "a failure that changes nothing must still be reported");
        QVERIFY2(changes.isEmpty(), qPrintable(Snapshot::describe(changes)));
        break;
    case Expect::Quiet:
        QVERIFY2(!message, qPrintable(message ? message->text : QString()));
        QVERIFY2(changes.isEmpty(), qPrintable(Snapshot::describe(changes)));
        break;
    case Expect::Writes: {
        QVERIFY2(!message, qPrintable(message ? message->text : QString()));
        const QString file = QDir(spot.root()).relativeFilePath(spot.path());
        for (const Snapshot::Change &change : changes) {
            QVERIFY2(change.path == file, qPrintable(Snapshot::describe(changes)));
            QVERIFY2(change.what == u"bytes" || change.what.startsWith(u"size"), qPrintable(Snapshot::describe(changes)));
            for (qint64 offset : change.offsets) {
                // A file shorter than the offsets grows, with zeros up to them.
                QVERIFY2(allowed.contains(offset) || offset >= oldSize,
                         qPrintable(QStringLiteral("byte %1 changed").arg(offset, 0, 16)));
            }
        }
        break;
    }
    }
}

qint64 sizeBefore(Condition c)
{
    switch (c) {
    case Condition::Empty: return 0;
    case Condition::Short: return 100;
    case Condition::Sparse1GiB: return qint64(1) << 30;
    default: return saveBytes.size();
    }
}

QList<qint64> range(qint64 from, qint64 count)
{
    QList<qint64> offsets;
    for (qint64 i = 0; i < count; ++i)
        offsets.append(from + i);
    return offsets;
}

// The twelve bytes of a commit of slot 2.
QList<qint64> commitOffsets()
{
    QList<qint64> offsets;
    for (const Field &f : valueFields)
        offsets.append(offsetOf(2, f));
    offsets << offsetOf(2, weaponStatCopy) << offsetOf(2, clearedByCommit);
    return offsets;
}

// A save-writing operation of the window: its name and how to run it.
using SaveWriter = std::function<std::optional<Message>(const QString &path, SaveBackups &backups)>;

struct SaveOperation {
    const char *name;
    SaveWriter run;
    QList<qint64> offsets;
};

QList<SaveOperation> saveOperations()
{
    namecodes::NameCodes codes{QStringLiteral("8260"), QStringLiteral("8281"), QStringLiteral("824F"), QString()};
    return {
        {"commit", [](const QString &path, SaveBackups &b) { return CommitSlot(path, 2, newValues, b); },
         commitOffsets()},
        {"name write", [codes](const QString &path, SaveBackups &b) { return namewrite::writeName(path, 2, codes, b); },
         range(offsetOf(2, nameField), nameLength)},
        {"byte edit",
         [](const QString &path, SaveBackups &b) { return EditSaveByte(path, QStringLiteral("6A4"), QStringLiteral("2B"), b); },
         {0x6A4}},
    };
}

// Whole-file writers of the program's own text files, in AppDir.
struct TextFileOperation {
    const char *name;
    const char *fileName;
    std::function<std::optional<Message>(const QString &appDir)> write;
    QByteArray expected;   // the file's bytes after a successful write over `old`
};

const QByteArray oldLuDat = QByteArrayLiteral("old\xA1\xFE" "line\r\n");
const QByteArray oldMingzi = QByteArrayLiteral("\xD1\xC7" "889F\r\n");

QList<TextFileOperation> textFileOperations()
{
    return {
        {"lu.dat", "lu.dat",
         [](const QString &appDir) { return settings::write(appDir, QStringLiteral("s"), QStringLiteral("g")); },
         QByteArrayLiteral("s\xA1\xFEg\r\n")},
        {"mingzi.txt", "mingzi.txt",
         [](const QString &appDir) { return chartable::addRecord(appDir, QStringLiteral("亚"), QStringLiteral("88A0")); },
         QByteArrayLiteral("\xD1\xC7" "889F\xD1\xC7" "88A0\r\n")},
    };
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void slotLoad_data();
    void slotLoad();
    void saveWrites_data();
    void saveWrites();
    void saveBackupFolder_data();
    void saveBackupFolder();
    void textFileWrites_data();
    void textFileWrites();
    void textFileReads_data();
    void textFileReads();
};

void TestFaults::slotLoad_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<bool>("loads");
    for (Condition c : all()) {
        const bool loads = !unwritable(c) || c == Condition::Immutable;
        QTest::addRow("%s", qPrintable(name(c))) << c << (loads && c != Condition::Empty && c != Condition::Short);
    }
}

void TestFaults::slotLoad()
{
    QFETCH(Condition, condition);
    QFETCH(bool, loads);
    FaultSpot spot(condition, QStringLiteral("VARNOW00.SAV"), saveBytes);
    if (!spot.skipReason().isEmpty())
        QSKIP(qPrintable(spot.skipReason()));
    const Snapshot before(spot.root());

    const std::optional<SaveBuffer> buffer = saveslot::read(spot.path());
    const std::optional<SlotValues> values = buffer ? saveslot::values(*buffer, 4) : std::nullopt;
    QCOMPARE(values.has_value(), loads);
    if (loads)
        QCOMPARE(*values, FakeGame::slotValues(4));
    QVERIFY(before.changesTo(Snapshot(spot.root())).isEmpty());
}

void TestFaults::saveWrites_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<int>("operation");
    QTest::addColumn<Expect>("expect");
    const QList<SaveOperation> operations = saveOperations();
    for (int op = 0; op < operations.size(); ++op) {
        for (Condition c : all()) {
            QTest::addRow("%s, %s", operations[op].name, qPrintable(name(c)))
                << c << op << (unwritable(c) ? Expect::Refused : Expect::Writes);
        }
    }
}

void TestFaults::saveWrites()
{
    QFETCH(Condition, condition);
    QFETCH(int, operation);
    QFETCH(Expect, expect);
    const SaveOperation op = saveOperations().at(operation);
    FaultSpot spot(condition, QStringLiteral("VARNOW00.SAV"), saveBytes);
    if (!spot.skipReason().isEmpty())
        QSKIP(qPrintable(spot.skipReason()));
    QTemporaryDir appDir;
    SaveBackups backups(appDir.path());
    const Snapshot before(spot.root());

    const std::optional<Message> message = op.run(spot.path(), backups);
    checkOutcome(spot, before, message, expect, op.offsets, sizeBefore(condition));
    if (QTest::currentTestFailed())
        return;

    // A write keeps the save as it was in the backup folder; a refusal makes no copy of it.
    const QStringList copies = QDir(backups.backupDir()).entryList(QDir::Files);
    if (expect == Expect::Writes && condition != Condition::Empty) {
        QCOMPARE(copies.size(), 1);
        if (condition != Condition::Sparse1GiB)
            QCOMPARE(readAll(QDir(backups.backupDir()).filePath(copies[0])), saveBytes.left(sizeBefore(condition)));
    } else if (expect == Expect::Refused) {
        QVERIFY2(copies.isEmpty(), qPrintable(copies.join(u' ')));
    }
}

// The backup folder in AppDir in a bad state: a save write must not go ahead without its copy.
void TestFaults::saveBackupFolder_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<bool>("writes");
    QTest::newRow("appdir missing") << Condition::MissingFolder << true;
    QTest::newRow("file in the folder's place") << Condition::Empty << false;
    QTest::newRow("immutable folder") << Condition::Immutable << false;
    QTest::newRow("full disk") << Condition::FullDisk << false;
    QTest::newRow("chinese appdir") << Condition::ChinesePath << true;
    QTest::newRow("appdir with blanks and % & ^ !") << Condition::OddCharsPath << true;
}

void TestFaults::saveBackupFolder()
{
    QFETCH(Condition, condition);
    QFETCH(bool, writes);
    QTemporaryDir game;
    const QString save = game.filePath(QStringLiteral("VARNOW00.SAV"));
    QVERIFY(writeAll(save, saveBytes));

    // The spot's file is the backup folder itself (or what stands in its place).
    FaultSpot spot(condition, QStringLiteral("backup"), {});
    if (!spot.skipReason().isEmpty())
        QSKIP(qPrintable(spot.skipReason()));
    if (condition == Condition::Immutable || condition == Condition::ChinesePath || condition == Condition::OddCharsPath) {
        // An existing, empty backup folder.
        if (condition == Condition::Immutable) {
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), spot.path()});
            QFile::remove(spot.path());
            QVERIFY(QDir().mkpath(spot.path()));
            if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), spot.path()}) != 0)
                QSKIP("chattr +i not possible here");
        } else {
            QFile::remove(spot.path());
            QVERIFY(QDir().mkpath(spot.path()));
        }
    }
    if (condition == Condition::FullDisk)
        QFile::remove(spot.path());   // the folder is made on the full disk by the backup itself
    SaveBackups backups(spot.folder());
    const std::optional<Message> message = CommitSlot(save, 2, newValues, backups);
    if (condition == Condition::Immutable)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), spot.path()});

    QCOMPARE(!message, writes);
    QCOMPARE(readAll(save) != saveBytes, writes);
}

void TestFaults::textFileWrites_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<int>("operation");
    QTest::addColumn<Expect>("expect");
    const QList<TextFileOperation> operations = textFileOperations();
    for (int op = 0; op < operations.size(); ++op) {
        for (Condition c : all()) {
            Expect expect = Expect::Writes;
            if (unwritable(c) && c != Condition::MissingFile)
                expect = Expect::Refused;
            if (c == Condition::FullDisk)
                expect = Expect::Refused;
            QTest::addRow("%s, %s", operations[op].name, qPrintable(name(c))) << c << op << expect;
        }
    }
}

void TestFaults::textFileWrites()
{
    QFETCH(Condition, condition);
    QFETCH(int, operation);
    QFETCH(Expect, expect);
    const TextFileOperation op = textFileOperations().at(operation);
    const QByteArray old = op.fileName == QByteArray("lu.dat") ? oldLuDat : oldMingzi;
    FaultSpot spot(condition, QString::fromLatin1(op.fileName), old, 4);
    if (!spot.skipReason().isEmpty())
        QSKIP(qPrintable(spot.skipReason()));
    const Snapshot before(spot.root());

    const std::optional<Message> message = op.write(spot.folder());
    if (expect == Expect::Refused) {
        checkOutcome(spot, before, message, expect, {}, 0);
        return;
    }
    QVERIFY2(!message, qPrintable(message ? message->text : QString()));
    // A whole-file rewrite: the file holds the new text, and nothing else around it changed.
    QByteArray expected = op.expected;
    if (operation == 1 && condition != Condition::Normal && condition != Condition::ChinesePath
        && condition != Condition::OddCharsPath) {
        // The table that was there (none, empty, cut short) plus the new record.
        QByteArray table = condition == Condition::Short ? old.left(4) : QByteArray();
        if (condition == Condition::Sparse1GiB)
            table = old.left(old.size() - 2);
        expected = table + QByteArrayLiteral("\xD1\xC7" "88A0\r\n");
    }
    QCOMPARE(readAll(spot.path()), expected);
    for (const Snapshot::Change &change : before.changesTo(Snapshot(spot.root())))
        QCOMPARE(change.path, QDir(spot.root()).relativeFilePath(spot.path()));
}

// Reading a text file of the program never blocks on a pipe and never reads a huge file whole.
void TestFaults::textFileReads_data()
{
    QTest::addColumn<Condition>("condition");
    for (Condition c : all())
        QTest::addRow("%s", qPrintable(name(c))) << c;
}

void TestFaults::textFileReads()
{
    QFETCH(Condition, condition);
    // A line that never ends: in the sparse file the hole follows it.
    FaultSpot luDat(condition, QStringLiteral("lu.dat"), QByteArrayLiteral("a\xA1\xFE" "b"));
    FaultSpot mingzi(condition, QStringLiteral("mingzi.txt"), QByteArrayLiteral("\xD1\xC7" "889F"));
    if (!luDat.skipReason().isEmpty())
        QSKIP(qPrintable(luDat.skipReason()));
    const Snapshot before(luDat.root());
    if (const std::optional<QString> line = settings::readLine(luDat.folder()))
        QVERIFY2(line->size() <= 64 * 1024, qPrintable(QString::number(line->size())));
    QVERIFY(chartable::readTable(mingzi.folder()).size() <= 1024 * 1024);
    QVERIFY(before.changesTo(Snapshot(luDat.root())).isEmpty());
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
