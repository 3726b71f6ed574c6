// Every operation that touches a player's file, against every bad place the file can be in.
// Each row checks that the operation returns (no hang on a pipe, no crash), that no byte
// changed beyond the bytes the operation names, and that a failure is reported.

#include "testfiles.h"
#include "testbytes.h"
#include "chartable.h"
#include "codepage.h"
#include "costumeops.h"
#include "fakegame.h"
#include "faultspot.h"
#include "namewrite.h"
#include "pictures.h"
#include "undorecord.h"
#include "recordinglauncher.h"
#include "recordingsink.h"
#include "roster.h"
#include "rosterfile.h"
#include "rostertext.h"
#include "savebackup.h"
#include "savefilecheck.h"
#include "saveslot.h"
#include "scriptlauncher.h"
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
    bool refusedEverywhere = false;   // its input is refused before the file is looked at
};

QList<SaveOperation> saveOperations()
{
    namecodes::NameCodes codes{QStringLiteral("8260"), QStringLiteral("8281"), QStringLiteral("824F"), QString()};
    return {
        {"commit", [](const QString &path, SaveBackups &b) { return CommitSlot(path, paths::WinePrefixes(), 2, newValues, b); },
         commitOffsets()},
        {"name write", [codes](const QString &path, SaveBackups &b) { return namewrite::writeName(path, paths::WinePrefixes(), 2, codes, b); },
         range(offsetOf(2, nameField), nameLength)},
        {"byte edit",
         [](const QString &path, SaveBackups &b) { return EditSaveByte(path, paths::WinePrefixes(), QStringLiteral("6A4"), QStringLiteral("2B"), b); },
         {0x6A4}},
        {"byte edit, empty address",
         [](const QString &path, SaveBackups &b) { return EditSaveByte(path, paths::WinePrefixes(), QString(), QStringLiteral("2B"), b); },
         {},
         true},
        {"byte edit, value not hex",
         [](const QString &path, SaveBackups &b) { return EditSaveByte(path, paths::WinePrefixes(), QStringLiteral("6A4"), QStringLiteral("G1"), b); },
         {},
         true},
    };
}

// Whole-file writers of the program's own text files, in AppDir.
struct TextFileOperation {
    const char *name;
    const char *fileName;
    std::function<std::optional<Message>(const QString &appDir)> write;
    QByteArray expected;   // the file's bytes after a successful write over `old`
    bool refusedEverywhere = false;   // its input is refused before the file is looked at
};

const QByteArray oldLuDat = QByteArrayLiteral("old\xA1\xFE" "line\r\n");
// A table with a second line, which an added record must leave as it is.
const QByteArray oldMingzi = QByteArrayLiteral("\xD1\xC7" "889F\r\n\xB6\xFE\r\n");

QList<TextFileOperation> textFileOperations()
{
    return {
        {"lu.dat", "lu.dat",
         [](const QString &appDir) { return settings::write(appDir, QStringLiteral("s"), QStringLiteral("g")); },
         QByteArrayLiteral("s\xA1\xFEg\r\n")},
        {"mingzi.txt", "mingzi.txt",
         [](const QString &appDir) { return chartable::addRecord(appDir, QStringLiteral("亚"), QStringLiteral("88A0")); },
         QByteArrayLiteral("\xD1\xC7" "889F\xD1\xC7" "88A0\r\n\xB6\xFE\r\n")},
        // A game path that the line would give back split at its "〓".
        {"lu.dat, 〓 in the game path", "lu.dat",
         [](const QString &appDir) { return settings::write(appDir, QStringLiteral("s"), QStringLiteral("D:\\a〓b\\g.exe")); },
         {},
         true},
    };
}

// The game executable's path in a spot's folder: the game folder is the spot's folder.
QString executableIn(const FaultSpot &spot)
{
    return spot.folder() + u'/' + FakeGame::executableName;
}

// Appearance 5's live model file, as the game's folders hold it.
const int appearance = 5;
QString stem()
{
    return OfficerRoster().at(appearance).modelStem;
}
QString modelFile(const QString &ending)
{
    return QStringLiteral("media/data/model/") + stem() + ending;
}
const QByteArray modelBytes(0x90, 'M');

