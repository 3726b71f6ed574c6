/*
 * Checks the fake game folder and fake app folder that the other tests build on. Each test builds
 * a FakeGame in its own QTemporaryDir, reads the files back from disk, and compares them with
 * FakeGame's static name and byte helpers and with the program's own tables in savelayout,
 * costume, pictures and selectors. Those tables are walked directly, so a row added to any of them
 * without matching fake content fails here by name. No state is shared between tests;
 * keepExistingLeavesFiles is the only one that builds a second game over a first one's directory.
 */
#include "testfiles.h"
#include "appdirfixture.h"
#include "costumerule.h"
#include "fakegame.h"
#include "paths.h"
#include "pictures.h"
#include "roster.h"
#include "selectors.h"
#include "settings.h"
#include "stringview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

// The promises of the fake game and AppDir that the other tests build on.
class TestFakeGame : public QObject {
    Q_OBJECT
private slots:
    void executableGivesGameDir();
    void saveHoldsSlotValues();
    void modelFilesNameThemselves_data();
    void modelFilesNameThemselves();
    void modelFilesServeEveryCostume_data();
    void modelFilesServeEveryCostume();
    void archivesHoldPictures_data();
    void archivesHoldPictures();
    void archivesAreSparse();
    void keepExistingLeavesFiles();
    void appDir();
};

void TestFakeGame::executableGivesGameDir()
{
    QTemporaryDir dir;
    // The game is const: every check below only reads what the constructor wrote.
    const FakeGame game(dir.path());
    QVERIFY2(game.isValid(), qPrintable(game.errorString()));
    QCOMPARE(FakeGame::executableName.size(), 23);
    QVERIFY(QFile::exists(game.executablePath()));
    // The executable path must lead back to the same game folder the fixture reports, so a test
    // may start from either.
    QCOMPARE(GameDir(game.executablePath()), game.gameDir());
}

void TestFakeGame::saveHoldsSlotValues()
{
    QTemporaryDir dir;
    const FakeGame game(dir.path());
    const QByteArray save = readAll(game.savePath());
    QCOMPARE(save.size(), FakeGame::saveLength);
    QCOMPARE(save, FakeGame::defaultSaveBytes());
    QCOMPARE(FakeGame::defaultSaveBytes(), FakeGame::defaultSaveBytes());

    using namespace savelayout;
    // One upper bound per entry, indexed like valueFields, so the order here must follow the save
    // layout's entry order.
    const std::array<int, EntryCount> highest = {43, 46, 46, 43, 240, 240, 150, 210, 6, 1};
    for (int slot = 1; slot <= slotCount; ++slot) {
        const SlotValues values = game.slotValues(slot);
        if (slot > 1)
            QVERIFY(values != game.slotValues(slot - 1));
        for (std::size_t entry = 0; entry < values.size(); ++entry) {
            QVERIFY(values[entry] >= 0 && values[entry] <= highest[entry]);
            // The quint8 cast reads the byte unsigned; as a plain char, 240 would compare as -16
            // on a platform with signed char.
            QCOMPARE(quint8(save[offsetOf(slot, valueFields[entry])]), values[entry]);
        }
        // The copy field must hold the same byte as the Weapon entry of the same slot.
        QCOMPARE(quint8(save[offsetOf(slot, weaponStatCopy)]), values[Weapon]);
        // The field must start non-zero in every slot.
        QVERIFY(save[offsetOf(slot, clearedByCommit)] != 0);
    }
}

void TestFakeGame::modelFilesNameThemselves_data()
{
    QTest::addColumn<bool>("mixedCase");
    QTest::newRow("as the program writes") << false;
    QTest::newRow("mixed case") << true;
}

void TestFakeGame::modelFilesNameThemselves()
{
    QFETCH(bool, mixedCase);
    QTemporaryDir dir;
    const FakeGame game(dir.path(), {.mixedCase = mixedCase});
    QVERIFY2(game.isValid(), qPrintable(game.errorString()));
    // An empty roster would let the loops below pass without checking anything.
    QVERIFY(!OfficerRoster().isEmpty());
    // The folders on disk carry the fixture's case ("Media"), read back as the file system
    // stores them: a Windows file system finds "media" either way.
    QString folder = game.gameDir();
    // QDir name filters ignore case by default, so "media" also finds "Media". The expected list
    // still pins the exact stored spelling: with mixedCase, "media" must come back as "Media".
    for (const QString &name : {QStringLiteral("media"), QStringLiteral("data"), QStringLiteral("model")}) {
        const QStringList found = QDir(folder).entryList({name}, QDir::Dirs);
        QCOMPARE(found, QStringList{mixedCase ? name.at(0).toUpper() + name.mid(1) : name});
        // The next level is searched inside the folder as actually stored, not as requested.
        folder += found.first() + u'/';
    }

    // Every file is found under the program's own spelling of the folders.
    const QString model = game.gameDir() + QStringLiteral("media\\data\\model\\");
    for (const Officer &officer : OfficerRoster()) {
        QStringList names = FakeGame::modelFileNames(officer.modelStem);
        for (const QString &name : FakeGame::m2FileNames(officer.modelStem))
            names.append(QStringLiteral("m2\\") + name);
        for (const QString &name : names) {
            const QByteArray bytes = readAll(paths::fsPath(model + name, paths::WinePrefixes()));
            // Keeps the last component, so "m2\x.ini" gives "x.ini", the name each file's content
            // starts with.
            const QString fileName = name.section(u'\\', -1);
            QCOMPARE(bytes, FakeGame::modelFileContent(fileName));
            QVERIFY(bytes.startsWith(fileName.toUtf8() + '\n'));
            if (fileName.endsWith(QLatin1String(".ini")))
                QVERIFY(bytes.size() >= 0x100);
        }
    }
}

