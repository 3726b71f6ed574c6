/*
 * Tests the pictures module, which writes a player's picture into a region of a game archive and
 * puts the game's bytes back from a kept copy and an undo record under AppDir/3. A Fixture sets up
 * a fake game, a fake AppDir and the game path as the window holds it. Each test plans with
 * planImport or planRestore and checks the plan's refusal, questions, confirmation and cut length.
 * It then runs the plan through importAnswer or restoreAnswer and compares the archive bytes and
 * the kept files with what they should be. Other tests cover PatchArchive, the undo record's
 * encoding and runs, files of older versions, archives reached by other paths, and failing writes.
 */
#include "appdirfixture.h"
#include "fakegame.h"
#include "fakeprefix.h"
#include "paths.h"
#include "pictures.h"
#include "selectors.h"
#include "testbytes.h"
#include "testfiles.h"
#include "undorecord.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <QtEndian>

#include <limits>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using pictures::Region;
using pictures::regionOf;

namespace {

// A picture write as the player reads it: the library's message, or the words that say what
// was written, in the box titled "OK" that the window shows them in.
Message answer(const std::optional<Message> &problem, const QString &written)
{
    // With no problem, the success text is paired with the title "OK", so a test can compare a
    // whole Message with importedMessage or restoredMessage.
    return problem ? *problem : Message{written, QStringLiteral("OK")};
}

Message importAnswer(const pictures::ImportPlan &plan)
{
    // Runs the plan's write through importPicture; a refused plan gives back its refusal, as
    // importRefusals checks.
    return answer(pictures::importPicture(plan), pictures::texts::imported);
}

// The answer counts only for a plan that asks whether to cut; "yes" is the answer by default.
Message restoreAnswer(const pictures::RestorePlan &plan, pictures::CutAnswer cut = pictures::CutAnswer::Cut)
{
    // The success text is built from the plan and the answer, so a "no" to cutting can report the
    // length the archive keeps.
    return answer(pictures::restorePicture(plan, cut), pictures::texts::restoredNote(plan, cut));
}

// Lists from .. from + count - 1; for example, range(100, 3) is {100, 101, 102}, in the shape
// differences() returns.
QList<qint64> range(qint64 from, qint64 count)
{
    QList<qint64> offsets;
    for (qint64 i = from; i < from + count; ++i)
        offsets.append(i);
    return offsets;
}

// A picture of the given size; noisy pictures make large JPEGs.
QByteArray picture(const char *format, QSize size, bool noisy = false, int quality = 75)
{
    QImage image(size, QImage::Format_RGB32);
    // A fixed seed makes every noisy call give the same bytes, so restoreRefusals_data and
    // restoreRefusals build the same large JPEG independently and agree on its size.
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, noisy ? random.generate() : qRgb(x % 256, y % 256, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // An empty array means the writer failed; the callers check isEmpty or rely on the plan
    // rejecting it.
    return writer.write(image) ? bytes : QByteArray();
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // True only when the process finished within waitForFinished's default timeout, exited
    // normally and returned 0.
    return process.waitForFinished() && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Makes a file or folder immutable for its lifetime (even root cannot change it).
struct Immutable {
    QString path;
    // Records whether chattr +i succeeded, so the destructor clears only a flag it set and a test
    // can skip where chattr is unavailable.
    bool made = false;
    explicit Immutable(QString p) : path(std::move(p)) { made = run("chattr", {"+i", path}); }
    ~Immutable()
    {
        if (made)
            run("chattr", {"-i", path});
    }
};

// Writes a file, making its folder first.
bool writeMaking(const QString &path, const QByteArray &bytes)
{
    return QDir().mkpath(QFileInfo(path).absolutePath()) && writeAll(path, bytes);
}

QString fsPathOf(const QString &programText)
{
    // The kept-file paths come back with backslashes; turning them into slashes gives paths that
    // QFile and QDir open here.
    return QString(programText).replace(u'\\', u'/');
}

// A fake game, an AppDir and the path texts as the window would hold them.
struct Fixture {
    // Declared before game, because members are built in order and game needs root's path.
    QTemporaryDir root;
    FakeGame game{root.path()};
    FakeAppDir appDir;
    // Depends on game, which is declared before it, and holds native separators as typed into the
    // window.
    QString gameText = QDir::toNativeSeparators(game.executablePath());
    QTemporaryDir sources;

    QString archivePath(Region region) const { return game.regionArchivePath(region); }
    QByteArray archive(Region region) const { return readAll(archivePath(region)); }
    // The files of the archive's own folder in AppDir/3.
    pictures::KeptFiles kept(Region region) const
    {
        // An empty KeptFiles when keptFilesOf finds none, so the path helpers below then give
        // empty paths and the file checks fail.
        const std::optional<pictures::KeptFiles> files = pictures::keptFilesOf(region, archivePath(region), appDir.path(), paths::WinePrefixes());
        return files ? *files : pictures::KeptFiles{};
    }
    QString keptCopyPath(Region region) const { return fsPathOf(kept(region).keptCopy); }
    QString recordPath(Region region) const { return fsPathOf(kept(region).undoRecord); }
    // Where versions before the folders kept them, for whatever game.
    QString unnamedKeptCopyPath(Region region) const { return fsPathOf(pictures::unnamedKeptFiles(region, appDir.path()).keptCopy); }
    QString unnamedRecordPath(Region region) const { return fsPathOf(pictures::unnamedKeptFiles(region, appDir.path()).undoRecord); }
    // Writes the bytes under sources and returns the path in native separators, as a player would
    // type it into a source box.
    QString source(const QString &name, const QByteArray &bytes)
    {
        const QString path = sources.filePath(name);
        writeAll(path, bytes);
        return QDir::toNativeSeparators(path);
    }
    Message import(Region region, const QString &sourceText)
    {
        // Plans and runs in one step, whatever questions the plan carries.
        return importAnswer(pictures::planImport(region, sourceText, gameText, appDir.path(), paths::WinePrefixes()));
    }
    pictures::RestorePlan planRestore(Region region) const
    {
        return pictures::planRestore(region, gameText, appDir.path(), paths::WinePrefixes());
    }
    // A restore with no question to ask, as the window runs it.
    Message restore(Region region) const
    {
        const pictures::RestorePlan plan = planRestore(region);
        if (plan.question)
            return {QStringLiteral("unexpected question: ") + plan.question->text, QString()};
        if (plan.confirmation)
            return {QStringLiteral("unexpected question: ") + plan.confirmation->text, QString()};
        return restoreAnswer(plan);
    }
    // QFile::resize cuts the archive, or extends it with zero bytes.
    bool setArchiveLength(Region region, qint64 length) const { return QFile::resize(archivePath(region), length); }
};

const Message importedMessage{pictures::texts::imported, QStringLiteral("OK")};
const Message restoredMessage{pictures::texts::restored, QStringLiteral("OK")};

// A row for every region of the program's table, named as the messages name it.
void addRegionRows()
{
    // One row per entry of pictures::regions, so a region added to the table is tested without
    // changes here.
    QTest::addColumn<Region>("region");
    for (const pictures::PictureRegion &region : pictures::regions)
        QTest::addRow("region %d (%s)", int(region.region), qPrintable(pictures::regionName(region.region))) << region.region;
}

} // namespace

class TestPictures : public QObject {
    Q_OBJECT
private slots:
    void patch_data();
    void patch();
    void patchNeverCreates();

    void everyRegionIsNamed_data();
    void everyRegionIsNamed();
    void importChangesOnlyThePicture_data();
    void importChangesOnlyThePicture();
    void gameFoldersAsPlayersWriteThem_data();
    void gameFoldersAsPlayersWriteThem();
    void bothRowsOfAKindTakeThePicture();
    void restoreWithoutRecordLeavesImportedTail();
    void restoreOfUntouchedRegionChangesNothing_data();
    void restoreOfUntouchedRegionChangesNothing();

    void importRefusals_data();
    void importRefusals();
    void importQuestions_data();
    void importQuestions();
    void keptCopyIsNeverOverwritten();
    void noKeptCopyNoWrite();
    void restoreRefusals_data();
    void restoreRefusals();

    void undoRoundTrip_data();
    void undoRoundTrip();
    void undoOfOneRegionKeepsTheOther_data();
    void undoOfOneRegionKeepsTheOther();
    void bothRegionsLengthenedTheArchive();
    void restoreAsksWhenTheArchiveChanged_data();
    void restoreAsksWhenTheArchiveChanged();
    void olderImportWithoutRecord();
    void picturesStayWithTheirGame_data();
    void picturesStayWithTheirGame();
    void keptFilesFollowTheArchive_data();
    void keptFilesFollowTheArchive();
    void restoreAsksWhenTheArchiveIsNotAsImported_data();
    void restoreAsksWhenTheArchiveIsNotAsImported();
    void filesOfOlderVersions_data();
    void filesOfOlderVersions();
    void tamperedKeptCopy_data();
    void tamperedKeptCopy();
    void damagedUndoRecord_data();
    void damagedUndoRecord();
    void undoRecordFormat();
    void undoRecordRuns_data();
    void undoRecordRuns();

    void readOnlyArchive();
    void immutableArchive();
    void fullDiskDuringPatch();
};

void TestPictures::patch_data()
{
    QTest::addColumn<qint64>("archiveLength");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<int>("length");
    QTest::newRow("41 bytes inside") << qint64(1000) << qint64(100) << 41;
    QTest::newRow("ends at the last byte") << qint64(141) << qint64(100) << 41;
    QTest::newRow("reaches past the end") << qint64(120) << qint64(100) << 41;
    // The archive ends at 50 and the write starts at 100: bytes 50 .. 99 must become zeros.
    QTest::newRow("starts past the end") << qint64(50) << qint64(100) << 41;
    QTest::newRow("at offset 0") << qint64(1000) << qint64(0) << 1;
    // A write at a large base with 70000 bytes of archive after it, covering the 61040 bytes that
    // start there.
    QTest::newRow("at a region's base") << qint64(0x610580 + 70000) << qint64(0x610580) << 61040;
}

// Bytes base .. base + n - 1 change and no others; a short archive ends with the picture.
void TestPictures::patch()
{
    QFETCH(qint64, archiveLength);
    QFETCH(qint64, base);
    QFETCH(int, length);
    QTemporaryDir dir;
    const QString path = dir.filePath("archive.pd2");
    const QByteArray before = noise(archiveLength, 3);
    QVERIFY(writeAll(path, before));
    const QByteArray buffer = noise(length, 4);

    QCOMPARE(pictures::PatchArchive(QDir::toNativeSeparators(path), base, buffer, paths::WinePrefixes()), WriteStatus::Ok);
    const QByteArray after = readAll(path);
    // The file grows only as far as the write reaches: for the "reaches past the end" row,
    // max(120, 100 + 41) = 141.
    QCOMPARE(after.size(), std::max(archiveLength, base + length));
    QCOMPARE(after.mid(base, length), buffer);
    // When base is past the old end, before.left(base) is the whole old file, which matches
    // after.left(archiveLength).
    QCOMPARE(after.left(std::min(base, archiveLength)), before.left(base));
    // Empty on both sides when the write reaches the end, so only archives longer than the write
    // check a tail.
    QCOMPARE(after.mid(base + length), before.mid(base + length));
    if (base > archiveLength)
        QCOMPARE(after.mid(archiveLength, base - archiveLength), QByteArray(base - archiveLength, '\0'));
}

void TestPictures::patchNeverCreates()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("charasel_dds.pd2");
    // A path that does not exist is reported as Missing, and the following check proves no file is
    // made.
    QCOMPARE(pictures::PatchArchive(missing, 10, "picture", paths::WinePrefixes()), WriteStatus::Missing);
    QVERIFY(!QFileInfo::exists(missing));
    // A folder given as the archive is reported as NoAccess.
    QCOMPARE(pictures::PatchArchive(dir.path(), 10, "picture", paths::WinePrefixes()), WriteStatus::NoAccess);
}

void TestPictures::everyRegionIsNamed_data()
{
    addRegionRows();
}

// The messages name a region by one of the game's custom bodies and its kind, and no two
// regions alike: a region added to the table with a body the messages cannot name fails here.
void TestPictures::everyRegionIsNamed()
{
    QFETCH(Region, region);
    const QString name = pictures::regionName(region);
    // The region's kind gives the suffix the message name must end with.
    const QString kind = regionOf(region).kind == pictures::Kind::Background ? QStringLiteral("背景") : QStringLiteral("头像");
    bool named = false;
    for (std::u16string_view body : selectors::customBodies)
        named = named || name == QString::fromUtf16(body.data(), qsizetype(body.size())) + kind;
    QVERIFY2(named, qPrintable(QStringLiteral("region %1 has no name for its body: \"%2\"").arg(int(region)).arg(name)));
    // A second pass over the table requires every other region to have a different name.
    for (const pictures::PictureRegion &other : pictures::regions) {
        if (other.region != region)
            QVERIFY2(pictures::regionName(other.region) != name,
                     qPrintable(QStringLiteral("regions %1 and %2 are both called %3").arg(int(region)).arg(int(other.region)).arg(name)));
    }
}

void TestPictures::importChangesOnlyThePicture_data()
{
    addRegionRows();
}

// A 41-byte source changes exactly base .. base + 40, and the game's picture is kept first.
void TestPictures::importChangesOnlyThePicture()
{
    QFETCH(Region, region);
    Fixture f;
    QVERIFY(f.game.isValid());
    const QByteArray before = f.archive(region);
    // An archive the import must leave alone.
    const auto otherArchive = std::find_if(pictures::regions.begin(), pictures::regions.end(), [&](const auto &r) {
        return r.archive != regionOf(region).archive;
    });
    QVERIFY(otherArchive != pictures::regions.end());
    const QString otherPath = f.game.archivePath(otherArchive->archive);
    const QByteArray other = readAll(otherPath);
    // Every byte differs from the one it replaces, so each write shows.
    QByteArray source = before.mid(regionOf(region).base, 41);
    for (char &b : source)
        b = char(~b);

    const pictures::ImportPlan plan = pictures::planImport(region, f.source("p", source), f.gameText, f.appDir.path(), paths::WinePrefixes());
    QVERIFY(!plan.refusal);
    QCOMPARE(plan.questions.size(), 1);   // 41 bytes are no picture of the kind
    QCOMPARE(importAnswer(plan), importedMessage);

    const QByteArray after = f.archive(region);
    // Exactly the 41 offsets from the base changed; nothing before, after or elsewhere in the
    // file.
    QCOMPARE(differences(before, after), range(regionOf(region).base, 41));
    QCOMPARE(after.mid(regionOf(region).base, 41), source);
    QCOMPARE(readAll(otherPath), other);
    // The kept copy is the game's whole picture, not just the 41 bytes the import overwrote.
    QCOMPARE(readAll(f.keptCopyPath(region)), FakeGame::pictureBytes(region));
    // The record holds the 41 bytes as they were, and the archive's length.
    const std::optional<pictures::UndoRecord> record = pictures::undorecord::decode(readAll(f.recordPath(region)));
    QVERIFY(record);
    // A 41-byte write inside the archive leaves its length alone, so the original and last lengths
    // are equal.
    QCOMPARE(record->originalLength, before.size());
    QCOMPARE(record->lastLength, before.size());
    QCOMPARE(record->runs.size(), 1);
    QCOMPARE(record->runs[0].offset, regionOf(region).base);
    // Seeded with the kept copy, which covers the 41 bytes and more.
    QCOMPARE(record->runs[0].bytes, FakeGame::pictureBytes(region));
    // Both lie in the archive's own folder, which names the archive, and are written through
    // a temporary file that is renamed: nothing else stays.
    const QString folder = fsPathOf(f.kept(region).folder);
    // AppDir/3 holds one entry: the archive's folder.
    QCOMPARE(QDir(f.appDir.filePath("3")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{QFileInfo(folder).fileName()});
    // The folder name starts with the archive's base name and a hyphen.
    QVERIFY2(QFileInfo(folder).fileName().startsWith(QFileInfo(f.archivePath(region)).completeBaseName() + u'-'),
             qPrintable(folder));
    // Sorted, to match entryList's QDir::Name order.
    QStringList expected{QStringLiteral("archive.txt"), QFileInfo(f.keptCopyPath(region)).fileName(),
                         QFileInfo(f.recordPath(region)).fileName()};
    expected.sort();
    QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden, QDir::Name), expected);
    // The note file holds the archive's canonical path in UTF-8, followed by a newline.
    QCOMPARE(readAll(folder + QStringLiteral("/archive.txt")),
             QFileInfo(f.archivePath(region)).canonicalFilePath().toUtf8() + '\n');
}

