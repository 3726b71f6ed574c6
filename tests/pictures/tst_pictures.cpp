#include "appdirfixture.h"
#include "fakegame.h"
#include "pictures.h"
#include "testbytes.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using pictures::Region;
using pictures::regionOf;

namespace {

FakeGame::Region fakeRegion(Region region)
{
    switch (region) {
    case Region::NewFemaleBackground:
        return FakeGame::NewFemaleBackground;
    case Region::NewMaleBackground:
        return FakeGame::NewMaleBackground;
    case Region::NewFemalePortrait:
        return FakeGame::NewFemalePortrait;
    case Region::NewMalePortrait:
        break;
    }
    return FakeGame::NewMalePortrait;
}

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
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, noisy ? random.generate() : qRgb(x % 256, y % 256, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    return writer.write(image) ? bytes : QByteArray();
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished() && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Makes a file or folder immutable for its lifetime (even root cannot change it).
struct Immutable {
    QString path;
    bool made = false;
    explicit Immutable(QString p) : path(std::move(p)) { made = run("chattr", {"+i", path}); }
    ~Immutable()
    {
        if (made)
            run("chattr", {"-i", path});
    }
};

// A fake game, an AppDir and the path texts as the window would hold them.
struct Fixture {
    QTemporaryDir root;
    FakeGame game{root.path()};
    FakeAppDir appDir;
    QString gameText = QDir::toNativeSeparators(game.executablePath());
    QTemporaryDir sources;

    QString archivePath(Region region) const { return game.regionArchivePath(fakeRegion(region)); }
    QByteArray archive(Region region) const { return readAll(archivePath(region)); }
    QString keptCopyPath(Region region) const
    {
        return appDir.path() + QString::fromLatin1(regionOf(region).keptCopy.data()).replace(u'\\', u'/');
    }
    QString source(const QString &name, const QByteArray &bytes)
    {
        const QString path = sources.filePath(name);
        writeAll(path, bytes);
        return QDir::toNativeSeparators(path);
    }
    Message import(Region region, const QString &sourceText)
    {
        return pictures::importPicture(pictures::planImport(region, sourceText, gameText, appDir.path()));
    }
};

const Message importedMessage{pictures::texts::imported, QStringLiteral("OK")};
const Message restoredMessage{pictures::texts::restored, QStringLiteral("OK")};

void addRegionRows()
{
    QTest::addColumn<Region>("region");
    QTest::newRow("new female background") << Region::NewFemaleBackground;
    QTest::newRow("new male background") << Region::NewMaleBackground;
    QTest::newRow("new female portrait") << Region::NewFemalePortrait;
    QTest::newRow("new male portrait") << Region::NewMalePortrait;
}

} // namespace

class TestPictures : public QObject {
    Q_OBJECT
private slots:
    void patch_data();
    void patch();
    void patchNeverCreates();

    void importChangesOnlyThePicture_data();
    void importChangesOnlyThePicture();
    void gameFoldersOfOtherCase();
    void bothRowsOfAKindTakeThePicture();
    void shorterRestoreLeavesImportedTail();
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
    QTest::newRow("starts past the end") << qint64(50) << qint64(100) << 41;
    QTest::newRow("at offset 0") << qint64(1000) << qint64(0) << 1;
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