// Every costume value the selector offers finds the files its rule row copies, for every stem:
// a costume added to the rule is served by the fake game, or this names what it lacks.
void TestFakeGame::modelFilesServeEveryCostume_data()
{
    QTest::addColumn<int>("costume");
    // One row per costume value from 1 up to the selector's maximum, inclusive.
    for (int costume = 1; costume <= selectors::maximum(selectors::Costume); ++costume)
        QTest::addRow("costume %d", costume) << costume;
}

void TestFakeGame::modelFilesServeEveryCostume()
{
    QFETCH(int, costume);
    // Checked before costumeRow, so a value beyond the rule fails with a message instead of
    // indexing past the table.
    QVERIFY2(costume <= costume::costumeCount, qPrintable(QStringLiteral("costume %1 has no row in the costume rule").arg(costume)));
    const costume::CostumeRow &row = costume::costumeRow(costume);
    // The rule copies from a backup of one of the game's model folders.
    const auto folder = std::find_if(costume::backupLines.begin(), costume::backupLines.end(),
                                     [&](const costume::BackupLine &line) { return line.appFolder == row.sourceFolder; });
    QVERIFY2(folder != costume::backupLines.end(),
             qPrintable(QStringLiteral("costume %1 copies from a folder that no backup fills").arg(costume)));
    // The first backup line is the model folder; a match on any later line means the files come
    // from the m2 folder.
    const bool m2 = folder != costume::backupLines.begin();
    QTemporaryDir dir;
    const FakeGame game(dir.path());
    QVERIFY2(game.isValid(), qPrintable(game.errorString()));
    for (const Officer &officer : OfficerRoster()) {
        const QStringList names = m2 ? FakeGame::m2FileNames(officer.modelStem) : FakeGame::modelFileNames(officer.modelStem);
        for (std::u16string_view ending : row.sourceEndings) {
            // Each source file name is the officer's stem plus the row's ending.
            const QString name = officer.modelStem + QString::fromUtf16(ending.data(), qsizetype(ending.size()));
            const QString path = m2 ? game.m2FilePath(name) : game.modelFilePath(name);
            // The file must both be listed by the name helper and exist on disk, so the helper and
            // the writer cannot drift apart.
            QVERIFY2(names.contains(name) && QFileInfo::exists(path),
                     qPrintable(QStringLiteral("costume %1 copies %2, which the fake game lacks").arg(costume).arg(path)));
        }
    }
}

// One row per region of the program's table: a region added there without its picture in
// the fake game fails here by its number.
void TestFakeGame::archivesHoldPictures_data()
{
    QTest::addColumn<int>("region");
    for (const pictures::PictureRegion &region : pictures::regions)
        QTest::addRow("region %d (%s)", int(region.region), qPrintable(pictures::regionName(region.region))) << int(region.region);
}