void TestPictures::gameFoldersAsPlayersWriteThem_data()
{
    // <game> is the game's folder; G: is a drive of a Wine prefix that holds it.
    QTest::addColumn<QString>("gameText");
    // A game copied onto a case-sensitive disk rarely keeps the case the program writes.
    QTest::newRow("folders of other case") << "<game>\\" + FakeGame::executableName;
    // The path copied from the game's settings under Wine.
    QTest::newRow("drive letter of a Wine prefix") << "g:\\VARNOW\\" + FakeGame::executableName;
}

void TestPictures::gameFoldersAsPlayersWriteThem()
{
    QFETCH(QString, gameText);
    QTemporaryDir root;
    // The fake game is built with folder names in mixed case.
    const FakeGame game(root.filePath("Varnow"), {.mixedCase = true});
    const FakeWinePrefix prefix(root.filePath("prefix"));
    // Drive g of the prefix maps to root, so "g:\VARNOW\..." reaches the Varnow folder in another
    // case.
    QVERIFY(prefix.isValid() && prefix.addDrive(u'g', root.path()));
    const paths::WinePrefixes prefixes{{prefix.root()}};
    gameText.replace(QStringLiteral("<game>"), QDir::toNativeSeparators(game.root()));
    FakeAppDir appDir;
    const Region region = Region::NewFemalePortrait;
    const QString archive = game.regionArchivePath(region);
    // Confirms that the archive really lies in mixed-case folders, so the import has to reach it
    // through a path that differs in case.
    QVERIFY(archive.contains("Media/Data/Common/High"));
    const QByteArray before = readAll(archive);
    QTemporaryDir sources;
    // 500 noise bytes under a .bmp name: the plan's questions are not answered, because
    // importAnswer writes anyway.
    writeAll(sources.filePath("p.bmp"), noise(500, 1));
    QCOMPARE(importAnswer(pictures::planImport(region, sources.filePath("p.bmp"), gameText, appDir.path(), prefixes)),
             importedMessage);
    QCOMPARE(readAll(archive).mid(regionOf(region).base, 500), noise(500, 1));
    QCOMPARE(restoreAnswer(pictures::planRestore(region, gameText, appDir.path(), prefixes)), restoredMessage);
    // Import followed by restore gives back the whole archive, byte for byte.
    QCOMPARE(readAll(archive), before);
}

void TestPictures::bothRowsOfAKindTakeThePicture()
{
    Fixture f;
    const QByteArray background = picture("JPEG", {640, 480});
    // The same picture must fit the new male's region, which has the smaller room of the two
    // backgrounds.
    QVERIFY(!background.isEmpty() && background.size() < regionOf(Region::NewMaleBackground).room);
    const QString source = f.source("bg.jpg", background);
    const pictures::ImportPlan plan = pictures::planImport(Region::NewFemaleBackground, source, f.gameText, f.appDir.path(), paths::WinePrefixes());
    // A 640 x 480 JPEG is what a background should be, so nothing is asked.
    QVERIFY(plan.questions.isEmpty());
    QCOMPARE(importAnswer(plan), importedMessage);
    QCOMPARE(f.import(Region::NewMaleBackground, source), importedMessage);

    const QByteArray archive = f.archive(Region::NewMaleBackground);
    QCOMPARE(archive.mid(regionOf(Region::NewFemaleBackground).base, background.size()), background);
    QCOMPARE(archive.mid(regionOf(Region::NewMaleBackground).base, background.size()), background);
    // Both pictures fit inside the archive as built, so its length does not change.
    QCOMPARE(archive.size(), FakeGame::archiveLength(pictures::backgroundArchive));
}

// A region imported by a version of the editor that kept no record: the kept copy goes
// back, and the tail of a longer picture stays, as it always did.
void TestPictures::restoreWithoutRecordLeavesImportedTail()
{
    Fixture f;
    const Region region = Region::NewMaleBackground;
    const qint64 base = regionOf(region).base;
    const QByteArray game = FakeGame::pictureBytes(region);
    // 500 bytes longer than the game's picture, so the restore leaves a tail the kept copy does
    // not cover.
    const QByteArray source = noise(game.size() + 500, 6);
    QCOMPARE(f.import(region, f.source("big", source)), importedMessage);
    // Removes the record, so the restore has only the kept copy to work from.
    QVERIFY(QFile::remove(f.recordPath(region)));
    QCOMPARE(f.restore(region), restoredMessage);

    const QByteArray after = f.archive(region);
    QCOMPARE(after.mid(base, game.size()), game);
    QCOMPARE(after.mid(base + game.size(), 500), source.right(500));
}

void TestPictures::restoreOfUntouchedRegionChangesNothing_data()
{
    addRegionRows();
}

void TestPictures::restoreOfUntouchedRegionChangesNothing()
{
    QFETCH(Region, region);
    Fixture f;
    // A kept copy equal to the game's picture, with no record: the restore writes the same bytes
    // back and no question arises.
    QVERIFY(writeMaking(f.keptCopyPath(region), FakeGame::pictureBytes(region)));
    const QByteArray before = f.archive(region);
    // The source boxes play no part in a restore.
    QCOMPARE(f.restore(region), restoredMessage);
    QCOMPARE(f.archive(region), before);
}

// One case for each way importRefusals breaks an otherwise valid import.
enum class Bad {
    EmptySource,
    BothEmpty,
    EmptyGamePath,
    ShortGamePath,
    BlankSource,
    FolderSource,
    MissingSource,
    EmptySourceFile,
    FifoSource,
    MissingArchive,
    OversizedMaleBackground,
    OversizedMalePortrait,
    KeptCopyFolder,
};