    QCOMPARE(pictures::PatchArchive(QDir::toNativeSeparators(path), base, buffer), WriteStatus::Ok);
    const QByteArray after = readAll(path);
    QCOMPARE(after.size(), std::max(archiveLength, base + length));
    QCOMPARE(after.mid(base, length), buffer);
    QCOMPARE(after.left(std::min(base, archiveLength)), before.left(base));
    QCOMPARE(after.mid(base + length), before.mid(base + length));
    if (base > archiveLength)
        QCOMPARE(after.mid(archiveLength, base - archiveLength), QByteArray(base - archiveLength, '\0'));
}

void TestPictures::patchNeverCreates()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("charasel_dds.pd2");
    QCOMPARE(pictures::PatchArchive(missing, 10, "picture"), WriteStatus::Missing);
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(pictures::PatchArchive(dir.path(), 10, "picture"), WriteStatus::NoAccess);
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
    const QByteArray other = f.archive(region == Region::NewFemaleBackground || region == Region::NewMaleBackground
                                           ? Region::NewFemalePortrait
                                           : Region::NewFemaleBackground);
    // Every byte differs from the one it replaces, so each write shows.
    QByteArray source = before.mid(regionOf(region).base, 41);
    for (char &b : source)
        b = char(~b);

    const pictures::ImportPlan plan = pictures::planImport(region, f.source("p", source), f.gameText, f.appDir.path());
    QVERIFY(!plan.refusal);
    QCOMPARE(plan.questions.size(), 1);   // 41 bytes are no picture of the kind
    QCOMPARE(pictures::importPicture(plan), importedMessage);

    const QByteArray after = f.archive(region);
    QCOMPARE(differences(before, after), range(regionOf(region).base, 41));
    QCOMPARE(after.mid(regionOf(region).base, 41), source);
    QCOMPARE(f.archive(region == Region::NewFemaleBackground || region == Region::NewMaleBackground
                           ? Region::NewFemalePortrait
                           : Region::NewFemaleBackground),
             other);
    QCOMPARE(readAll(f.keptCopyPath(region)), FakeGame::pictureBytes(fakeRegion(region)));
    // The kept copy is written through a temporary file that is renamed: nothing else stays.
    QCOMPARE(QDir(f.appDir.filePath("3")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{QFileInfo(f.keptCopyPath(region)).fileName()});
}

// A game copied onto a case-sensitive disk rarely keeps the case the program writes.
void TestPictures::gameFoldersOfOtherCase()
{
    QTemporaryDir root;
    const FakeGame game(root.path(), {.mixedCase = true});
    FakeAppDir appDir;
    const QString gameText = QDir::toNativeSeparators(game.executablePath());
    const Region region = Region::NewFemalePortrait;
    const QString archive = game.regionArchivePath(fakeRegion(region));
    QVERIFY(archive.contains("Media/Data/Common/High"));
    const QByteArray before = readAll(archive);
    QTemporaryDir sources;
    writeAll(sources.filePath("p.bmp"), noise(500, 1));
    QCOMPARE(pictures::importPicture(pictures::planImport(region, sources.filePath("p.bmp"), gameText, appDir.path())),
             importedMessage);
    QCOMPARE(readAll(archive).mid(regionOf(region).base, 500), noise(500, 1));
    QCOMPARE(pictures::restorePicture(region, gameText, appDir.path()), restoredMessage);
    QCOMPARE(readAll(archive), before);
}

void TestPictures::bothRowsOfAKindTakeThePicture()
{
    Fixture f;
    const QByteArray background = picture("JPEG", {640, 480});
    QVERIFY(!background.isEmpty() && background.size() < regionOf(Region::NewMaleBackground).room);
    const QString source = f.source("bg.jpg", background);
    const pictures::ImportPlan plan = pictures::planImport(Region::NewFemaleBackground, source, f.gameText, f.appDir.path());
    QVERIFY(plan.questions.isEmpty());
    QCOMPARE(pictures::importPicture(plan), importedMessage);
    QCOMPARE(f.import(Region::NewMaleBackground, source), importedMessage);

    const QByteArray archive = f.archive(Region::NewMaleBackground);
    QCOMPARE(archive.mid(regionOf(Region::NewFemaleBackground).base, background.size()), background);
    QCOMPARE(archive.mid(regionOf(Region::NewMaleBackground).base, background.size()), background);
    QCOMPARE(archive.size(), FakeGame::archiveLength(FakeGame::Archive::Backgrounds));
}

void TestPictures::shorterRestoreLeavesImportedTail()
{
    Fixture f;
    const Region region = Region::NewMaleBackground;
    const qint64 base = regionOf(region).base;
    const QByteArray game = FakeGame::pictureBytes(fakeRegion(region));
    const QByteArray source = noise(game.size() + 500, 6);
    QCOMPARE(f.import(region, f.source("big", source)), importedMessage);
    QCOMPARE(pictures::restorePicture(region, f.gameText, f.appDir.path()), restoredMessage);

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
    QVERIFY(writeAll(f.keptCopyPath(region), FakeGame::pictureBytes(fakeRegion(region))));
    const QByteArray before = f.archive(region);
    // The source boxes play no part in a restore.
    QCOMPARE(pictures::restorePicture(region, f.gameText, f.appDir.path()), restoredMessage);
    QCOMPARE(f.archive(region), before);
}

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
    row("both boxes empty", Bad::BothEmpty, Region::NewMalePortrait, {"请先填写小头像的路径！"});
    row("empty game path", Bad::EmptyGamePath, Region::NewFemaleBackground, {"请先填写游戏执行文件的路径！"});
    row("game path under 23 characters", Bad::ShortGamePath, Region::NewFemaleBackground, {"太短"});
    row("blank-only source path", Bad::BlankSource, Region::NewFemaleBackground, {"找不到背景图片"});
    row("folder as source", Bad::FolderSource, Region::NewFemalePortrait, {"不是普通文件"});
    row("missing source", Bad::MissingSource, Region::NewMalePortrait, {"找不到小头像"});
    row("empty source file", Bad::EmptySourceFile, Region::NewMaleBackground, {"空文件"});
    row("pipe as source", Bad::FifoSource, Region::NewMaleBackground, {"不是普通文件"});
    row("missing archive", Bad::MissingArchive, Region::NewFemaleBackground, {"找不到游戏的图片文件"});
    row("new-male background over its room", Bad::OversizedMaleBackground, Region::NewMaleBackground,
        {"61041", "61040", "新女"});
    row("new-male portrait over its room", Bad::OversizedMalePortrait, Region::NewMalePortrait, {"57473", "57472"});
    row("kept copy is a folder", Bad::KeptCopyFolder, Region::NewMaleBackground, {"原图备份不是普通文件"});
}

