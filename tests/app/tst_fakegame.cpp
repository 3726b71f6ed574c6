#include "testfiles.h"
#include "appdirfixture.h"
#include "fakegame.h"
#include "paths.h"
#include "roster.h"
#include "settings.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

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
    void archivesHoldPictures();
    void keepExistingLeavesFiles();
    void appDir();
};

void TestFakeGame::executableGivesGameDir()
{
    QTemporaryDir dir;
    const FakeGame game(dir.path());
    QVERIFY2(game.isValid(), qPrintable(game.errorString()));
    QCOMPARE(FakeGame::executableName.size(), 23);
    QVERIFY(QFile::exists(game.executablePath()));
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
    const std::array<int, EntryCount> highest = {43, 46, 46, 43, 240, 240, 150, 210, 6, 1};
    for (int slot = 1; slot <= slotCount; ++slot) {
        const SlotValues values = game.slotValues(slot);
        if (slot > 1)
            QVERIFY(values != game.slotValues(slot - 1));
        for (std::size_t entry = 0; entry < values.size(); ++entry) {
            QVERIFY(values[entry] >= 0 && values[entry] <= highest[entry]);
            QCOMPARE(quint8(save[offsetOf(slot, valueFields[entry])]), values[entry]);
        }
        QCOMPARE(quint8(save[offsetOf(slot, weaponStatCopy)]), values[Weapon]);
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
    QVERIFY(!OfficerRoster().isEmpty());
    QCOMPARE(QFileInfo::exists(game.gameDir() + QStringLiteral("media/data/model")), !mixedCase);

    // Every file is found under the program's own spelling of the folders.
    const QString model = game.gameDir() + QStringLiteral("media\\data\\model\\");
    for (const Officer &officer : OfficerRoster()) {
        QStringList names = FakeGame::modelFileNames(officer.modelStem);
        for (const QString &name : FakeGame::m2FileNames(officer.modelStem))
            names.append(QStringLiteral("m2\\") + name);
        for (const QString &name : names) {
            const QByteArray bytes = readAll(paths::fsPath(model + name));
            const QString fileName = name.section(u'\\', -1);
            QCOMPARE(bytes, FakeGame::modelFileContent(fileName));
            QVERIFY(bytes.startsWith(fileName.toUtf8() + '\n'));
            if (fileName.endsWith(QLatin1String(".ini")))
                QVERIFY(bytes.size() >= 0x100);
        }
    }
}

void TestFakeGame::archivesHoldPictures()
{
    QTemporaryDir dir;
    const FakeGame game(dir.path(), {.mixedCase = true});
    QVERIFY2(game.isValid(), qPrintable(game.errorString()));
    for (int r = 0; r < FakeGame::RegionCount; ++r) {
        const auto region = FakeGame::Region(r);
        const FakeGame::Archive archive = FakeGame::regions[region].archive;
        const QByteArray bytes = readAll(game.regionArchivePath(region));
        QCOMPARE(bytes.size(), FakeGame::archiveLength(archive));

        // The picture fits before the next region of its archive.
        const QByteArray picture = FakeGame::pictureBytes(region);
        const qint64 offset = FakeGame::regions[region].offset;
        qint64 limit = bytes.size();
        for (const FakeGame::PictureRegion &other : FakeGame::regions) {
            if (other.archive == archive && other.offset > offset)
                limit = std::min(limit, other.offset);
        }
        QVERIFY(offset + picture.size() < limit);
        QCOMPARE(bytes.mid(offset, picture.size()), picture);

        const bool background = archive == FakeGame::Archive::Backgrounds;
        const QImage image = QImage::fromData(bytes.mid(offset, limit - offset), background ? "JPEG" : "BMP");
        QCOMPARE(image.size(), FakeGame::pictureSize(region));
        QCOMPARE(image.size(), background ? QSize(640, 480) : QSize(104, 138));
    }
    QVERIFY(FakeGame::pictureBytes(FakeGame::NewMaleBackground) != FakeGame::pictureBytes(FakeGame::NewFemaleBackground));
    QVERIFY(FakeGame::pictureBytes(FakeGame::NewMalePortrait) != FakeGame::pictureBytes(FakeGame::NewFemalePortrait));

#ifdef Q_OS_LINUX
    // The archives are megabytes long but take little disk: benchmarks make many of them.
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(game.archivePath(FakeGame::Archive::Backgrounds)).constData(), &info), 0);
    QVERIFY(qint64(info.st_blocks) * 512 < 1024 * 1024);
#endif
}

void TestFakeGame::keepExistingLeavesFiles()
{
    QTemporaryDir dir;
    const FakeGame first(dir.path());
    QFile save(first.savePath());
    QVERIFY(save.open(QIODevice::ReadWrite));
    save.write("changed");
    save.close();
    QVERIFY(QFile::remove(first.archivePath(FakeGame::Archive::Portraits)));

    const FakeGame again(dir.path(), {.keepExisting = true});
    QVERIFY2(again.isValid(), qPrintable(again.errorString()));
    QVERIFY(readAll(again.savePath()).startsWith("changed"));
    QCOMPARE(QFileInfo(again.archivePath(FakeGame::Archive::Portraits)).size(),
             FakeGame::archiveLength(FakeGame::Archive::Portraits));
}

void TestFakeGame::appDir()
{
    FakeAppDir appDir;
    QVERIFY(appDir.isValid());
    QCOMPARE(FakeAppDir::mingziBytes, QByteArray::fromHex("D1C7383839460D0A"));
    QCOMPARE(readAll(appDir.filePath(QStringLiteral("mingzi.txt"))), FakeAppDir::mingziBytes);
    for (const char *folder : {"1", "2", "3"})
        QVERIFY(QFileInfo(appDir.filePath(QLatin1String(folder))).isDir());
    QVERIFY(!QFile::exists(appDir.filePath(QStringLiteral("lu.dat"))));

    const QString line = QStringLiteral("C:\\存档\\VARNOW00.SAV〓D:\\游戏\\VarnowCustomOfficer.exe");
    QVERIFY(appDir.writeLuDat(line));
    QVERIFY(readAll(appDir.filePath(QStringLiteral("lu.dat"))).endsWith("\r\n"));
    QCOMPARE(settings::readLine(appDir.path()), line);
}

QTEST_GUILESS_MAIN(TestFakeGame)
#include "tst_fakegame.moc"