void TestPictures::importRefusals_data()
{
    QTest::addColumn<Bad>("bad");
    QTest::addColumn<Region>("region");
    QTest::addColumn<QStringList>("says");
    const auto row = [](const char *name, Bad bad, Region region, QStringList says) {
        QTest::newRow(name) << bad << region << says;
    };
    row("empty background box", Bad::EmptySource, Region::NewMaleBackground, {"请先填写背景图片的路径！"});
    row("empty portrait box", Bad::EmptySource, Region::NewFemalePortrait, {"请先填写小头像的路径！"});
    // Both boxes are empty but the row expects the source message, so the source box is checked
    // before the game path.
    row("both boxes empty", Bad::BothEmpty, Region::NewMalePortrait, {"请先填写小头像的路径！"});
    row("empty game path", Bad::EmptyGamePath, Region::NewFemaleBackground, {"请先填写游戏执行文件的路径！"});
    // The replacement path "C:\Varnow\Varnow.exe" is 20 characters long.
    row("game path under 23 characters", Bad::ShortGamePath, Region::NewFemaleBackground, {"太短"});
    row("blank-only source path", Bad::BlankSource, Region::NewFemaleBackground, {"找不到背景图片"});
    row("folder as source", Bad::FolderSource, Region::NewFemalePortrait, {"不是普通文件"});
    row("missing source", Bad::MissingSource, Region::NewMalePortrait, {"找不到小头像"});
    row("empty source file", Bad::EmptySourceFile, Region::NewMaleBackground, {"空文件"});
    row("pipe as source", Bad::FifoSource, Region::NewMaleBackground, {"不是普通文件"});
    row("missing archive", Bad::MissingArchive, Region::NewFemaleBackground, {"找不到游戏的图片文件"});
    // 61041 is one byte over the 61040 bytes the message gives as the room.
    row("new-male background over its room", Bad::OversizedMaleBackground, Region::NewMaleBackground,
        {"61041", "61040", "新男背景的位置", "覆盖新女的背景"});
    row("new-male portrait over its room", Bad::OversizedMalePortrait, Region::NewMalePortrait,
        {"57473", "57472", "新男头像的位置", "覆盖新女的头像"});
    row("kept copy is a folder", Bad::KeptCopyFolder, Region::NewMaleBackground, {"原图备份不是普通文件"});
}

// Nothing is written, no kept copy appears, and the message says why.
void TestPictures::importRefusals()
{
    QFETCH(Bad, bad);
    QFETCH(Region, region);
    QFETCH(QStringList, says);
    Fixture f;
    // A valid source of the region's kind, so only the row's change can cause the refusal.
    QString source = f.source("ok", picture(regionOf(region).kind == pictures::Kind::Background ? "JPEG" : "BMP",
                                            regionOf(region).kind == pictures::Kind::Background ? QSize(640, 480)
                                                                                                : QSize(104, 138)));
    QString gameText = f.gameText;
    switch (bad) {
    case Bad::EmptySource: source.clear(); break;
    case Bad::BothEmpty: source.clear(); gameText.clear(); break;
    case Bad::EmptyGamePath: gameText.clear(); break;
    case Bad::ShortGamePath: gameText = QStringLiteral("C:\\Varnow\\Varnow.exe"); break;
    case Bad::BlankSource: source = QStringLiteral("   "); break;
    case Bad::FolderSource: source = QDir::toNativeSeparators(f.sources.path()); break;
    case Bad::MissingSource: source += QStringLiteral(".none"); break;
    case Bad::EmptySourceFile: source = f.source("empty", QByteArray()); break;
    case Bad::FifoSource:
        source = f.sources.filePath("fifo");
        // mkfifo can fail on some file systems; the row is skipped rather than failed.
        if (mkfifo(QFile::encodeName(source).constData(), 0600) != 0)
            QSKIP("cannot make a FIFO here");
        break;
    case Bad::MissingArchive: QVERIFY(QFile::remove(f.archivePath(region))); break;
    case Bad::OversizedMaleBackground: source = f.source("big", noise(61041, 7)); break;
    case Bad::OversizedMalePortrait: source = f.source("big", noise(57473, 7)); break;
    case Bad::KeptCopyFolder: QVERIFY(QDir().mkpath(f.keptCopyPath(region))); break;
    }
    // Both archives are read before planning, so the checks below prove that neither changed.
    const QByteArray backgrounds = readAll(f.game.archivePath(pictures::backgroundArchive));
    const QByteArray portraits = readAll(f.game.archivePath(pictures::portraitArchive));

    const pictures::ImportPlan plan = pictures::planImport(region, source, gameText, f.appDir.path(), paths::WinePrefixes());
    QVERIFY(plan.refusal);
    QCOMPARE(plan.refusal->title, QStringLiteral("错误"));
    for (const QString &words : says)
        QVERIFY2(plan.refusal->text.contains(words), qPrintable(plan.refusal->text));
    // Running a refused plan gives back the refusal itself and writes nothing.
    QCOMPARE(importAnswer(plan), *plan.refusal);

    QCOMPARE(readAll(f.game.archivePath(pictures::backgroundArchive)), backgrounds);
    QCOMPARE(readAll(f.game.archivePath(pictures::portraitArchive)), portraits);
    QCOMPARE(QFileInfo(f.archivePath(region)).exists(), bad != Bad::MissingArchive);
    // No kept copy appears as a file; in the folder row the folder stays and still is not a file.
    QCOMPARE(QFileInfo(f.keptCopyPath(region)).isFile(), false);
}

void TestPictures::importQuestions_data()
{
    QTest::addColumn<Region>("region");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<bool>("regionHoldsPicture");
    QTest::addColumn<QStringList>("questions");   // words of each question, in order

    const QByteArray background = picture("JPEG", {640, 480});
    const QByteArray portrait = picture("BMP", {104, 138});
    QTest::newRow("background as wanted") << Region::NewMaleBackground << background << true << QStringList();
    QTest::newRow("portrait as wanted") << Region::NewMalePortrait << portrait << true << QStringList();
    QTest::newRow("PNG background") << Region::NewMaleBackground << picture("PNG", {640, 480}) << true
                                    << QStringList{"PNG 图片，640 X 480"};
    QTest::newRow("background of 800 x 600") << Region::NewFemaleBackground << picture("JPEG", {800, 600}) << true
                                             << QStringList{"JPG 图片，800 X 600"};
    QTest::newRow("JPEG portrait") << Region::NewFemalePortrait << picture("JPEG", {104, 138}) << true
                                   << QStringList{"104 X 138 的 BMP 图片"};
    // Bytes no reader recognises get a single question.
    QTest::newRow("random bytes") << Region::NewMalePortrait << noise(3000, 8) << true << QStringList{"无法识别"};
    const QByteArray large = picture("JPEG", {640, 480}, true, 90);
    // A noisy JPEG at quality 90 exceeds the female background's size limit; the question names
    // its byte count.
    QTest::newRow("new-female background over 68.3K") << Region::NewFemaleBackground << large << true
                                                      << QStringList{QString::number(large.size()) + " 字节"};
    // The test zeroes the region first, so there is nothing there to keep and the question says
    // so.
    QTest::newRow("no picture at the base") << Region::NewFemaleBackground << background << false
                                            << QStringList{"没有可以识别的 JPG 图片"};
    // Two questions, in this order: first the source, then the picture in the region.
    QTest::newRow("both") << Region::NewMalePortrait << picture("PNG", {10, 10}) << false
                          << QStringList{"PNG 图片，10 X 10", "没有可以识别的 BMP 图片"};
}

void TestPictures::importQuestions()
{
    QFETCH(Region, region);
    QFETCH(QByteArray, source);
    QFETCH(bool, regionHoldsPicture);
    QFETCH(QStringList, questions);
    Fixture f;
    if (!regionHoldsPicture) {
        QFile archive(f.archivePath(region));
        // Writes 80000 zero bytes at the base, so the region no longer holds a picture.
        QVERIFY(archive.open(QIODevice::ReadWrite) && archive.seek(regionOf(region).base));
        QVERIFY(archive.write(QByteArray(80000, '\0')) == 80000);
    }
    const pictures::ImportPlan plan = pictures::planImport(region, f.source("p", source), f.gameText, f.appDir.path(), paths::WinePrefixes());
    QVERIFY(!plan.refusal);
    QCOMPARE(plan.questions.size(), questions.size());
    for (int i = 0; i < questions.size(); ++i) {
        QVERIFY2(plan.questions[i].text.contains(questions[i]), qPrintable(plan.questions[i].text));
        // Every question ends by asking whether to import anyway.
        QVERIFY(plan.questions[i].text.contains(QStringLiteral("仍然导入吗？")));
    }
    // A kept copy is planned only when the region holds a picture that can be kept.
    QCOMPARE(plan.keptCopy.has_value(), regionHoldsPicture);
}

void TestPictures::keptCopyIsNeverOverwritten()
{
    Fixture f;
    const Region region = Region::NewFemaleBackground;
    // A kept copy that is not the game's picture, placed before the first import.
    QVERIFY(writeMaking(f.keptCopyPath(region), "the player's own kept copy"));
    const pictures::ImportPlan plan = pictures::planImport(region, f.source("p", noise(100, 9)), f.gameText, f.appDir.path(), paths::WinePrefixes());
    // With a kept copy already present, the plan does not make another.
    QVERIFY(!plan.keptCopy);
    QCOMPARE(importAnswer(plan), importedMessage);
    QCOMPARE(readAll(f.keptCopyPath(region)), QByteArray("the player's own kept copy"));
    // A direct keepCopy call also declines and leaves the file's bytes as they were.
    QCOMPARE(pictures::keepCopy(f.keptCopyPath(region), "other"), pictures::KeepResult::AlreadyThere);
    QCOMPARE(readAll(f.keptCopyPath(region)), QByteArray("the player's own kept copy"));
}

// When the game's picture cannot be kept, the archive is not touched.
void TestPictures::noKeptCopyNoWrite()
{
    Fixture f;
    const Region region = Region::NewMalePortrait;
    const pictures::ImportPlan plan = pictures::planImport(region, f.source("p", noise(100, 9)), f.gameText, f.appDir.path(), paths::WinePrefixes());
    // The plan intends to keep the game's picture, so its write must come before any archive
    // write.
    QVERIFY(plan.keptCopy);
    const QByteArray before = f.archive(region);
    // The folder names its archive already; only the kept copy cannot be written.
    QVERIFY(writeMaking(fsPathOf(f.kept(region).note), f.kept(region).archive.toUtf8() + '\n'));
    // An immutable folder refuses new files, so keeping the copy fails.
    const Immutable folder(fsPathOf(f.kept(region).folder));
    if (!folder.made)
        QSKIP("chattr +i is not available here");
    const Message message = importAnswer(plan);
    QVERIFY2(message.text.contains(QStringLiteral("无法保存原图备份")), qPrintable(message.text));
    // Because the copy could not be kept, the archive is left as it was.
    QCOMPARE(f.archive(region), before);
}

void TestPictures::restoreRefusals_data()
{
    // Codes 0 to 6 pick the cases of the switch in restoreRefusals.
    QTest::addColumn<int>("bad");
    QTest::addColumn<QStringList>("says");
    QTest::newRow("empty game path") << 0 << QStringList{"请先填写游戏执行文件的路径！"};
    QTest::newRow("game path under 23 characters") << 1 << QStringList{"太短"};
    QTest::newRow("no kept copy") << 2 << QStringList{pictures::texts::nothingToRestore, "第一次导入"};
    QTest::newRow("kept copy is a folder") << 3 << QStringList{"不是普通文件"};
    QTest::newRow("empty kept copy") << 4 << QStringList{"空文件"};
    QTest::newRow("missing archive") << 5 << QStringList{"找不到游戏的图片文件"};
    const QByteArray large = picture("JPEG", {640, 480}, true, 90);
    // The same seeded noisy JPEG built in restoreRefusals, so the size in the message matches.
    QTest::newRow("kept copy over the room") << 6 << QStringList{QString::number(large.size()), "61040"};
}