// An archive as far as the new-male background: the game's picture at the region's base and
// filler over the rest of its room, the bytes before it a hole.
const pictures::Region region = pictures::Region::NewMaleBackground;
constexpr qint64 regionBase = 0x610580;
constexpr qint64 regionRoom = 61040;
QByteArray archiveBytes()
{
    QByteArray bytes(regionBase + regionRoom, '\0');
    const QByteArray game = FakeGame::pictureBytes(pictures::Region::NewMaleBackground);
    bytes.replace(regionBase, game.size(), game);
    bytes.replace(regionBase + game.size(), regionRoom - game.size(), QByteArray(regionRoom - game.size(), '\xEE'));
    return bytes;
}
const QString archiveFile = QStringLiteral("media/data/etc/low/charasel_dds.pd2");

// A file of the archive's own folder in AppDir/3 ("3/charasel_dds-…/c.jpg"), relative to
// AppDir; empty when the archive cannot be resolved.
QString keptFileOf(const QString &archive, const QString &name)
{
    const std::optional<pictures::KeptFiles> files = pictures::keptFilesOf(region, archive, QString(), paths::WinePrefixes());
    return files ? files->folder.mid(1).replace(u'\\', u'/') + u'/' + name : QString();
}

// The roster a player's roster.txt gives: the built-in one with the first name changed.
QByteArray playerRosterBytes()
{
    QList<Officer> roster = builtInRoster();
    roster[0].displayName = QStringLiteral("甲乙丙");
    return *codepage::encode(rosterText(roster));
}

// An AppDir with the costume backup of appearance 5 in costume 3's files.
struct CostumeAppDir {
    QTemporaryDir dir;
    QString source(const QString &ending) const { return dir.filePath(QStringLiteral("1/") + stem() + u'1' + ending); }
    CostumeAppDir()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("1")));
        QDir().mkpath(dir.filePath(QStringLiteral("2")));
        for (const char *ending : {".ini", ".xkm", ".xft"})
            writeAll(source(QLatin1String(ending)), QByteArray(0x90, 'S'));
    }
};