// Nothing is written, no kept copy appears, and the message says why.
void TestPictures::importRefusals()
{
    QFETCH(Bad, bad);
    QFETCH(Region, region);
    QFETCH(QStringList, says);
    Fixture f;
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
        if (mkfifo(QFile::encodeName(source).constData(), 0600) != 0)
            QSKIP("cannot make a FIFO here");
        break;
    case Bad::MissingArchive: QVERIFY(QFile::remove(f.archivePath(region))); break;
    case Bad::OversizedMaleBackground: source = f.source("big", noise(61041, 7)); break;
    case Bad::OversizedMalePortrait: source = f.source("big", noise(57473, 7)); break;
    case Bad::KeptCopyFolder: QVERIFY(QDir().mkpath(f.keptCopyPath(region))); break;
    }
    const QByteArray backgrounds = readAll(f.game.archivePath(FakeGame::Archive::Backgrounds));
    const QByteArray portraits = readAll(f.game.archivePath(FakeGame::Archive::Portraits));

    const pictures::ImportPlan plan = pictures::planImport(region, source, gameText, f.appDir.path());
    QVERIFY(plan.refusal);
    QCOMPARE(plan.refusal->title, QStringLiteral("错误"));
    for (const QString &words : says)
        QVERIFY2(plan.refusal->text.contains(words), qPrintable(plan.refusal->text));
    QCOMPARE(pictures::importPicture(plan), *plan.refusal);

    QCOMPARE(readAll(f.game.archivePath(FakeGame::Archive::Backgrounds)), backgrounds);
    QCOMPARE(readAll(f.game.archivePath(FakeGame::Archive::Portraits)), portraits);
    QCOMPARE(QFileInfo(f.archivePath(region)).exists(), bad != Bad::MissingArchive);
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
    QTest::newRow("random bytes") << Region::NewMalePortrait << noise(3000, 8) << true << QStringList{"无法识别"};
    const QByteArray large = picture("JPEG", {640, 480}, true, 90);
    QTest::newRow("new-female background over 68.3K") << Region::NewFemaleBackground << large << true
                                                      << QStringList{QString::number(large.size()) + " 字节"};
    QTest::newRow("no picture at the base") << Region::NewFemaleBackground << background << false
                                            << QStringList{"不能还原"};
    QTest::newRow("both") << Region::NewMalePortrait << picture("PNG", {10, 10}) << false
                          << QStringList{"PNG 图片，10 X 10", "不能还原"};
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
        QVERIFY(archive.open(QIODevice::ReadWrite) && archive.seek(regionOf(region).base));
        QVERIFY(archive.write(QByteArray(80000, '\0')) == 80000);
    }
    const pictures::ImportPlan plan = pictures::planImport(region, f.source("p", source), f.gameText, f.appDir.path());
    QVERIFY(!plan.refusal);
    QCOMPARE(plan.questions.size(), questions.size());
    for (int i = 0; i < questions.size(); ++i) {
        QVERIFY2(plan.questions[i].text.contains(questions[i]), qPrintable(plan.questions[i].text));
        QVERIFY(plan.questions[i].text.contains(QStringLiteral("仍然导入吗？")));
    }
    QCOMPARE(plan.keptCopy.has_value(), regionHoldsPicture);
}