void TestPictures::restoreRefusals()
{
    QFETCH(int, bad);
    QFETCH(QStringList, says);
    Fixture f;
    const Region region = Region::NewMaleBackground;
    QString gameText = f.gameText;
    const QString kept = f.keptCopyPath(region);
    // Each case starts from a valid kept copy and changes one thing.
    QVERIFY(writeMaking(kept, FakeGame::pictureBytes(region)));
    switch (bad) {
    case 0: gameText.clear(); break;
    // Only 13 characters.
    case 1: gameText = QStringLiteral("D:\\Varnow.exe"); break;
    case 2: QVERIFY(QFile::remove(kept)); break;
    case 3: QVERIFY(QFile::remove(kept) && QDir().mkpath(kept)); break;
    case 4: QVERIFY(writeAll(kept, QByteArray())); break;
    case 5: QVERIFY(QFile::remove(f.archivePath(region))); break;
    case 6: {
        const QByteArray large = picture("JPEG", {640, 480}, true, 90);
        QVERIFY(large.size() > regionOf(region).room);
        QVERIFY(writeAll(kept, large));
        break;
    }
    }
    const QByteArray before = readAll(f.archivePath(region));
    const Message message = restoreAnswer(pictures::planRestore(region, gameText, f.appDir.path(), paths::WinePrefixes()));
    QCOMPARE(message.title, QStringLiteral("错误"));
    for (const QString &words : says)
        QVERIFY2(message.text.contains(words), qPrintable(message.text));
    QCOMPARE(readAll(f.archivePath(region)), before);
    // Only the missing-archive case has no archive afterwards; no refusal makes one.
    QCOMPARE(QFileInfo::exists(f.archivePath(region)), bad != 5);
}

namespace {

// Where a byte array differs from the expected one: empty when equal. Short, so a failure
// in a 6 MiB archive stays readable.
QList<qint64> firstDifferences(const QByteArray &actual, const QByteArray &expected)
{
    // Keeps at most the first 8 offsets.
    return differences(actual, expected).mid(0, 8);
}

// A sentinel for the archiveEnd column, meaning the archive keeps its length as built.
constexpr qint64 asBuilt = std::numeric_limits<qint64>::max();

} // namespace

void TestPictures::undoRoundTrip_data()
{
    QTest::addColumn<Region>("region");
    QTest::addColumn<qint64>("archiveEnd");   // where the archive ends, counted from the base
    QTest::addColumn<QList<int>>("imports");  // the pictures' sizes, in order
    QTest::addColumn<bool>("lengthens");
    const int maleBackground = int(FakeGame::pictureBytes(pictures::Region::NewMaleBackground).size());
    QTest::newRow("small import") << Region::NewFemalePortrait << asBuilt << QList<int>{41} << false;
    QTest::newRow("larger import") << Region::NewMaleBackground << asBuilt << QList<int>{maleBackground + 500} << false;
    QTest::newRow("small, larger, small") << Region::NewMalePortrait << asBuilt << QList<int>{300, 20000, 100} << false;
    // The archive is cut 1000 bytes after the base, so a 5000-byte import lengthens it.
    QTest::newRow("past the archive's end") << Region::NewFemaleBackground << qint64(1000) << QList<int>{5000} << true;
    QTest::newRow("past the end, then further") << Region::NewFemaleBackground << qint64(1000) << QList<int>{3000, 8000}
                                                << true;
    QTest::newRow("past the end, then shorter") << Region::NewFemalePortrait << qint64(200) << QList<int>{6000, 300} << true;
    // The archive ends 100 bytes before the base, so the import starts past the end and the gap is
    // filled first.
    QTest::newRow("starting past the end") << Region::NewFemalePortrait << qint64(-100) << QList<int>{400} << true;
    // The archive ends 10 bytes past the base, so both imports lengthen it and the second
    // lengthens it further.
    QTest::newRow("new male past the end") << Region::NewMalePortrait << qint64(10) << QList<int>{5000, 9000} << true;
}

// Imports, then one restore: the archive is the one the game had, byte for byte and in
// length, with no question asked; a second restore changes nothing.
void TestPictures::undoRoundTrip()
{
    QFETCH(Region, region);
    QFETCH(qint64, archiveEnd);
    QFETCH(QList<int>, imports);
    QFETCH(bool, lengthens);
    Fixture f;
    const qint64 base = regionOf(region).base;
    // Sets the length before reading before, so the restore has to return to this shortened
    // archive.
    if (archiveEnd != asBuilt)
        QVERIFY(f.setArchiveLength(region, base + archiveEnd));
    const QByteArray before = f.archive(region);

    // The seed advances with each import, so each picture differs from the last and from the
    // archive.
    quint32 seed = 1;
    for (int size : imports) {
        const QByteArray picture = noise(size, seed++);
        QCOMPARE(f.import(region, f.source(QString::number(seed), picture)), importedMessage);
        QCOMPARE(f.archive(region).mid(base, size), picture);
    }
    // Confirms whether the row really lengthens the archive, so the restore's cut is exercised
    // where the row says it is.
    QCOMPARE(f.archive(region).size() > before.size(), lengthens);

    const pictures::RestorePlan plan = f.planRestore(region);
    QVERIFY(!plan.refusal);
    QVERIFY2(!plan.question, qPrintable(plan.question ? plan.question->text : QString()));
    QCOMPARE(restoreAnswer(plan), restoredMessage);
    QCOMPARE(firstDifferences(f.archive(region), before), QList<qint64>());
    // A second restore must leave the game's archive exactly as it is.
    QCOMPARE(f.restore(region), restoredMessage);
    QCOMPARE(firstDifferences(f.archive(region), before), QList<qint64>());
}

void TestPictures::undoOfOneRegionKeepsTheOther_data()
{
    QTest::addColumn<Region>("first");        // imported first
    QTest::addColumn<Region>("second");
    QTest::addColumn<Region>("restoredFirst");
    const Region female = Region::NewFemaleBackground, male = Region::NewMaleBackground;
    QTest::newRow("female, male; restore male") << female << male << male;
    QTest::newRow("female, male; restore female") << female << male << female;
    QTest::newRow("male, female; restore male") << male << female << male;
    QTest::newRow("male, female; restore female") << male << female << female;
    const Region femalePortrait = Region::NewFemalePortrait, malePortrait = Region::NewMalePortrait;
    // Only one portrait order is listed; the background rows cover every order and choice.
    QTest::newRow("portraits; restore female") << malePortrait << femalePortrait << femalePortrait;
}

// Both pictures of one archive replaced; restoring one leaves the other's picture as
// imported, and restoring both gives the game's archive.
void TestPictures::undoOfOneRegionKeepsTheOther()
{
    QFETCH(Region, first);
    QFETCH(Region, second);
    QFETCH(Region, restoredFirst);
    Fixture f;
    const QByteArray before = f.archive(first);
    const QByteArray firstPicture = noise(40000, 11), secondPicture = noise(30000, 12);
    QCOMPARE(f.import(first, f.source("first", firstPicture)), importedMessage);
    QCOMPARE(f.import(second, f.source("second", secondPicture)), importedMessage);

    const Region other = restoredFirst == first ? second : first;
    const QByteArray otherPicture = other == first ? firstPicture : secondPicture;
    QCOMPARE(f.restore(restoredFirst), restoredMessage);
    QByteArray expected = before;
    // The game's archive with only the other region's picture written in.
    expected.replace(regionOf(other).base, otherPicture.size(), otherPicture);
    // Both regions share one archive, so reading it through first covers either.
    QCOMPARE(firstDifferences(f.archive(first), expected), QList<qint64>());

    QCOMPARE(f.restore(other), restoredMessage);
    QCOMPARE(firstDifferences(f.archive(first), before), QList<qint64>());
}

// An archive that ends before both regions: each import lengthens it. Cutting it back for
// one region would cut the other's picture too, so the restore asks; "no" keeps it.
void TestPictures::bothRegionsLengthenedTheArchive()
{
    Fixture f;
    const Region male = Region::NewMaleBackground, female = Region::NewFemaleBackground;
    // The archive ends 100 bytes before the male base, so both imports lengthen it.
    QVERIFY(f.setArchiveLength(male, regionOf(male).base - 100));
    const QByteArray before = f.archive(male);
    const QByteArray malePicture = noise(3000, 21), femalePicture = noise(5000, 22);
    QCOMPARE(f.import(male, f.source("male", malePicture)), importedMessage);
    QCOMPARE(f.import(female, f.source("female", femalePicture)), importedMessage);
    // The female import ends last, which shows that her base plus 5000 lies beyond the male base
    // plus 3000.
    const qint64 lengthened = regionOf(female).base + femalePicture.size();
    QCOMPARE(f.archive(male).size(), lengthened);

    // The new male's import made the archive shorter than it is now.
    pictures::RestorePlan plan = f.planRestore(male);
    QVERIFY(plan.question);
    // The question names the archive's present length, the one that would be cut.
    QVERIFY2(plan.question->text.contains(QString::number(lengthened)), qPrintable(plan.question->text));
    const Message kept = restoreAnswer(plan, pictures::CutAnswer::KeepLength);   // "no"
    QVERIFY2(kept.text.startsWith(pictures::texts::restored) && kept.text.contains(QString::number(lengthened)),
             qPrintable(kept.text));
    // Keeping the length leaves the female picture whole up to the end.
    QCOMPARE(f.archive(female).mid(regionOf(female).base), femalePicture);

    // The new female's import is the last change: cut back to where the male's import ended.
    QCOMPARE(f.restore(female), restoredMessage);
    // Restoring the female cuts the archive to where the male import left it: the male base plus
    // 3000.
    QCOMPARE(f.archive(male).size(), regionOf(male).base + malePicture.size());
    // Now nothing has changed since the male's import: the archive is the game's again.
    QCOMPARE(f.restore(male), restoredMessage);
    QCOMPARE(firstDifferences(f.archive(male), before), QList<qint64>());

    // The other order: the new male's picture lies in what the female's import added.
    Fixture g;
    // A second fixture with the imports in the other order.
    QVERIFY(g.setArchiveLength(male, regionOf(male).base - 100));
    QCOMPARE(g.import(female, g.source("female", femalePicture)), importedMessage);
    QCOMPARE(g.import(male, g.source("male", malePicture)), importedMessage);
    plan = g.planRestore(female);
    QVERIFY(plan.question);
    // The question names the new male background, whose picture lies in the part a cut would
    // remove.
    QVERIFY2(plan.question->text.contains(QStringLiteral("新男背景")), qPrintable(plan.question->text));
    QVERIFY(restoreAnswer(plan, pictures::CutAnswer::KeepLength).text.startsWith(pictures::texts::restored));
    QCOMPARE(g.archive(male).mid(regionOf(male).base, malePicture.size()), malePicture);
    // Planning again after "no" still asks, and still offers a cut length; the default answer
    // cuts.
    plan = g.planRestore(female);
    QVERIFY(plan.question && plan.cutTo);   // "yes"
    QCOMPARE(restoreAnswer(plan), restoredMessage);
    QCOMPARE(firstDifferences(g.archive(male), before), QList<qint64>());
}