// Runs the swap of appearance 5 to costume 3 with the real runner; the failures it reported.
QList<costume::RunnerJob::Failure> runSwap(const QString &appDir, const QString &executable)
{
    costume::RunnerLauncher launcher(QStringLiteral(EDITOR_RUNNER), nullptr);
    QList<QPointer<costume::RunnerJob>> jobs;
    QObject::connect(&launcher, &costume::ScriptLauncher::jobStarted, &launcher,
                     [&jobs](costume::RunnerJob *job) { jobs.append(job); });
    const std::optional<Message> refused =
        CostumeSwap(appDir, executable, paths::WinePrefixes(), appearance, stem(), 3, launcher);
    if (refused)
        return {{QStringLiteral("swap refused"), refused->text}};
    if (jobs.size() != 1 || !launcher.waitForJobs(60000) || !jobs[0])
        return {{QStringLiteral("runner"), QStringLiteral("did not finish")}};
    return jobs[0]->failures();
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
    void weaponFix_data();
    void weaponFix();
    void pictureWrites_data();
    void pictureWrites();
    void pictureKeptCopy_data();
    void pictureKeptCopy();
    void pictureUndoRecord_data();
    void pictureUndoRecord();
    void costumeBackupScript_data();
    void costumeBackupScript();
    void costumeBackupQuestion_data();
    void costumeBackupQuestion();
    void runnerTarget_data();
    void runnerTarget();
    void runnerSource_data();
    void runnerSource();
    void rosterFile_data();
    void rosterFile();
    void gameWritesThroughLinks_data();
    void gameWritesThroughLinks();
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

    const std::optional<SaveBuffer> buffer = saveslot::read(spot.path(), paths::WinePrefixes());
    const std::optional<SlotValues> values = buffer ? saveslot::values(*buffer, 4) : std::nullopt;
    QCOMPARE(values.has_value(), loads);
    if (loads)
        QCOMPARE(*values, FakeGame::slotValues(4));
    // The checks when the path is set: a folder is called a folder, a pipe or a device what it
    // is (opened without waiting, never read), a file too short for the slot is named with its length.
    const std::optional<Message> check = savefilecheck::checkSavePath(spot.path(), paths::WinePrefixes());
    QCOMPARE(check.has_value(), condition == Condition::FolderInPlace || condition == Condition::Fifo
                                    || condition == Condition::DeviceNode || condition == Condition::LinkToDevice);
    if (buffer)
        QCOMPARE(savefilecheck::slotTooShort(buffer->length, 4).has_value(), !loads);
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
                << c << op << (unwritable(c) || operations[op].refusedEverywhere ? Expect::Refused : Expect::Writes);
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
    const QList<SaveBackups::Kept> copies = backups.copiesOf(spot.path(), paths::WinePrefixes());
    if (expect == Expect::Writes && condition != Condition::Empty) {
        QCOMPARE(copies.size(), 1);
        if (condition != Condition::Sparse1GiB)
            QCOMPARE(readAll(copies[0].path), saveBytes.left(sizeBefore(condition)));
    } else if (expect == Expect::Refused) {
        // Not even a folder for the save's copies.
        const QStringList made = QDir(backups.backupDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        QVERIFY2(made.isEmpty(), qPrintable(made.join(u' ')));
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
    const std::optional<Message> message = CommitSlot(save, paths::WinePrefixes(), 2, newValues, backups);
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
            // The character table is read whole to keep its other lines: a gigabyte is no
            // table, and a short last record of the same character would hide the new one.
            if (op == 1 && (c == Condition::Sparse1GiB || c == Condition::Short))
                expect = Expect::Refused;
            if (operations[op].refusedEverywhere)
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
        // The table that was there (none or empty) plus the new record.
        expected = QByteArrayLiteral("\xD1\xC7" "88A0\r\n");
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

void TestFaults::weaponFix_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<Expect>("expect");
    for (Condition c : all()) {
        // The fix never creates a model file, nor lengthens one too short for its field.
        const bool refused = unwritable(c) || c == Condition::Empty || c == Condition::Short;
        QTest::addRow("%s", qPrintable(name(c))) << c << (refused ? Expect::Refused : Expect::Writes);
    }
}

void TestFaults::weaponFix()
{
    QFETCH(Condition, condition);
    QFETCH(Expect, expect);
    FaultSpot spot(condition, modelFile(QStringLiteral(".ini")), modelBytes);
    if (!spot.skipReason().isEmpty())
        QSKIP(qPrintable(spot.skipReason()));
    const Snapshot before(spot.root());
    const std::optional<Message> message = WeaponFix(executableIn(spot), paths::WinePrefixes(), appearance, stem(), 8);
    checkOutcome(spot, before, message, expect, range(0x84, 4), sizeBefore(condition));
    if (expect == Expect::Writes)
        QCOMPARE(readAt(spot.path(), 0x84, 4), QByteArray("\x57\0\0\0", 4));
}

void TestFaults::pictureWrites_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<bool>("restore");
    QTest::addColumn<Expect>("expect");
    for (bool restore : {false, true}) {
        for (Condition c : all()) {
            // An archive is never created; one shorter than the region grows to hold the picture.
            QTest::addRow("%s, %s", restore ? "restore" : "import", qPrintable(name(c)))
                << c << restore << (unwritable(c) ? Expect::Refused : Expect::Writes);
        }
    }
}

void TestFaults::pictureWrites()
{
    QFETCH(Condition, condition);
    QFETCH(bool, restore);
    QFETCH(Expect, expect);
    const QByteArray archive = archiveBytes();
    FaultSpot spot(condition, archiveFile, archive);
    if (!spot.skipReason().isEmpty())
        QSKIP(qPrintable(spot.skipReason()));
    QTemporaryDir appDir;
    QVERIFY(QDir().mkpath(appDir.filePath(QStringLiteral("3"))));
    QTemporaryDir sources;
    const QString source = sources.filePath(QStringLiteral("picture.jpg"));
    const QByteArray picture = FakeGame::pictureBytes(pictures::Region::NewFemaleBackground);
    QVERIFY(picture.size() <= regionRoom);
    QVERIFY(writeAll(source, picture));
    const QByteArray kept = FakeGame::pictureBytes(pictures::Region::NewMaleBackground);
    const QString keptCopy = keptFileOf(spot.path(), QStringLiteral("c.jpg"));
    if (restore && !keptCopy.isEmpty()) {
        QVERIFY(QDir(appDir.path()).mkpath(QFileInfo(keptCopy).path()));
        QVERIFY(writeAll(appDir.filePath(keptCopy), kept));
    }
    const Snapshot before(spot.root());

    std::optional<Message> message;
    if (restore) {
        message = pictures::restorePicture(pictures::planRestore(region, executableIn(spot), appDir.path(), paths::WinePrefixes()), pictures::CutAnswer::Cut);
    } else {
        pictures::ImportPlan plan = pictures::planImport(region, source, executableIn(spot), appDir.path(), paths::WinePrefixes());
        // The player says yes to every question.
        message = plan.refusal ? plan.refusal : pictures::importPicture(plan);
    }
    const QByteArray written = restore ? kept : picture;
    checkOutcome(spot, before, message, expect, range(regionBase, written.size()), sizeBefore(condition));
    if (expect != Expect::Writes || QTest::currentTestFailed())
        return;
    QFile file(spot.path());
    QVERIFY(file.open(QIODevice::ReadOnly) && file.seek(regionBase));
    QCOMPARE(file.read(written.size()), written);
    // The game's own picture was kept before the first import changed it.
    if (!restore && archive.left(sizeBefore(condition)).size() > regionBase)
        QCOMPARE(readAll(appDir.filePath(keptCopy)), kept);
}

void TestFaults::pictureKeptCopy_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<Expect>("expect");
    for (Condition c : all()) {
        // Only a kept copy that reads whole as the game's picture is written back: a short
        // one is cut, the sparse gigabyte is grown, and neither is ever read whole.
        const bool readable = c == Condition::Normal || c == Condition::Immutable || c == Condition::FullDisk
                              || c == Condition::ChinesePath || c == Condition::OddCharsPath;
        QTest::addRow("%s", qPrintable(name(c))) << c << (readable ? Expect::Writes : Expect::Refused);
    }
}