void TestPictures::keptCopyIsNeverOverwritten()
{
    Fixture f;
    const Region region = Region::NewFemaleBackground;
    QVERIFY(writeAll(f.keptCopyPath(region), "the player's own kept copy"));
    const pictures::ImportPlan plan = pictures::planImport(region, f.source("p", noise(100, 9)), f.gameText, f.appDir.path());
    QVERIFY(!plan.keptCopy);
    QCOMPARE(pictures::importPicture(plan), importedMessage);
    QCOMPARE(readAll(f.keptCopyPath(region)), QByteArray("the player's own kept copy"));
    QCOMPARE(pictures::keepCopy(f.keptCopyPath(region), "other"), pictures::KeepResult::AlreadyThere);
    QCOMPARE(readAll(f.keptCopyPath(region)), QByteArray("the player's own kept copy"));
}

// When the game's picture cannot be kept, the archive is not touched.
void TestPictures::noKeptCopyNoWrite()
{
    Fixture f;
    const Region region = Region::NewMalePortrait;
    const pictures::ImportPlan plan = pictures::planImport(region, f.source("p", noise(100, 9)), f.gameText, f.appDir.path());
    QVERIFY(plan.keptCopy);
    const QByteArray before = f.archive(region);
    const Immutable folder(f.appDir.filePath("3"));
    if (!folder.made)
        QSKIP("chattr +i is not available here");
    const Message message = pictures::importPicture(plan);
    QVERIFY2(message.text.contains(QStringLiteral("无法保存原图备份")), qPrintable(message.text));
    QCOMPARE(f.archive(region), before);
}

void TestPictures::restoreRefusals_data()
{
    QTest::addColumn<int>("bad");
    QTest::addColumn<QStringList>("says");
    QTest::newRow("empty game path") << 0 << QStringList{"请先填写游戏执行文件的路径！"};
    QTest::newRow("game path under 23 characters") << 1 << QStringList{"太短"};
    QTest::newRow("no kept copy") << 2 << QStringList{"找不到原图备份", "第一次导入"};
    QTest::newRow("kept copy is a folder") << 3 << QStringList{"不是普通文件"};
    QTest::newRow("empty kept copy") << 4 << QStringList{"空文件"};
    QTest::newRow("missing archive") << 5 << QStringList{"找不到游戏的图片文件"};
    QTest::newRow("kept copy over the room") << 6 << QStringList{"61041", "61040"};
}