void TestPictures::restoreAsksWhenTheArchiveChanged_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("yes: cut back") << true;
    QTest::newRow("no: keep the length") << false;
}

// The archive grew again after the import (a game update, another tool): cutting it back
// would take that too, so the player decides.
void TestPictures::restoreAsksWhenTheArchiveChanged()
{
    QFETCH(bool, answer);
    Fixture f;
    const Region region = Region::NewFemaleBackground;
    const qint64 base = regionOf(region).base;
    // The archive ends 1000 bytes past the base, and the 5000-byte import lengthens it to base +
    // 5000.
    QVERIFY(f.setArchiveLength(region, base + 1000));
    const QByteArray before = f.archive(region);
    QCOMPARE(f.import(region, f.source("p", noise(5000, 3))), importedMessage);
    {
        QFile archive(f.archivePath(region));
        // 100 bytes appended after the import, so the archive is now longer than the import left
        // it.
        QVERIFY(archive.open(QIODevice::Append) && archive.write(QByteArray(100, 'x')) == 100);
    }
    const qint64 grown = base + 5100;

    pictures::RestorePlan plan = f.planRestore(region);
    QVERIFY(!plan.refusal);
    QVERIFY(plan.question);
    // The question names where the import ended, the present length and the game's original
    // length.
    for (const qint64 number : {base + 5000, grown, before.size()})
        QVERIFY2(plan.question->text.contains(QString::number(number)), qPrintable(plan.question->text));
    QCOMPARE(plan.question->title, pictures::texts::questionTitle);
    const Message message = restoreAnswer(plan, answer ? pictures::CutAnswer::Cut : pictures::CutAnswer::KeepLength);
    const QByteArray after = f.archive(region);
    if (answer) {
        QCOMPARE(message, restoredMessage);
        // "Yes" cuts back to the game's length, so the archive equals the one before the import.
        QCOMPARE(firstDifferences(after, before), QList<qint64>());
    } else {
        QVERIFY2(message.text.startsWith(pictures::texts::restored) && message.text.contains(QString::number(grown)),
                 qPrintable(message.text));
        // "No" keeps the grown length; only the game's original bytes go back in front of the
        // rest.
        QCOMPARE(after.size(), grown);
        QCOMPARE(firstDifferences(after.left(before.size()), before), QList<qint64>());
    }
}

// The archive's folder holds the game's picture but no record (it was removed when it was
// found damaged), and something wrote over the region since. The next import starts its
// record from the kept copy, so the restore puts the game's picture back, not what was there.
void TestPictures::olderImportWithoutRecord()
{
    Fixture f;
    const Region region = Region::NewMalePortrait;
    const qint64 base = regionOf(region).base;
    const QByteArray game = FakeGame::pictureBytes(region);
    const QByteArray before = f.archive(region);
    QVERIFY(writeMaking(f.keptCopyPath(region), game));
    const QByteArray older = noise(game.size() / 2, 31);
    // Writes over the region with no record and no note, as an earlier write would have left it.
    QCOMPARE(pictures::PatchArchive(f.archivePath(region), base, older, paths::WinePrefixes()), WriteStatus::Ok);

    // A picture 2000 bytes longer than the game's, so the record must cover the kept copy's whole
    // extent.
    QCOMPARE(f.import(region, f.source("p", noise(game.size() + 2000, 32))), importedMessage);
    QCOMPARE(f.restore(region), restoredMessage);
    QCOMPARE(firstDifferences(f.archive(region), before), QList<qint64>());
}

namespace {

// The steps a row runs, in order, on the demo and on the player's own game.
enum class Step { ImportDemo, RestoreDemo, ImportOwn, RestoreOwn };

} // namespace

void TestPictures::picturesStayWithTheirGame_data()
{
    QTest::addColumn<Region>("region");
    QTest::addColumn<qint64>("demoShorterBy");   // the demo's archive against the player's game
    QTest::addColumn<QList<Step>>("steps");
    // The own game is never imported into, so its restore must be refused.
    const QList<Step> restoreOnOwn{Step::ImportDemo, Step::RestoreDemo, Step::RestoreOwn};
    const QList<Step> demoStillImported{Step::ImportDemo, Step::RestoreOwn};
    const QList<Step> demoThenOwn{Step::ImportDemo, Step::ImportOwn, Step::RestoreOwn};
    QTest::newRow("restore on a game never imported into") << Region::NewFemalePortrait << qint64(0) << restoreOnOwn;
    // The demo still holds its import when the player's own restore is refused.
    QTest::newRow("restore there while the demo holds its import")
        << Region::NewMaleBackground << qint64(50000) << demoStillImported;
    QTest::newRow("demo, then own game: shorter demo archive") << Region::NewFemaleBackground << qint64(60000) << demoThenOwn;
    QTest::newRow("demo, then own game: same length") << Region::NewMalePortrait << qint64(0) << demoThenOwn;
    QTest::newRow("demo, then own game, restore the demo too")
        << Region::NewFemalePortrait << qint64(1000)
        << QList<Step>{Step::ImportDemo, Step::ImportOwn, Step::RestoreOwn, Step::RestoreDemo};
}

// Two games on one AppDir: a demo with a picture and a length of its own, and the player's
// game. What the editor kept of one game's archive never goes into the other's: a restore
// there puts back only what an import there overwrote, or says there is nothing of that
// game's to put back.
void TestPictures::picturesStayWithTheirGame()
{
    QFETCH(Region, region);
    QFETCH(qint64, demoShorterBy);
    QFETCH(QList<Step>, steps);
    Fixture demo;
    const qint64 base = regionOf(region).base;
    const bool background = regionOf(region).kind == pictures::Kind::Background;
    // The demo archive is shortened by the row's amount, giving it a length of its own.
    QVERIFY(demo.setArchiveLength(region, demo.archive(region).size() - demoShorterBy));
    const QByteArray demoPicture = picture(background ? "JPEG" : "BMP", background ? QSize(640, 480) : QSize(104, 138));
    // A valid picture of the right kind at the demo's base makes its archive's bytes differ from
    // the own game's too.
    QCOMPARE(pictures::PatchArchive(demo.archivePath(region), base, demoPicture, paths::WinePrefixes()), WriteStatus::Ok);
    const QByteArray demoBefore = demo.archive(region);

    // The own game lies inside the demo's temporary root and shares the demo's AppDir.
    const FakeGame own(demo.root.filePath("own"));
    QVERIFY(own.isValid());
    const QString ownText = QDir::toNativeSeparators(own.executablePath());
    const QString ownArchive = own.regionArchivePath(region);
    const QByteArray ownBefore = readAll(ownArchive);
    QVERIFY(ownBefore != demoBefore);

    bool ownImported = false;
    quint32 seed = 40;
    for (const Step step : steps) {
        // A new seed for every step, so each import writes different bytes.
        ++seed;
        switch (step) {
        case Step::ImportDemo:
            QCOMPARE(demo.import(region, demo.source(QString::number(seed), noise(5000, seed))), importedMessage);
            break;
        case Step::RestoreDemo:
            QCOMPARE(demo.restore(region), restoredMessage);
            QCOMPARE(firstDifferences(demo.archive(region), demoBefore), QList<qint64>());
            break;
        case Step::ImportOwn: {
            const pictures::ImportPlan plan =
                pictures::planImport(region, demo.source(QString::number(seed), noise(3000, seed)), ownText, demo.appDir.path(), paths::WinePrefixes());
            QVERIFY(!plan.refusal);
            QCOMPARE(importAnswer(plan), importedMessage);
            ownImported = true;
            break;
        }
        case Step::RestoreOwn: {
            const pictures::RestorePlan plan = pictures::planRestore(region, ownText, demo.appDir.path(), paths::WinePrefixes());
            QVERIFY2(!plan.question, qPrintable(plan.question ? plan.question->text : QString()));
            const Message message = restoreAnswer(plan);
            // Only after an import into the own game is there something of its own to put back.
            if (ownImported) {
                QCOMPARE(message, restoredMessage);
            } else {
                QCOMPARE(message.title, QStringLiteral("错误"));
                QVERIFY2(message.text.contains(QStringLiteral("没有这个游戏的")), qPrintable(message.text));
            }
            // Whether the restore succeeds or is refused, the own archive must equal its original.
            QCOMPARE(firstDifferences(readAll(ownArchive), ownBefore), QList<qint64>());
            break;
        }
        }
    }
    QCOMPARE(firstDifferences(readAll(ownArchive), ownBefore), QList<qint64>());
}

namespace {

// How the archive comes to be reached by a second path after an import through the first.
enum class SecondPath { Moved, HardLinked, BindMounted, Copied };
// The steps of a row: import through the first path, reach the archive by the second, then import
// or restore through it.
enum class Through { ImportFirst, Reach, ImportSecond, RestoreSecond, RestoreSecondAsked };

} // namespace

void TestPictures::keptFilesFollowTheArchive_data()
{
    QTest::addColumn<Region>("region");
    QTest::addColumn<SecondPath>("secondPath");
    QTest::addColumn<QList<Through>>("steps");
    const QList<Through> restore{Through::ImportFirst, Through::Reach, Through::RestoreSecond};
    const QList<Through> importAgain{Through::ImportFirst, Through::Reach, Through::ImportSecond, Through::RestoreSecond};
    QTest::newRow("game folder moved: restore") << Region::NewFemaleBackground << SecondPath::Moved << restore;
    QTest::newRow("game folder moved: import again") << Region::NewMalePortrait << SecondPath::Moved << importAgain;
    // Two imports before the move and two after, so the record has to chain across both paths.
    QTest::newRow("game folder moved after two imports: import again")
        << Region::NewFemalePortrait << SecondPath::Moved
        << QList<Through>{Through::ImportFirst, Through::ImportFirst, Through::Reach, Through::ImportSecond,
                          Through::ImportSecond, Through::RestoreSecond};
    QTest::newRow("hard-linked archive: restore") << Region::NewMaleBackground << SecondPath::HardLinked << restore;
    QTest::newRow("hard-linked archive: import again") << Region::NewFemaleBackground << SecondPath::HardLinked << importAgain;
    QTest::newRow("bind-mounted game: restore") << Region::NewFemalePortrait << SecondPath::BindMounted << restore;
    QTest::newRow("bind-mounted game: import again") << Region::NewMaleBackground << SecondPath::BindMounted << importAgain;
    QTest::newRow("copied game: import again") << Region::NewFemaleBackground << SecondPath::Copied << importAgain;
    // Another file: its bytes go back after a question, and the archive keeps its length.
    QTest::newRow("copied game: restore") << Region::NewMalePortrait << SecondPath::Copied
                                          << QList<Through>{Through::ImportFirst, Through::Reach, Through::RestoreSecondAsked};
}