// The kept copy c.jpg of the archive's folder in AppDir\3 in a bad state, with no undo
// record: the restore writes the archive only from a kept copy that is the whole picture.
void TestFaults::pictureKeptCopy()
{
    QFETCH(Condition, condition);
    QFETCH(Expect, expect);
    const QByteArray kept = FakeGame::pictureBytes(pictures::Region::NewMaleBackground);
    QTemporaryDir game;
    const QString archive = game.filePath(archiveFile);
    QVERIFY(QDir().mkpath(QFileInfo(archive).path()));
    QByteArray before = archiveBytes();
    before.replace(regionBase, regionRoom, QByteArray(regionRoom, '\x11'));   // a player's picture there
    QVERIFY(writeAll(archive, before));
    FaultSpot spot(condition, keptFileOf(archive, QStringLiteral("c.jpg")), kept);
    if (!spot.skipReason().isEmpty())
        QSKIP(qPrintable(spot.skipReason()));
    const Snapshot appDir(spot.root());

    const std::optional<Message> result = pictures::restorePicture(
        pictures::planRestore(region, game.filePath(FakeGame::executableName), spot.folder(), paths::WinePrefixes()), pictures::CutAnswer::Cut);
    QVERIFY2(before.size() == QFileInfo(archive).size(), "the archive's length changed");
    QVERIFY2(appDir.changesTo(Snapshot(spot.root())).isEmpty(), "a restore changed the program's folder");
    if (expect == Expect::Writes) {
        QVERIFY2(!result, qPrintable(result ? result->text : QString()));
        QCOMPARE(readAll(archive), QByteArray(before).replace(regionBase, kept.size(), kept));
    } else {
        QVERIFY(result);
        QCOMPARE(result->title, QStringLiteral("错误"));
        QVERIFY(readAll(archive) == before);
    }
}