void TestPictures::restoreRefusals()
{
    QFETCH(int, bad);
    QFETCH(QStringList, says);
    Fixture f;
    const Region region = Region::NewMaleBackground;
    QString gameText = f.gameText;
    const QString kept = f.keptCopyPath(region);
    QVERIFY(writeAll(kept, FakeGame::pictureBytes(fakeRegion(region))));
    switch (bad) {
    case 0: gameText.clear(); break;
    case 1: gameText = QStringLiteral("D:\\Varnow.exe"); break;
    case 2: QVERIFY(QFile::remove(kept)); break;
    case 3: QVERIFY(QFile::remove(kept) && QDir().mkpath(kept)); break;
    case 4: QVERIFY(writeAll(kept, QByteArray())); break;
    case 5: QVERIFY(QFile::remove(f.archivePath(region))); break;
    case 6: QVERIFY(writeAll(kept, noise(61041, 1))); break;
    }
    const QByteArray before = readAll(f.archivePath(region));
    const Message message = pictures::restorePicture(region, gameText, f.appDir.path());
    QCOMPARE(message.title, QStringLiteral("错误"));
    for (const QString &words : says)
        QVERIFY2(message.text.contains(words), qPrintable(message.text));
    QCOMPARE(readAll(f.archivePath(region)), before);
    QCOMPARE(QFileInfo::exists(f.archivePath(region)), bad != 5);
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
    QVERIFY(writeAll(f.keptCopyPath(region), FakeGame::pictureBytes(fakeRegion(region))));
    const QByteArray before = f.archive(region);
    const Immutable archive(f.archivePath(region));
    if (!archive.made)
        QSKIP("chattr +i is not available here");
    const Message imported = f.import(region, f.source("p", noise(100, 2)));
    QVERIFY2(imported.text.contains(QStringLiteral("无法写入")), qPrintable(imported.text));
    QCOMPARE(imported.title, QStringLiteral("错误"));
    const Message restored = pictures::restorePicture(region, f.gameText, f.appDir.path());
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
    if (!run("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", disk}))
        QSKIP("cannot mount a tmpfs here");
    struct Unmount {
        QString path;
        ~Unmount() { run("umount", {path}); }
    } unmount{disk};

    // A game with only its backgrounds archive, as a sparse file.
    const QString gameRoot = disk + QStringLiteral("/game");
    QVERIFY(QDir().mkpath(gameRoot + "/media/data/etc/low"));
    QVERIFY(writeAll(gameRoot + u'/' + FakeGame::executableName, "MZ"));
    const Region region = Region::NewMaleBackground;
    QFile archive(gameRoot + "/media/data/etc/low/charasel_dds.pd2");
    QVERIFY(archive.open(QIODevice::WriteOnly) && archive.resize(regionOf(region).base + 100000));
    archive.close();
    QFile filler(disk + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    while (filler.write(QByteArray(4096, 'x')) == 4096) {
    }
    filler.close();

    FakeAppDir appDir;
    const QString gameText = QDir::toNativeSeparators(gameRoot + u'/' + FakeGame::executableName);
    QTemporaryDir sources;
    const QString source = sources.filePath("bg");
    QVERIFY(writeAll(source, noise(60000, 3)));
    const pictures::ImportPlan plan = pictures::planImport(region, source, gameText, appDir.path());
    QVERIFY(!plan.refusal);
    const Message message = pictures::importPicture(plan);
    QCOMPARE(message.title, QStringLiteral("错误"));
    QVERIFY2(message.text.contains(QStringLiteral("写入游戏的图片文件时出错")), qPrintable(message.text));
}

QTEST_GUILESS_MAIN(TestPictures)
#include "tst_pictures.moc"