// The editor's files for an archive belong to the archive file, not to the path it was
// reached by: after the game's folder is moved, or through a hard link or a bind mount, a
// restore puts back the game's own bytes, and an import never keeps a picture the editor
// imported as the game's. A copy of an imported archive is a file of its own, but it holds
// the editor's import: its kept copy is still the game's picture.
void TestPictures::keptFilesFollowTheArchive()
{
    QFETCH(Region, region);
    QFETCH(SecondPath, secondPath);
    QFETCH(QList<Through>, steps);
    QTemporaryDir dir;
    const FakeGame first(dir.filePath("game"));
    QVERIFY(first.isValid());
    const FakeAppDir appDir;
    const qint64 base = regionOf(region).base;
    const QByteArray gamePicture = FakeGame::pictureBytes(region);
    // A new-female picture ends the archive: its imports lengthen it, and the restore cuts.
    const bool lengthens = regionOf(region).room == 0;
    // Cuts the archive to end right after the game's picture, so every import of the row lengthens
    // it.
    if (lengthens)
        QVERIFY(QFile::resize(first.regionArchivePath(region), base + gamePicture.size()));
    const QByteArray before = readAll(first.regionArchivePath(region));

    QString secondRoot = dir.filePath("second");
    bool mounted = false;
    // Detaches the bind mount on every exit, including an early return from a failed check.
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            QCOMPARE(::umount2(QFile::encodeName(secondRoot).constData(), MNT_DETACH), 0);
    });
    const auto reach = [&]() -> bool {
        switch (secondPath) {
        case SecondPath::Moved:
            // Moves the whole game folder, so the first path no longer exists.
            return QDir().rename(first.root(), secondRoot);
        case SecondPath::BindMounted:
            if (!QDir().mkpath(secondRoot))
                return false;
            mounted = ::mount(QFile::encodeName(first.root()).constData(), QFile::encodeName(secondRoot).constData(),
                              nullptr, MS_BIND, nullptr) == 0;
            return mounted;
        case SecondPath::HardLinked:
        case SecondPath::Copied: {
            // A second fake game whose own archive is then replaced, either by a hard link to the
            // first or by a copy of it.
            const FakeGame second(secondRoot);
            const QString from = first.regionArchivePath(region);
            const QString to = second.regionArchivePath(region);
            // The second game's archive is removed so the link or copy can take its name.
            if (!second.isValid() || !QFile::remove(to))
                return false;
            if (secondPath == SecondPath::Copied)
                return QFile::copy(from, to);
            return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
        }
        }
        return false;
    };
    const QString firstText = QDir::toNativeSeparators(first.executablePath());
    const QString secondText = QDir::toNativeSeparators(secondRoot + u'/' + FakeGame::executableName);
    // The same path relative to the game root, under the second root.
    const QString secondArchive = secondRoot + first.regionArchivePath(region).mid(first.root().size());

    QTemporaryDir sources;
    quint32 seed = 60;
    for (const Through step : steps) {
        const QString source = sources.filePath(QString::number(++seed));
        // When the archive ends with the picture, the source is 3000 bytes longer than the game's
        // picture, so every import lengthens it.
        QVERIFY(writeAll(source, noise(lengthens ? gamePicture.size() + 3000 : 2000, seed)));
        switch (step) {
        case Through::ImportFirst:
        case Through::ImportSecond: {
            const pictures::ImportPlan plan =
                pictures::planImport(region, source, step == Through::ImportFirst ? firstText : secondText, appDir.path(), {});
            QVERIFY2(!plan.refusal, qPrintable(plan.refusal ? plan.refusal->text : QString()));
            QCOMPARE(importAnswer(plan), importedMessage);
            break;
        }
        case Through::Reach:
            // Bind mounts need privileges, so the row is skipped when the mount fails.
            if (secondPath == SecondPath::BindMounted && !reach())
                QSKIP("bind mounts are not allowed here");
            // Short-circuits for the bind mount, so reach is not called a second time.
            QVERIFY(secondPath == SecondPath::BindMounted || reach());
            break;
        case Through::RestoreSecond: {
            const pictures::RestorePlan plan = pictures::planRestore(region, secondText, appDir.path(), {});
            QVERIFY2(!plan.question && !plan.confirmation,
                     qPrintable(plan.question ? plan.question->text : plan.confirmation ? plan.confirmation->text : QString()));
            QCOMPARE(restoreAnswer(plan), restoredMessage);
            break;
        }
        case Through::RestoreSecondAsked: {
            const pictures::RestorePlan plan = pictures::planRestore(region, secondText, appDir.path(), {});
            // A copy is asked about but never cut.
            QVERIFY(plan.confirmation && !plan.question && !plan.cutTo);
            QCOMPARE(restoreAnswer(plan), restoredMessage);
            break;
        }
        }
    }
    // Through every path, the second path's archive ends as the game's.
    QCOMPARE(firstDifferences(readAll(secondArchive), before), QList<qint64>());
    // Every kept copy of the region that the editor holds is the game's own picture.
    const QString keptName = QString::fromLatin1(regionOf(region).keptCopy.data(), qsizetype(regionOf(region).keptCopy.size()));
    // Searches every folder under AppDir, including files of older versions.
    QDirIterator kept(appDir.path(), {keptName}, QDir::Files, QDirIterator::Subdirectories);
    while (kept.hasNext()) {
        const QString path = kept.next();
        QVERIFY2(readAll(path) == gamePicture, qPrintable(path));
    }
}

namespace {

enum class Afterwards { Nothing, GameRewrote, CopyInItsPlace, OtherFileInItsPlace };

// Puts a copy of the file in its place: the same bytes under a new inode.
bool replaceByCopy(const QString &path, const QByteArray &bytes)
{
    // Writes the copy first, so a failed write leaves the original in place; the rename gives the
    // path a new inode.
    const QString copy = path + QStringLiteral(".new");
    return writeAll(copy, bytes) && QFile::remove(path) && QFile::rename(copy, path);
}

} // namespace

void TestPictures::restoreAsksWhenTheArchiveIsNotAsImported_data()
{
    QTest::addColumn<Afterwards>("afterwards");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("outcome");   // 0: restored unasked, 1: asked first, 2: nothing of this game's
    QTest::newRow("as imported") << Afterwards::Nothing << false << 0;
    QTest::newRow("the game rewrote the picture: yes") << Afterwards::GameRewrote << true << 1;
    QTest::newRow("the game rewrote the picture: no") << Afterwards::GameRewrote << false << 1;
    QTest::newRow("a copy put in its place: yes") << Afterwards::CopyInItsPlace << true << 1;
    QTest::newRow("a copy put in its place: no") << Afterwards::CopyInItsPlace << false << 1;
    QTest::newRow("another file put in its place") << Afterwards::OtherFileInItsPlace << true << 2;
}

// The restore writes the game's old bytes unasked only into the file the last import wrote,
// over what it wrote. Otherwise it asks ("no" writes nothing) and never cuts; a file that is
// neither the one imported into nor holds the import is not the game's archive any more. The
// next import asks too, since a restore after it would write over the change.
void TestPictures::restoreAsksWhenTheArchiveIsNotAsImported()
{
    QFETCH(Afterwards, afterwards);
    QFETCH(bool, answer);
    QFETCH(int, outcome);
    Fixture f;
    const Region region = Region::NewFemaleBackground;
    const qint64 base = regionOf(region).base;
    // The archive ends 3000 bytes past the base.
    QVERIFY(f.setArchiveLength(region, base + 3000));
    const QByteArray before = f.archive(region);
    const QByteArray imported = noise(5000, 51);   // lengthens the archive
    QCOMPARE(f.import(region, f.source("p", imported)), importedMessage);
    QByteArray changed = f.archive(region);
    switch (afterwards) {
    case Afterwards::Nothing:
        break;
    case Afterwards::GameRewrote:
        // Rewrites 50 bytes of the imported picture in place, in the same file.
        changed.replace(base + 100, 50, noise(50, 52));
        QVERIFY(writeAll(f.archivePath(region), changed));
        break;
    case Afterwards::CopyInItsPlace:
        // The same bytes as after the import, but in a new file.
        QVERIFY(replaceByCopy(f.archivePath(region), changed));
        break;
    case Afterwards::OtherFileInItsPlace:
        // The game's original bytes in a new file: neither the file imported into nor one holding
        // the import.
        changed = before;
        QVERIFY(replaceByCopy(f.archivePath(region), changed));
        break;
    }

    const pictures::ImportPlan again = pictures::planImport(region, f.source("q", imported), f.gameText, f.appDir.path(), paths::WinePrefixes());
    QVERIFY(!again.refusal);
    QCOMPARE(again.questions.size(), outcome == 0 ? 1 : 2);   // the first: 5000 bytes are no JPEG

    pictures::RestorePlan plan = f.planRestore(region);
    // Only the confirmation, never the cut question: a restore here does not cut.
    QVERIFY(!plan.question);
    switch (outcome) {
    case 0:
        QVERIFY(!plan.confirmation);
        QCOMPARE(restoreAnswer(plan), restoredMessage);
        QCOMPARE(firstDifferences(f.archive(region), before), QList<qint64>());
        return;
    case 1: {
        QVERIFY(plan.confirmation);
        QCOMPARE(plan.confirmation->title, pictures::texts::questionTitle);
        QVERIFY(!plan.cutTo);
        if (!answer) {   // as the window does on "no"
            QCOMPARE(f.archive(region), changed);
            return;
        }
        QVERIFY(restoreAnswer(plan).text.startsWith(pictures::texts::restored));
        QByteArray expected = changed;
        // Without a cut, the game's bytes go back over the front and the import's tail past the
        // old end stays.
        expected.replace(0, before.size(), before);
        QCOMPARE(firstDifferences(f.archive(region), expected), QList<qint64>());
        return;
    }
    default:
        QVERIFY(plan.refusal);
        QVERIFY2(plan.refusal->text.startsWith(pictures::texts::nothingToRestore), qPrintable(plan.refusal->text));
        QCOMPARE(restoreAnswer(plan), *plan.refusal);
        // A refusal leaves the replaced file untouched.
        QCOMPARE(f.archive(region), changed);
    }
}

namespace {

// A record as versions before the archive folders wrote it ("VRNUNDO1"), made here byte by
// byte so that it does not depend on the encoder.
QByteArray version1Record(const pictures::UndoRecord &record)
{
    // Layout: the magic, then base, original length and last length as little-endian 64-bit
    // numbers, a 32-bit run count, and for each run a 64-bit offset, a 32-bit size and the bytes.
    QByteArray out("VRNUNDO1");
    const auto put = [&out](auto value) {
        char bytes[sizeof(value)];
        qToLittleEndian(value, bytes);
        out.append(bytes, qsizetype(sizeof(value)));
    };
    put(qint64(record.base));
    put(qint64(record.originalLength));
    put(qint64(record.lastLength));
    put(quint32(record.runs.size()));
    for (const ByteRun &run : record.runs) {
        put(qint64(run.offset));
        put(quint32(run.bytes.size()));
        out.append(run.bytes);
    }
    // A SHA-256 of everything before it closes the record.
    return out + QCryptographicHash::hash(out, QCryptographicHash::Sha256);
}

// What an older version left in AppDir/3: a record with or without later changes, or a kept copy
// alone.
enum class Older { RecordOfThisGame, RecordThenImport, RecordOfShorterGame, RecordOfUntouchedGame, KeptCopyAlone,
                   KeptCopyAloneAlreadyThere };

} // namespace