void TestFaults::pictureUndoRecord_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<bool>("restore");
    QTest::addColumn<Expect>("expect");
    for (bool restore : {false, true}) {
        for (Condition c : all()) {
            // A record that reads whole is used; anything else in its place is refused, never
            // written into the archive or replaced. A missing one is made by the import (and
            // then a restore has neither record nor kept copy). The import must rewrite it,
            // which an immutable record or a full disk refuses.
            const bool readable = c == Condition::Normal || c == Condition::Immutable || c == Condition::FullDisk
                                  || c == Condition::ChinesePath || c == Condition::OddCharsPath;
            const bool missing = c == Condition::MissingFile || c == Condition::MissingFolder;
            bool writes = readable;
            if (!restore)
                writes = (readable && c != Condition::Immutable && c != Condition::FullDisk) || missing;
            QTest::addRow("%s, %s", restore ? "restore" : "import", qPrintable(name(c)))
                << c << restore << (writes ? Expect::Writes : Expect::Refused);
        }
    }
}

// The undo record c.undo of the archive's folder in AppDir\3 in a bad state. It holds what an
// earlier import overwrote: the game's picture at the region's base.
void TestFaults::pictureUndoRecord()
{
    QFETCH(Condition, condition);
    QFETCH(bool, restore);
    QFETCH(Expect, expect);
    const QByteArray game = FakeGame::pictureBytes(pictures::Region::NewMaleBackground);
    const QByteArray original = archiveBytes();
    const QByteArray earlier(100, '\x11');   // an earlier import's picture
    const pictures::UndoRecord record{regionBase, original.size(), original.size(), {{regionBase, game}},
                                      {}, earlier.size(), pictures::undorecord::hashOfWritten(earlier)};
    QTemporaryDir gameDir;
    const QString archive = gameDir.filePath(archiveFile);
    QVERIFY(QDir().mkpath(QFileInfo(archive).path()));
    QByteArray before = original;
    before.replace(regionBase, earlier.size(), earlier);
    QVERIFY(writeAll(archive, before));
    const QString recordFile = keptFileOf(archive, QStringLiteral("c.undo"));
    FaultSpot spot(condition, recordFile, pictures::undorecord::encode(record));
    if (!spot.skipReason().isEmpty())
        QSKIP(qPrintable(spot.skipReason()));
    const QString source = gameDir.filePath(QStringLiteral("picture.jpg"));
    const QByteArray picture = noise(200, 9);
    QVERIFY(writeAll(source, picture));
    const QString executable = gameDir.filePath(FakeGame::executableName);
    const Snapshot appDir(spot.root());

    const std::optional<Message> result =
        restore ? pictures::restorePicture(pictures::planRestore(region, executable, spot.folder(), paths::WinePrefixes()), pictures::CutAnswer::Cut)
                : pictures::importPicture(pictures::planImport(region, source, executable, spot.folder(), paths::WinePrefixes()));
    const bool changedAppDir = !appDir.changesTo(Snapshot(spot.root())).isEmpty();
    if (expect == Expect::Refused) {
        QVERIFY(result);
        QCOMPARE(result->title, QStringLiteral("错误"));
        QVERIFY(readAll(archive) == before);
        QVERIFY2(!changedAppDir, "a refused operation changed the program's folder");
        return;
    }
    QVERIFY2(!result, qPrintable(result ? result->text : QString()));
    if (restore) {
        QVERIFY(readAll(archive) == original);
        QVERIFY2(!changedAppDir, "a restore changed the program's folder");
    } else {
        QCOMPARE(readAll(archive), QByteArray(before).replace(regionBase, picture.size(), picture));
        // The record still holds the game's picture where the import wrote, or a new one the
        // bytes that were there.
        const std::optional<pictures::UndoRecord> after =
            pictures::undorecord::decode(readAll(spot.folder() + u'/' + recordFile));
        QVERIFY(after && !after->runs.isEmpty());
        QCOMPARE(after->runs[0].offset, regionBase);
        QCOMPARE(after->runs[0].bytes.left(picture.size()), (condition == Condition::MissingFile
                                                                 || condition == Condition::MissingFolder
                                                                 ? before
                                                                 : original)
                                                                .mid(regionBase, picture.size()));
    }
}