void TestFakeGame::archivesHoldPictures()
{
    QFETCH(int, region);
    // The row carries the region as an int, so it is cast back here.
    const auto which = FakeGame::Region(region);
    const pictures::PictureRegion &table = pictures::regionOf(which);
    QTemporaryDir dir;
    // Mixed case makes this fail if the program's path only works on the stored spelling.
    const FakeGame game(dir.path(), {.mixedCase = true});
    QVERIFY2(game.isValid(), qPrintable(game.errorString()));
    // The program finds the archive under its own spelling of the path.
    const QString archive = paths::fsPath(game.gameDir() + toQString(table.archive), paths::WinePrefixes());
    // The same file; on Windows the program's own text is the path, whose case the file
    // system ignores.
    QVERIFY2(QFileInfo(archive) == QFileInfo(game.regionArchivePath(which)),
             qPrintable(archive + QStringLiteral(" is not ") + game.regionArchivePath(which)));
    const QByteArray bytes = readAll(archive);
    QCOMPARE(bytes.size(), FakeGame::archiveLength(table.archive));

    // The picture fits the region's room and ends before the next region of its archive.
    const QByteArray picture = FakeGame::pictureBytes(which);
    QVERIFY2(!picture.isEmpty(), qPrintable(QStringLiteral("region %1 has no picture in the fake game").arg(region)));
    // A room of 0 sets no size limit.
    QVERIFY(table.room == 0 || picture.size() <= table.room);
    // The limit starts at the archive's end and shrinks to the nearest later base in the same
    // archive. For example, with a base of 0x1000 and another region at 0x8000, the picture must
    // end before 0x8000.
    qint64 limit = bytes.size();
    for (const pictures::PictureRegion &other : pictures::regions) {
        if (other.archive == table.archive && other.base > table.base)
            limit = std::min(limit, other.base);
    }
    QVERIFY(table.base + picture.size() < limit);
    QVERIFY2(bytes.mid(table.base, picture.size()) == picture,
             qPrintable(QStringLiteral("region %1 has no picture at its base in the fake game").arg(region)));

    const bool background = table.kind == pictures::Kind::Background;
    // Decoding runs from the base to the limit, so the decoder sees padding after the picture but
    // nothing from the next region.
    const QImage image = QImage::fromData(bytes.mid(table.base, limit - table.base), background ? "JPEG" : "BMP");
    QCOMPARE(image.size(), FakeGame::pictureSize(which));
    QCOMPARE(image.size(), background ? QSize(640, 480) : QSize(104, 138));

    // Every region's picture is its own, so a test sees which one landed where.
    for (const pictures::PictureRegion &other : pictures::regions) {
        // Pairwise check: every other region's bytes must differ from this one's.
        if (other.region != which)
            QVERIFY2(FakeGame::pictureBytes(other.region) != picture,
                     qPrintable(QStringLiteral("regions %1 and %2 share a picture").arg(region).arg(int(other.region))));
    }
}

void TestFakeGame::archivesAreSparse()
{
#ifdef Q_OS_LINUX
    QTemporaryDir dir;
    const FakeGame game(dir.path());
    QVERIFY2(game.isValid(), qPrintable(game.errorString()));
    // The list must name exactly these two archives, in this order.
    QVERIFY(FakeGame::archives() == QList<std::u16string_view>({pictures::backgroundArchive, pictures::portraitArchive}));
    // The archives are megabytes long but take little disk: benchmarks make many of them.
    for (std::u16string_view archive : FakeGame::archives()) {
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(game.archivePath(archive)).constData(), &info), 0);
        // st_blocks counts 512-byte units, so the disk space actually allocated must stay under 1
        // MiB.
        QVERIFY(qint64(info.st_blocks) * 512 < 1024 * 1024);
    }
#else
    QSKIP("block counts are read on Linux");
#endif
}

void TestFakeGame::keepExistingLeavesFiles()
{
    QTemporaryDir dir;
    const FakeGame first(dir.path());
    QFile save(first.savePath());
    // ReadWrite does not truncate: "changed" overwrites only the first bytes, which is why the
    // check below uses startsWith.
    QVERIFY(save.open(QIODevice::ReadWrite));
    save.write("changed");
    save.close();
    // Removing the archive tests the other half of keepExisting: missing files are written again.
    QVERIFY(QFile::remove(first.archivePath(pictures::portraitArchive)));

    const FakeGame again(dir.path(), {.keepExisting = true});
    QVERIFY2(again.isValid(), qPrintable(again.errorString()));
    // The edited save survives, and the removed archive comes back at full length.
    QVERIFY(readAll(again.savePath()).startsWith("changed"));
    QCOMPARE(QFileInfo(again.archivePath(pictures::portraitArchive)).size(),
             FakeGame::archiveLength(pictures::portraitArchive));
}

void TestFakeGame::appDir()
{
    FakeAppDir appDir;
    QVERIFY(appDir.isValid());
    // The fixed bytes are checked against a hex literal, so an edit to the constant shows up here.
    QCOMPARE(FakeAppDir::mingziBytes, QByteArray::fromHex("D1C7383839460D0A"));
    QCOMPARE(readAll(appDir.filePath(QStringLiteral("mingzi.txt"))), FakeAppDir::mingziBytes);
    for (const char *folder : {"1", "2", "3"})
        QVERIFY(QFileInfo(appDir.filePath(QLatin1String(folder))).isDir());
    // lu.dat is not created until writeLuDat is called.
    QVERIFY(!QFile::exists(appDir.filePath(QStringLiteral("lu.dat"))));

    // The line holds non-ASCII characters, so the check below covers how they are encoded and read
    // back.
    const QString line = QStringLiteral("C:\\存档\\VARNOW00.SAV〓D:\\游戏\\VarnowCustomOfficer.exe");
    QVERIFY(appDir.writeLuDat(line));
    // The file ends in CRLF, and settings::readLine returns the line without those bytes.
    QVERIFY(readAll(appDir.filePath(QStringLiteral("lu.dat"))).endsWith("\r\n"));
    QCOMPARE(settings::readLine(appDir.path()), line);
}

// The moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestFakeGame)
#include "tst_fakegame.moc"