void TestPictures::filesOfOlderVersions_data()
{
    QTest::addColumn<Older>("older");
    QTest::addColumn<Region>("region");
    QTest::addColumn<qint64>("archiveEnd");   // counted from the base; 0: as built
    QTest::addColumn<int>("outcome");        // 0: restored unasked, 1: asked first, 2: nothing of this game's
    QTest::newRow("record of this game") << Older::RecordOfThisGame << Region::NewMalePortrait << qint64(0) << 1;
    QTest::newRow("record of this game, lengthened: no cut")
        << Older::RecordOfThisGame << Region::NewFemaleBackground << qint64(1000) << 1;
    QTest::newRow("record of this game, then an import here")
        << Older::RecordThenImport << Region::NewFemalePortrait << qint64(0) << 0;
    // The record's last length is cut by 1000, so it no longer matches this archive.
    QTest::newRow("record of a game of another length")
        << Older::RecordOfShorterGame << Region::NewMaleBackground << qint64(0) << 2;
    // The record is written, but the archive never got the older import, so its bytes hold nothing
    // of that import.
    QTest::newRow("record of a game of the same length, untouched here")
        << Older::RecordOfUntouchedGame << Region::NewFemalePortrait << qint64(0) << 2;
    QTest::newRow("kept copy alone") << Older::KeptCopyAlone << Region::NewMaleBackground << qint64(0) << 1;
    // The archive already holds the game's picture, so there is nothing to restore.
    QTest::newRow("kept copy alone, already in place")
        << Older::KeptCopyAloneAlreadyThere << Region::NewMalePortrait << qint64(0) << 2;
}

// Files kept directly in AppDir/3 name no game. They are used only where they fit the
// archive, after a question, and never to cut it; an import where one fits starts from it.
void TestPictures::filesOfOlderVersions()
{
    QFETCH(Older, older);
    QFETCH(Region, region);
    QFETCH(qint64, archiveEnd);
    QFETCH(int, outcome);
    Fixture f;
    const qint64 base = regionOf(region).base;
    if (archiveEnd)
        QVERIFY(f.setArchiveLength(region, base + archiveEnd));
    const QByteArray game = f.archive(region);
    const QByteArray gamePicture = FakeGame::pictureBytes(region);

    // What an older version left: its import in the archive and its files in AppDir/3.
    const QByteArray olderPicture = noise(4000, 61);
    QByteArray expected = game;   // after a restore
    // Only a kept copy; in the first of these rows the region is then overwritten by the older
    // picture.
    if (older == Older::KeptCopyAlone || older == Older::KeptCopyAloneAlreadyThere) {
        QVERIFY(writeMaking(f.unnamedKeptCopyPath(region), gamePicture));
        if (older == Older::KeptCopyAlone)
            QCOMPARE(pictures::PatchArchive(f.archivePath(region), base, olderPicture, paths::WinePrefixes()), WriteStatus::Ok);
    } else {
        // The last length is where the older import left the archive: past the end when 4000 bytes
        // from the base reach further.
        pictures::UndoRecord record{base, game.size(), std::max(game.size(), base + olderPicture.size()), {}, {}, 0, {}};
        // Keeps the game's bytes that the older picture overwrote.
        pictures::undorecord::keep(record, {base, game.mid(base, olderPicture.size())});
        if (older == Older::RecordOfShorterGame)
            record.lastLength -= 1000;
        QVERIFY(writeMaking(f.unnamedRecordPath(region), version1Record(record)));
        QVERIFY(writeMaking(f.unnamedKeptCopyPath(region), gamePicture));
        if (older != Older::RecordOfUntouchedGame)
            QCOMPARE(pictures::PatchArchive(f.archivePath(region), base, olderPicture, paths::WinePrefixes()), WriteStatus::Ok);
        if (older == Older::RecordThenImport)
            QCOMPARE(f.import(region, f.source("p", noise(6000, 62))), importedMessage);
        else   // written back without the cut: the older picture's tail past the old end stays
            expected = f.archive(region).replace(0, game.size(), game);
    }
    const QByteArray unnamedRecord = readAll(f.unnamedRecordPath(region));
    const QByteArray unnamedKept = readAll(f.unnamedKeptCopyPath(region));
    const QByteArray archive = f.archive(region);

    pictures::RestorePlan plan = f.planRestore(region);
    // Files of older versions are never used to cut.
    QVERIFY(!plan.question && !plan.cutTo);
    switch (outcome) {
    case 0:
        QVERIFY(!plan.refusal && !plan.confirmation);
        QCOMPARE(restoreAnswer(plan), restoredMessage);
        break;
    case 1:
        QVERIFY(!plan.refusal && plan.confirmation);
        QVERIFY2(plan.confirmation->text.contains(QStringLiteral("旧版编辑器")), qPrintable(plan.confirmation->text));
        // Planning alone writes nothing.
        QCOMPARE(f.archive(region), archive);
        QVERIFY(restoreAnswer(plan).text.startsWith(pictures::texts::restored));
        break;
    default:
        QVERIFY(plan.refusal);
        QVERIFY2(plan.refusal->text.startsWith(pictures::texts::nothingToRestore), qPrintable(plan.refusal->text));
        QCOMPARE(restoreAnswer(plan), *plan.refusal);
        // On a refusal, the archive stays as it was before planning.
        expected = archive;
    }
    QCOMPARE(firstDifferences(f.archive(region), expected), QList<qint64>());
    // The older files stay as they were.
    QCOMPARE(readAll(f.unnamedRecordPath(region)), unnamedRecord);
    QCOMPARE(readAll(f.unnamedKeptCopyPath(region)), unnamedKept);
}

namespace {

// A JPEG grown past what the editor ever keeps: comment segments after the start of image.
QByteArray paddedJpeg(const QByteArray &jpeg, qint64 atLeast)
{
    QByteArray padding;
    // A comment segment: its marker, then length 0xFFFF, which counts itself and 0xFFFF - 2
    // payload bytes, 65537 bytes in all.
    const QByteArray comment = QByteArrayLiteral("\xFF\xFE\xFF\xFF") + QByteArray(0xFFFF - 2, 'c');
    while (padding.size() + jpeg.size() < atLeast)
        padding += comment;
    // The padding goes right after the two start-of-image bytes, ahead of the original segments.
    return jpeg.left(2) + padding + jpeg.mid(2);
}

// The ways damagedUndoRecord spoils the record after an import.
enum class Damage { CutShort, OneByteChanged, Grown, Empty, Folder, OtherRegionsRecord };

} // namespace

void TestPictures::tamperedKeptCopy_data()
{
    QTest::addColumn<Region>("region");
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<QStringList>("says");   // empty: the restore goes ahead
    const QByteArray maleBackground = FakeGame::pictureBytes(pictures::Region::NewMaleBackground);
    const QByteArray femaleBackground = FakeGame::pictureBytes(pictures::Region::NewFemaleBackground);
    const QByteArray femalePortrait = FakeGame::pictureBytes(pictures::Region::NewFemalePortrait);
    const QByteArray malePortrait = FakeGame::pictureBytes(pictures::Region::NewMalePortrait);
    const QString notWholeJpeg = QStringLiteral("不是一张完整的 JPG 图片");
    const QString notWholeBmp = QStringLiteral("不是一张完整的 BMP 图片");

    QTest::newRow("whole JPEG") << Region::NewMaleBackground << maleBackground << QStringList();
    QTest::newRow("whole progressive JPEG") << Region::NewFemaleBackground << femaleBackground << QStringList();
    QTest::newRow("whole BMP") << Region::NewMalePortrait << malePortrait << QStringList();
    QTest::newRow("JPEG cut short") << Region::NewMaleBackground << maleBackground.chopped(100) << QStringList{notWholeJpeg};
    QTest::newRow("JPEG cut after its header") << Region::NewFemaleBackground << femaleBackground.left(600)
                                               << QStringList{notWholeJpeg};
    QTest::newRow("BMP one byte short") << Region::NewFemalePortrait << femalePortrait.chopped(1) << QStringList{notWholeBmp};
    // A whole BMP where a JPEG belongs is still not a whole JPEG.
    QTest::newRow("JPEG replaced by a BMP") << Region::NewMaleBackground << malePortrait << QStringList{notWholeJpeg};
    QTest::newRow("BMP replaced by a JPEG") << Region::NewMalePortrait << maleBackground << QStringList{notWholeBmp};
    QTest::newRow("replaced by text") << Region::NewFemalePortrait << QByteArray("not a picture\r\n")
                                      << QStringList{notWholeBmp};
    QTest::newRow("JPEG with bytes after it") << Region::NewMaleBackground << maleBackground + "trailing!!"
                                              << QStringList{"还有 10 字节"};
    QTest::newRow("BMP with bytes after it") << Region::NewFemalePortrait << femalePortrait + noise(3000, 5)
                                             << QStringList{"还有 3000 字节"};
    const QByteArray large = picture("JPEG", {640, 480}, true, 90);
    QTest::newRow("JPEG over the new male's room") << Region::NewMaleBackground << large
                                                   << QStringList{QString::number(large.size()), "61040"};
    // One byte past keptCopyWindow.
    const QByteArray huge = paddedJpeg(femaleBackground, pictures::keptCopyWindow + 1);
    QTest::newRow("JPEG larger than any kept copy") << Region::NewFemaleBackground << huge
                                                    << QStringList{QString::number(huge.size())};
}

// A kept copy without an undo record is written back only when it is one whole picture of
// its region's format that fits the region.
void TestPictures::tamperedKeptCopy()
{
    QFETCH(Region, region);
    QFETCH(QByteArray, kept);
    QFETCH(QStringList, says);
    Fixture f;
    // A kept copy without a record, so the restore can only write it back whole.
    QVERIFY(writeMaking(f.keptCopyPath(region), kept));
    QByteArray expected = f.archive(region);
    const Message message = f.restore(region);
    if (says.isEmpty()) {
        QCOMPARE(message, restoredMessage);
        // The game's archive with the kept copy written at the base.
        expected.replace(regionOf(region).base, kept.size(), kept);
    } else {
        QCOMPARE(message.title, QStringLiteral("错误"));
        for (const QString &words : says)
            QVERIFY2(message.text.contains(words), qPrintable(message.text));
        QVERIFY2(message.text.contains(QStringLiteral("没有写入任何内容")), qPrintable(message.text));
    }
    QCOMPARE(firstDifferences(f.archive(region), expected), QList<qint64>());
    // The kept copy stays as it was, whatever the outcome.
    QCOMPARE(readAll(f.keptCopyPath(region)), kept);
}

void TestPictures::damagedUndoRecord_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::newRow("cut short") << Damage::CutShort;
    QTest::newRow("one byte changed") << Damage::OneByteChanged;
    QTest::newRow("a byte added") << Damage::Grown;
    QTest::newRow("empty") << Damage::Empty;
    QTest::newRow("a folder in its place") << Damage::Folder;
    QTest::newRow("the other portrait's record") << Damage::OtherRegionsRecord;
}