void TestFaults::costumeBackupScript_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<bool>("written");
    for (Condition c : all())
        QTest::addRow("%s", qPrintable(name(c))) << c << ((!unwritable(c) || c == Condition::MissingFile) && c != Condition::FullDisk);
}

// The script file in AppDir in a bad state: nothing is started without its script.
void TestFaults::costumeBackupScript()
{
    QFETCH(Condition, condition);
    QFETCH(bool, written);
    FaultSpot spot(condition, QStringLiteral("fuzhuang.bat"), QByteArrayLiteral("copy \"old\" \"old\"\r\n"), 6);
    if (!spot.skipReason().isEmpty())
        QSKIP(qPrintable(spot.skipReason()));
    QTemporaryDir gameRoot;
    FakeGame game(gameRoot.path());
    const Snapshot before(spot.root());
    RecordingLauncher launcher;

    const std::optional<Message> message = CostumeBackup(spot.folder(), game.executablePath(), paths::WinePrefixes(), launcher);
    QCOMPARE(!message, written);
    QCOMPARE(launcher.started.size(), written ? 1 : 0);
    if (!written) {
        const QList<Snapshot::Change> changes = before.changesTo(Snapshot(spot.root()));
        QVERIFY2(changes.isEmpty(), qPrintable(Snapshot::describe(changes)));
        return;
    }
    const QByteArray script = readAll(spot.path());
    QVERIFY(script.startsWith("copy \""));
    QCOMPARE(script.count("\r\n"), 2);
}

void TestFaults::costumeBackupQuestion_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<bool>("asked");
    for (Condition c : all()) {
        // Only a regular file is a kept backup; a pipe or a device in the folder is none.
        const bool regular = !unwritable(c) || c == Condition::Immutable;
        QTest::addRow("%s", qPrintable(name(c))) << c << regular;
    }
}

// A file of an earlier backup in AppDir\1, in a bad state: the question before a new backup
// looks at it without opening it, and changes nothing.
void TestFaults::costumeBackupQuestion()
{
    QFETCH(Condition, condition);
    QFETCH(bool, asked);
    FaultSpot spot(condition, QStringLiteral("1/") + stem() + QStringLiteral(".ini"), QByteArray(0x90, 'B'));
    if (!spot.skipReason().isEmpty())
        QSKIP(qPrintable(spot.skipReason()));
    const Snapshot before(spot.root());

    const std::optional<Message> question = CostumeBackupQuestion(spot.folder());
    QCOMPARE(bool(question), asked);
    if (question)
        QVERIFY2(question->text.contains(QStringLiteral("1 个文件")), qPrintable(question->text));
    const QList<Snapshot::Change> changes = before.changesTo(Snapshot(spot.root()));
    QVERIFY2(changes.isEmpty(), qPrintable(Snapshot::describe(changes)));
}

void TestFaults::runnerTarget_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<bool>("copied");
    for (Condition c : all()) {
        const bool copied = !unwritable(c) || c == Condition::MissingFile;
        QTest::addRow("%s", qPrintable(name(c))) << c << (copied && c != Condition::FullDisk);
    }
}