// A record that is not exactly what the editor wrote is never written into the archive, and
// an import does not build on it: both refuse, name the record, and change nothing.
void TestPictures::damagedUndoRecord()
{
    QFETCH(Damage, damage);
    Fixture f;
    const Region region = Region::NewFemalePortrait;
    // The import leaves a valid record to damage.
    QCOMPARE(f.import(region, f.source("p", noise(5000, 1))), importedMessage);
    const QString record = f.recordPath(region);
    QByteArray bytes = readAll(record);
    switch (damage) {
    case Damage::CutShort: bytes.chop(1); break;
    // Flips every bit of the middle byte.
    case Damage::OneByteChanged: bytes[bytes.size() / 2] = char(~bytes[bytes.size() / 2]); break;
    case Damage::Grown: bytes += 'x'; break;
    case Damage::Empty: bytes.clear(); break;
    case Damage::Folder: break;
    case Damage::OtherRegionsRecord:
        // A valid record, but one written for the other portrait.
        QCOMPARE(f.import(Region::NewMalePortrait, f.source("q", noise(100, 2))), importedMessage);
        bytes = readAll(f.recordPath(Region::NewMalePortrait));
        break;
    }
    if (damage == Damage::Folder)
        QVERIFY(QFile::remove(record) && QDir().mkpath(record));
    else
        QVERIFY(writeAll(record, bytes));
    const QByteArray archive = f.archive(region);

    const Message restored = f.restore(region);
    QCOMPARE(restored.title, QStringLiteral("错误"));
    // The message names the record and the AppDir path, so the player can find it.
    QVERIFY2(restored.text.contains(QStringLiteral("导入记录")) && restored.text.contains(f.appDir.path()),
             qPrintable(restored.text));
    const pictures::ImportPlan plan = pictures::planImport(region, f.source("r", noise(300, 3)), f.gameText, f.appDir.path(), paths::WinePrefixes());
    QVERIFY(plan.refusal);
    QVERIFY2(plan.refusal->text.contains(QStringLiteral("导入记录")), qPrintable(plan.refusal->text));
    QCOMPARE(importAnswer(plan), *plan.refusal);

    QCOMPARE(firstDifferences(f.archive(region), archive), QList<qint64>());
    // The damaged record stays as it is; it is neither removed nor rewritten.
    if (damage != Damage::Folder)
        QCOMPARE(readAll(record), bytes);
}

// The record reads back as written, and any change to it, any cut and any addition is found.
void TestPictures::undoRecordFormat()
{
    pictures::UndoRecord record{0x25B680, 0x25B680 + 900, 0x25B680 + 5000, {}, {}, 0, {}};
    pictures::undorecord::keep(record, {0x25B680, noise(40, 1)});
    pictures::undorecord::keep(record, {0x25B680 + 100, noise(30, 2)});
    record.archive = {0x801, 123456789};
    // 4100 bytes: the import's end of 5000 minus the original length of 900.
    record.lastWrittenLength = 5000 - 900;
    record.lastWrittenHash = pictures::undorecord::hashOfWritten(noise(4100, 3));
    const QByteArray bytes = pictures::undorecord::encode(record);
    QVERIFY(bytes.startsWith("VRNUNDO2"));
    // The terms follow the record's fields: 8 for the magic and 24 for three 64-bit lengths; 16,
    // 8, 32 and 4 for the archive, the last written length, its hash and the run count. 12 per run
    // is for offset and size, 70 for the runs' 40 + 30 bytes, and 32 for the closing hash.
    QCOMPARE(bytes.size(), 8 + 24 + 16 + 8 + 32 + 4 + 2 * 12 + 70 + 32);
    const std::optional<pictures::UndoRecord> back = pictures::undorecord::decode(bytes);
    QVERIFY(back);
    QCOMPARE(back->base, record.base);
    QCOMPARE(back->originalLength, record.originalLength);
    QCOMPARE(back->lastLength, record.lastLength);
    QCOMPARE(back->archive, record.archive);
    QCOMPARE(back->lastWrittenLength, record.lastWrittenLength);
    QCOMPARE(back->lastWrittenHash, record.lastWrittenHash);
    QCOMPARE(back->runs.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(back->runs[i].offset, record.runs[i].offset);
        QCOMPARE(back->runs[i].bytes, record.runs[i].bytes);
    }
    // A record of the version before still reads, knowing neither the file nor the last import.
    const std::optional<pictures::UndoRecord> first = pictures::undorecord::decode(version1Record(record));
    QVERIFY(first);
    QCOMPARE(first->lastLength, record.lastLength);
    QCOMPARE(first->runs.size(), 2);
    // A version-1 record names no archive and holds no hash of the last write.
    QVERIFY(!first->archive.known() && first->lastWrittenHash.isEmpty());
    // One flipped bit at any offset, and every shortened prefix, must be rejected.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        QByteArray changed = bytes;
        changed[i] = char(changed[i] ^ 0x01);
        QVERIFY2(!pictures::undorecord::decode(changed), qPrintable(QString::number(i)));
        QVERIFY2(!pictures::undorecord::decode(bytes.left(i)), qPrintable(QString::number(i)));
    }
    // A single byte added at the end must be rejected too.
    QVERIFY(!pictures::undorecord::decode(bytes + '\0'));
}

void TestPictures::undoRecordRuns_data()
{
    using Runs = QList<std::pair<qint64, QByteArray>>;
    using Gaps = QList<std::pair<qint64, qint64>>;
    QTest::addColumn<Runs>("kept");       // kept in this order
    QTest::addColumn<Runs>("runs");       // what the record then holds
    QTest::addColumn<Gaps>("notKept");    // of [100, 200)
    QTest::newRow("nothing kept") << Runs{} << Runs{} << Gaps{{100, 200}};
    QTest::newRow("one run inside") << Runs{{120, "ab"}} << Runs{{120, "ab"}} << Gaps{{100, 120}, {122, 200}};
    // Runs that touch are joined whatever the order they come in: 100 "ab", 104 "ef" and 102 "cd"
    // become 100 "abcdef".
    QTest::newRow("touching runs join") << Runs{{100, "ab"}, {104, "ef"}, {102, "cd"}} << Runs{{100, "abcdef"}}
                                        << Gaps{{106, 200}};
    // 90 .. 99 and 200 both lie outside [100, 200), so the whole range is still not kept.
    QTest::newRow("runs around the range") << Runs{{90, QByteArray(10, 'a')}, {200, "z"}}
                                           << Runs{{90, QByteArray(10, 'a')}, {200, "z"}} << Gaps{{100, 200}};
    // 50 .. 249 covers the whole range.
    QTest::newRow("the whole range") << Runs{{50, QByteArray(200, 'a')}} << Runs{{50, QByteArray(200, 'a')}} << Gaps{};
}

void TestPictures::undoRecordRuns()
{
    using Runs = QList<std::pair<qint64, QByteArray>>;
    using Gaps = QList<std::pair<qint64, qint64>>;
    QFETCH(Runs, kept);
    QFETCH(Runs, runs);
    QFETCH(Gaps, notKept);
    // Base 50, with both lengths 1000.
    pictures::UndoRecord record{50, 1000, 1000, {}, {}, 0, {}};
    for (const auto &[offset, bytes] : kept)
        pictures::undorecord::keep(record, {offset, bytes});
    Runs held;
    for (const ByteRun &run : record.runs)
        held.append({run.offset, run.bytes});
    QCOMPARE(held, runs);
    QCOMPARE(pictures::undorecord::notKept(record, 100, 200), notKept);
    // Whatever runs it holds, the record encodes to bytes that decode again.
    QVERIFY(pictures::undorecord::decode(pictures::undorecord::encode(record)));
}

// Root may write a read-only file; anyone else is refused. Either way the message tells
// what really happened.
void TestPictures::readOnlyArchive()
{
    Fixture f;
    const Region region = Region::NewFemalePortrait;
    QVERIFY(QFile::setPermissions(f.archivePath(region), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QByteArray before = f.archive(region);
    const Message message = f.import(region, f.source("p", noise(100, 2)));
    // Root is not stopped by file permissions, so the same import succeeds.
    if (geteuid() == 0) {
        QCOMPARE(message, importedMessage);
        QCOMPARE(f.archive(region).mid(regionOf(region).base, 100), noise(100, 2));
    } else {
        QVERIFY2(message.text.contains(QStringLiteral("无法写入")), qPrintable(message.text));
        QCOMPARE(f.archive(region), before);
    }
}

void TestPictures::immutableArchive()
{
    Fixture f;
    const Region region = Region::NewMaleBackground;
    // With a kept copy in place, the restore reaches the write and fails there.
    QVERIFY(writeMaking(f.keptCopyPath(region), FakeGame::pictureBytes(region)));
    const QByteArray before = f.archive(region);
    const Immutable archive(f.archivePath(region));
    if (!archive.made)
        QSKIP("chattr +i is not available here");
    const Message imported = f.import(region, f.source("p", noise(100, 2)));
    QVERIFY2(imported.text.contains(QStringLiteral("无法写入")), qPrintable(imported.text));
    QCOMPARE(imported.title, QStringLiteral("错误"));
    const Message restored = f.restore(region);
    QVERIFY2(restored.text.contains(QStringLiteral("无法写入")), qPrintable(restored.text));
    QCOMPARE(f.archive(region), before);
}

// The archive lies on a full disk: the patch needs new blocks and fails part-way.
void TestPictures::fullDiskDuringPatch()
{
    if (geteuid() != 0)
        QSKIP("mounting a tmpfs needs root");
    QTemporaryDir dir;
    const QString disk = dir.filePath("disk");
    QVERIFY(QDir().mkpath(disk));
    // 256 KiB is small enough for the filler to use up.
    if (!run("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", disk}))
        QSKIP("cannot mount a tmpfs here");
    // The destructor unmounts on every exit from the test.
    struct Unmount {
        QString path;
        ~Unmount() { run("umount", {path}); }
    } unmount{disk};

    // A game with only its backgrounds archive, as a sparse file.
    const QString gameRoot = disk + QStringLiteral("/game");
    // The program's own folder names, in lower case.
    QVERIFY(QDir().mkpath(gameRoot + "/media/data/etc/low"));
    QVERIFY(writeAll(gameRoot + u'/' + FakeGame::executableName, "MZ"));
    const Region region = Region::NewMaleBackground;
    QFile archive(gameRoot + "/media/data/etc/low/charasel_dds.pd2");
    // resize extends the file without writing, so it takes almost no blocks on the tmpfs.
    QVERIFY(archive.open(QIODevice::WriteOnly) && archive.resize(regionOf(region).base + 100000));
    archive.close();
    QFile filler(disk + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    // Writes 4096 bytes at a time until a write falls short; Unbuffered makes each write reach the
    // file at once.
    while (filler.write(QByteArray(4096, 'x')) == 4096) {
    }
    filler.close();

    FakeAppDir appDir;
    const QString gameText = QDir::toNativeSeparators(gameRoot + u'/' + FakeGame::executableName);
    QTemporaryDir sources;
    const QString source = sources.filePath("bg");
    // 60000 bytes written into a hole need new blocks that the full disk no longer has.
    QVERIFY(writeAll(source, noise(60000, 3)));
    const pictures::ImportPlan plan = pictures::planImport(region, source, gameText, appDir.path(), paths::WinePrefixes());
    QVERIFY(!plan.refusal);
    const Message message = importAnswer(plan);
    QCOMPARE(message.title, QStringLiteral("错误"));
    QVERIFY2(message.text.contains(QStringLiteral("写入游戏的图片文件时出错")), qPrintable(message.text));
}

QTEST_GUILESS_MAIN(TestPictures)
#include "tst_pictures.moc"