// The live model file that a swap replaces, in a bad state.
void TestFaults::runnerTarget()
{
    QFETCH(Condition, condition);
    QFETCH(bool, copied);
    FaultSpot spot(condition, modelFile(QStringLiteral(".ini")), modelBytes);
    if (!spot.skipReason().isEmpty())
        QSKIP(qPrintable(spot.skipReason()));
    const CostumeAppDir appDir;
    const Snapshot before(spot.root());

    const QList<costume::RunnerJob::Failure> failures = runSwap(appDir.dir.path(), executableIn(spot));
    const QString target = QDir(spot.root()).relativeFilePath(spot.path());
    bool targetFailed = false;
    for (const costume::RunnerJob::Failure &failure : failures)
        targetFailed |= failure.what.endsWith(stem() + QStringLiteral(".ini"));
    QCOMPARE(!targetFailed, copied);
    const QList<Snapshot::Change> changes = before.changesTo(Snapshot(spot.root()));
    for (const Snapshot::Change &change : changes) {
        // Only the three model files of the stem change, and no temporary file stays behind.
        QVERIFY2(change.path.contains(QStringLiteral("media/data/model/") + stem() + u'.'),
                 qPrintable(Snapshot::describe(changes)));
        QVERIFY2(copied || change.path != target, qPrintable(Snapshot::describe(changes)));
    }
    if (copied)
        QCOMPARE(readAll(spot.path()), readAll(appDir.source(QStringLiteral(".ini"))));
}

void TestFaults::runnerSource_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<bool>("copied");
    for (Condition c : all()) {
        // A source that is no regular file is never read as an empty model file; on a full
        // disk AppDir has no room for the scripts, and the swap is refused before it starts.
        const bool copied = (!unwritable(c) || c == Condition::Immutable) && c != Condition::FullDisk;
        QTest::addRow("%s", qPrintable(name(c))) << c << copied;
    }
}

// The costume backup's file that a swap copies from, in a bad state.
void TestFaults::runnerSource()
{
    QFETCH(Condition, condition);
    QFETCH(bool, copied);
    FaultSpot spot(condition, QStringLiteral("1/") + stem() + QStringLiteral("1.ini"), QByteArray(0x90, 'S'));
    if (!spot.skipReason().isEmpty())
        QSKIP(qPrintable(spot.skipReason()));
    if (condition != Condition::MissingFolder) {
        for (const char *ending : {"1.xkm", "1.xft"})
            writeAll(spot.folder() + QStringLiteral("/1/") + stem() + QLatin1String(ending), QByteArray(0x90, 'S'));
        QDir().mkpath(spot.folder() + QStringLiteral("/2"));
    }
    QTemporaryDir gameRoot;
    FakeGame game(gameRoot.path());
    const QString target = game.modelFilePath(stem() + QStringLiteral(".ini"));
    const QByteArray targetBefore = readAll(target);

    const QList<costume::RunnerJob::Failure> failures = runSwap(spot.folder(), game.executablePath());
    bool iniFailed = false;
    for (const costume::RunnerJob::Failure &failure : failures)
        iniFailed |= failure.what.contains(stem() + QStringLiteral("1.ini")) || failure.what.endsWith(stem() + QStringLiteral(".ini"))
                     || failure.what == u"swap refused";
    QStringList reported;
    for (const costume::RunnerJob::Failure &failure : failures)
        reported.append(failure.what + u' ' + failure.why);
    QVERIFY2(!iniFailed == copied, qPrintable(reported.join(u'\n')));
    if (condition == Condition::Sparse1GiB)
        QCOMPARE(QFileInfo(target).size(), qint64(1) << 30);
    else if (copied)
        QCOMPARE(readAll(target), QByteArray(0x90, 'S').left(condition == Condition::Empty ? 0 : condition == Condition::Short ? 100 : 0x90));
    else
        QCOMPARE(readAll(target), targetBefore);
}

void TestFaults::rosterFile_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<bool>("used");
    QTest::addColumn<bool>("reported");
    for (Condition c : all()) {
        const bool readable = c == Condition::Normal || c == Condition::Immutable || c == Condition::FullDisk
                              || c == Condition::ChinesePath || c == Condition::OddCharsPath;
        const bool absent = c == Condition::MissingFile || c == Condition::MissingFolder;
        QTest::addRow("%s", qPrintable(name(c))) << c << readable << (!readable && !absent);
    }
}

// AppDir\roster.txt in a bad state: the built-in roster stays, and the player is told why.
void TestFaults::rosterFile()
{
    QFETCH(Condition, condition);
    QFETCH(bool, used);
    QFETCH(bool, reported);
    FaultSpot spot(condition, QStringLiteral("roster.txt"), playerRosterBytes());
    if (!spot.skipReason().isEmpty())
        QSKIP(qPrintable(spot.skipReason()));
    const Snapshot before(spot.root());
    const std::optional<Message> message = rosterfile::install(spot.folder());
    const QString first = OfficerRoster().at(0).displayName;
    setOfficerRoster(builtInRoster());

    QCOMPARE(first == u"甲乙丙", used);
    QCOMPARE(message.has_value(), reported);
    QVERIFY(before.changesTo(Snapshot(spot.root())).isEmpty());
}

void TestFaults::gameWritesThroughLinks_data()
{
    // The file a write into the game aims at (in game/), and a symbolic link put on its way:
    // the file itself linked to a file outside the game, a folder on the way linked to a
    // folder outside, or the file linked to another file beside it. The file behind the link
    // (the victim, 0600) must keep its bytes and its mode.
    QTest::addColumn<bool>("weaponFix");   // or a picture written into its archive
    QTest::addColumn<QString>("link");
    for (bool weaponFix : {true, false}) {
        for (const char *link : {"file outside", "folder outside", "file beside"})
            QTest::addRow("%s, %s", weaponFix ? "weapon fix" : "picture archive", link) << weaponFix << QString::fromLatin1(link);
    }
}

void TestFaults::gameWritesThroughLinks()
{
    QFETCH(bool, weaponFix);
    QFETCH(QString, link);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString game = dir.filePath(QStringLiteral("game"));
    const QString file = weaponFix ? modelFile(QStringLiteral(".ini")) : archiveFile;
    const QByteArray bytes = weaponFix ? modelBytes : QByteArray(regionBase + 16, 'A');
    const QString target = game + u'/' + file;
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("outside"))));
    QVERIFY(writeAll(game + u'/' + FakeGame::executableName, "exe"));

    QString victim;
    if (link == u"file outside") {
        victim = dir.filePath(QStringLiteral("outside/victim"));
        QVERIFY(writeAll(victim, bytes));
        QVERIFY(QFile::link(victim, target));
    } else if (link == u"folder outside") {
        // media/data is the link; the file lies behind it, outside the game.
        QVERIFY(writeAll(target, bytes));
        QVERIFY(QDir().rename(game + QStringLiteral("/media/data"), dir.filePath(QStringLiteral("outside/data"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside/data")), game + QStringLiteral("/media/data")));
        victim = dir.filePath(QStringLiteral("outside/data/")) + file.sliced(QStringLiteral("media/data/").size());
    } else {
        victim = QFileInfo(target).path() + QStringLiteral("/beside");
        QVERIFY(writeAll(victim, bytes));
        QVERIFY(QFile::link(victim, target));
    }
    QVERIFY(QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner));
    const QFileInfo victimBefore(victim);
    const QFile::Permissions modeBefore = victimBefore.permissions();

    if (weaponFix) {
        const std::optional<Message> message = WeaponFix(game + u'/' + FakeGame::executableName, paths::WinePrefixes(), appearance, stem(), 8);
        QVERIFY(message);
        // It names the model file and says why.
        QVERIFY2(message->text.contains(stem() + QStringLiteral(".ini")) && message->text.contains(QStringLiteral("符号链接")),
                 qPrintable(message->text));
    } else {
        const QString archive = game + u'/' + QString(archiveFile).replace(u'/', u'\\');
        QCOMPARE(pictures::PatchArchive(archive, regionBase, "picture", paths::WinePrefixes()), WriteStatus::NoAccess);
    }
    QCOMPARE(readAll(victim), bytes);
    QCOMPARE(QFileInfo(victim).permissions(), modeBefore);
    QVERIFY(QFileInfo(link == u"folder outside" ? game + QStringLiteral("/media/data") : target).isSymLink());
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
