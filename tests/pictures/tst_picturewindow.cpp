/*
 * Tests the picture window of the editor against a fake game install. Each test builds an Editor
 * on the fake game, writes the player's picture into a temporary folder, types its path into a box
 * and clicks a region's import or restore button. It then checks what the sink recorded (messages
 * and questions) and the bytes of the game's archives. Questions raised during a click are
 * answered through sink.answer, which must be set before the click. Only the last test shows a
 * real QMessageBox, and a timer answers it.
 */
#include "editorwindow.h"
#include "messagebox.h"
#include "pictures.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

// The rows of the window: each region and the box that names the picture to import.
struct Row {
    pictures::Region region;
    BoxRole sourceBox;
};
// Background rows come first, then portrait rows; loops over this table import and restore in that
// order.
constexpr std::array<Row, 4> rows = {{
    {pictures::Region::NewFemaleBackground, BoxRole::BackgroundPath},
    {pictures::Region::NewMaleBackground, BoxRole::BackgroundPath},
    {pictures::Region::NewFemalePortrait, BoxRole::PortraitPath},
    {pictures::Region::NewMalePortrait, BoxRole::PortraitPath},
}};

// Linear search: the result is nullptr when the table has no row for the region, and the first
// test turns that into a failure naming the region.
const Row *rowOf(pictures::Region region)
{
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row &r) { return r.region == region; });
    return row == rows.end() ? nullptr : row;
}

// Encodes into memory with quality 60. If saving fails the result is an empty array, so a failed
// encode shows up later as a mismatch, not here.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, format, 60) ? bytes : QByteArray();
}

// The player's own pictures: plain colours, of the sizes the game wants.
QByteArray playerBackground()
{
    // The background is 640 x 480 JPEG; the import of it raises no question in the first test,
    // unlike the PNG in answerNoWritesNothing.
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(qRgb(20, 140, 60));
    return encoded(image, "JPEG");
}

QByteArray playerPortrait()
{
    // The portrait is 104 x 138 BMP, the same size the update in
    // restoreAsksWhenTheGameRewroteThePicture uses.
    QImage image(104, 138, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 30));
    return encoded(image, "BMP");
}

// The main window on the fake game, lu.dat in native separators, and a folder for the player's pictures.
struct Editor : EditorWindow {
    // It is deleted with the Editor, so every test starts with an empty folder for its source
    // files.
    QTemporaryDir sources;

    Editor()
    {
        // The save path and the executable path go in one string, joined by that separator, both
        // with native separators.
        openWithLuDat(QDir::toNativeSeparators(game.savePath()) + QStringLiteral("〓")
                      + QDir::toNativeSeparators(game.executablePath()));
    }
    // Writes the bytes, then returns the path with native separators, the form a player would type
    // into a box.
    QString source(const QString &name, const QByteArray &bytes)
    {
        writeAll(sources.filePath(name), bytes);
        return QDir::toNativeSeparators(sources.filePath(name));
    }
    // Reads the whole archive file behind the region, so comparisons cover every byte of it, not
    // only the region's place.
    QByteArray archive(pictures::Region region) const { return readAll(game.regionArchivePath(region)); }
};

// A successful import reports exactly this text and title, which lets tests compare whole message
// lists.
const Message imported{QStringLiteral("图片导入成功~！"), QStringLiteral("OK")};
const Message restored{QStringLiteral("图片还原成功~！"), QStringLiteral("OK")};

} // namespace

// Each slot builds its own Editor, so no state carries from one test to the next. The _data slots
// feed rows to the slot of the same name.
class TestPictureWindow : public QObject {
    Q_OBJECT
private slots:
    void importAndRestoreEveryRegion();
    void restoreAsksBeforeCuttingAChangedArchive_data();
    void restoreAsksBeforeCuttingAChangedArchive();
    void restoreAsksWhenTheGameRewroteThePicture_data();
    void restoreAsksWhenTheGameRewroteThePicture();
    void answerNoWritesNothing();
    void answerYesImports();
    void badInputShowsOnlyTheError_data();
    void badInputShowsOnlyTheError();
    void realQuestionBoxDefaultsToNo_data();
    void realQuestionBoxDefaultsToNo();
};

// Import into each region, then restore each: the kept copies equal what the fake install
// put at the bases, and the restores give back the archives as installed.
void TestPictureWindow::importAndRestoreEveryRegion()
{
    Editor e;
    QVERIFY(e.game.isValid());
    // Both pictures are encoded once, so later checks compare against the exact bytes put into the
    // boxes.
    const QByteArray background = playerBackground(), portrait = playerPortrait();
    e.box(BoxRole::BackgroundPath)->setText(e.source("背景.jpg", background));
    e.box(BoxRole::PortraitPath)->setText(e.source("头像.bmp", portrait));
    // Every region of the program's table has its row in the window.
    for (const pictures::PictureRegion &region : pictures::regions) {
        // The number appears only in the failure text.
        const int r = int(region.region);
        QVERIFY2(rowOf(region.region), qPrintable(QStringLiteral("region %1 (%2) has no import and restore buttons in the window")
                                                      .arg(r)
                                                      .arg(pictures::regionName(region.region))));
        // A background region must read the background box and a portrait region the portrait box.
        QCOMPARE(rowOf(region.region)->sourceBox,
                 region.kind == pictures::Kind::Background ? BoxRole::BackgroundPath : BoxRole::PortraitPath);
    }
    // This is a snapshot of every archive before any import, indexed by region number, that the
    // final check compares against.
    std::array<QByteArray, pictures::regionCount> before;
    for (const pictures::PictureRegion &region : pictures::regions)
        before[std::size_t(region.region)] = e.archive(region.region);

    // Both background rows read the same box, so both background regions receive the same picture,
    // and likewise for the portraits.
    for (const Row &row : rows)
        e.click(e.importButton(row.region));
    // There is one success message per region and no question, since these formats and sizes need
    // no confirmation.
    QCOMPARE(e.sink.messages, QList<Message>(pictures::regionCount, imported));
    QVERIFY(e.sink.questions.isEmpty());
    // The box tells it; no note beside the button repeats it.
    QVERIFY(!e.get<QWidget>("WriteNote")->isVisible());
    for (const Row &row : rows) {
        const QByteArray picture = row.sourceBox == BoxRole::BackgroundPath ? background : portrait;
        // The player's bytes must sit at the region's base offset.
        QCOMPARE(e.archive(row.region).mid(pictures::regionOf(row.region).base, picture.size()), picture);
        // The kept copy is located from the region, its archive, the app folder and the Wine
        // prefixes. Its path may hold backslashes, which are replaced before reading.
        const std::optional<pictures::KeptFiles> kept =
            pictures::keptFilesOf(row.region, e.game.regionArchivePath(row.region), e.appDir.path(), paths::WinePrefixes());
        QVERIFY(kept);
        // The kept copy holds the fake install's original picture, and restore writes it back.
        QCOMPARE(readAll(QString(kept->keptCopy).replace(u'\\', u'/')), FakeGame::pictureBytes(row.region));
    }

    // Messages are cleared so the restore count stands alone. The boxes are emptied to show that
    // restore does not need a source path.
    e.sink.messages.clear();
    e.box(BoxRole::PortraitPath)->clear();
    e.box(BoxRole::BackgroundPath)->clear();
    for (const Row &row : rows)
        e.click(e.restoreButton(row.region));
    QCOMPARE(e.sink.messages, QList<Message>(pictures::regionCount, restored));
    QVERIFY(e.sink.questions.isEmpty());
    QVERIFY(!e.get<QWidget>("WriteNote")->isVisible());
    // Both archives are the install's again, byte for byte, also where the player's picture
    // was longer than the game's.
    for (const Row &row : rows)
        QVERIFY(e.archive(row.region) == before[std::size_t(row.region)]);
}

void TestPictureWindow::restoreAsksBeforeCuttingAChangedArchive_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

// The archive grew again after the import: the restore asks before it cuts it back, and
// writes the game's bytes back either way.
void TestPictureWindow::restoreAsksBeforeCuttingAChangedArchive()
{
    QFETCH(bool, answer);
    Editor e;
    const pictures::Region region = pictures::Region::NewFemaleBackground;
    const QString archivePath = e.game.regionArchivePath(region);
    const qint64 base = pictures::regionOf(region).base;
    // The archive is made to end 1000 bytes past the base before the import.
    QVERIFY(QFile::resize(archivePath, base + 1000));
    const QByteArray before = e.archive(region);
    const QByteArray background = playerBackground();
    e.box(BoxRole::BackgroundPath)->setText(e.source("bg.jpg", background));
    e.sink.answer = true;   // the archive cut at base + 1000 holds no whole picture there
    e.click(e.importButton(pictures::Region::NewFemaleBackground));
    QCOMPARE(e.sink.messages, QList<Message>{imported});
    {
        QFile archive(archivePath);
        // 8 bytes are appended after the import, so the restore finds an archive longer than the
        // import left it.
        QVERIFY(archive.open(QIODevice::Append) && archive.write("appended") == 8);
    }
    // The import left the archive ending right after the picture. For a picture of N bytes the
    // length is base + N, and after the append it is base + N + 8.
    const qint64 grown = base + background.size() + 8;

    e.sink.messages.clear();
    e.sink.questions.clear();
    e.sink.answer = answer;
    e.click(e.restoreButton(pictures::Region::NewFemaleBackground));
    QCOMPARE(e.sink.questions.size(), 1);
    // The question names the length the restore would cut back to, base + 1000.
    QVERIFY2(e.sink.questions[0].text.contains(QString::number(before.size())), qPrintable(e.sink.questions[0].text));
    QCOMPARE(e.sink.messages.size(), 1);
    QCOMPARE(e.sink.messages[0].title, QStringLiteral("OK"));
    // startsWith is used because the text may carry more after the success sentence.
    QVERIFY(e.sink.messages[0].text.startsWith(restored.text));
    const QByteArray after = e.archive(region);
    // "Yes" cuts the archive back to base + 1000. "No" keeps the grown length, yet the first bytes
    // still equal the snapshot either way.
    QCOMPARE(after.size(), answer ? before.size() : grown);
    QVERIFY(after.left(before.size()) == before);
}

void TestPictureWindow::restoreAsksWhenTheGameRewroteThePicture_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("yes: the game's picture goes back") << true;
    QTest::newRow("no: nothing is written") << false;
}

// After the import the game put a picture of its own at the place (an update): the restore
// would write the old picture over it, so it asks first, and "no" writes nothing.
void TestPictureWindow::restoreAsksWhenTheGameRewroteThePicture()
{
    QFETCH(bool, answer);
    Editor e;
    const pictures::Region region = pictures::Region::NewMalePortrait;
    const qint64 base = pictures::regionOf(region).base;
    const QByteArray before = e.archive(region);
    e.box(BoxRole::PortraitPath)->setText(e.source("p.bmp", playerPortrait()));
    e.click(e.importButton(pictures::Region::NewMalePortrait));
    QCOMPARE(e.sink.messages, QList<Message>{imported});
    // The update has the player's format and size but a different colour, so only its bytes
    // differ.
    QImage update(104, 138, QImage::Format_RGB32);
    update.fill(qRgb(10, 10, 200));
    const QByteArray updated = encoded(update, "BMP");
    {
        QFile archive(e.game.regionArchivePath(region));
        // It writes over the place in the archive without changing the file's length.
        QVERIFY(archive.open(QIODevice::ReadWrite) && archive.seek(base) && archive.write(updated) == updated.size());
    }
    QByteArray afterUpdate = e.archive(region);

    e.sink.messages.clear();
    e.sink.answer = answer;
    e.click(e.restoreButton(pictures::Region::NewMalePortrait));
    QCOMPARE(e.sink.questions.size(), 1);
    // The question uses the same title the real box test expects.
    QCOMPARE(e.sink.questions[0].title, QStringLiteral("请确认"));
    if (answer) {
        QCOMPARE(e.sink.messages.size(), 1);
        QVERIFY(e.sink.messages[0].text.startsWith(restored.text));
        // "Yes" puts the archive back exactly as installed.
        QVERIFY(e.archive(region) == before);
    } else {
        QVERIFY(e.sink.messages.isEmpty());
        // "No" leaves the game's update in place, with nothing written.
        QVERIFY(e.archive(region) == afterUpdate);
    }
}

void TestPictureWindow::answerNoWritesNothing()
{
    Editor e;
    // A 300 x 200 PNG fits neither the background's format nor its size, so the import must ask
    // first.
    QImage png(300, 200, QImage::Format_RGB32);
    png.fill(Qt::blue);
    e.box(BoxRole::BackgroundPath)->setText(e.source("bg.png", encoded(png, "PNG")));
    const QByteArray before = e.archive(pictures::Region::NewFemaleBackground);
    e.sink.answer = false;
    e.click(e.importButton(pictures::Region::NewFemaleBackground));
    QCOMPARE(e.sink.questions.size(), 1);
    // The question states the picture's format and size as found in the file.
    QVERIFY(e.sink.questions[0].text.contains(QStringLiteral("PNG 图片，300 X 200")));
    QVERIFY(e.sink.messages.isEmpty());
    QCOMPARE(e.archive(pictures::Region::NewFemaleBackground), before);
    // Nothing is kept under the folder "3" of the app folder either when the answer is "no".
    QCOMPARE(QDir(e.appDir.filePath("3")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestPictureWindow::answerYesImports()
{
    Editor e;
    const QByteArray jpeg = playerBackground();
    // A JPEG put into a portrait region raises one question. "Yes" writes it at the portrait's
    // base.
    e.box(BoxRole::PortraitPath)->setText(e.source("portrait.jpg", jpeg));
    e.sink.answer = true;
    e.click(e.importButton(pictures::Region::NewMalePortrait));
    QCOMPARE(e.sink.questions.size(), 1);
    QCOMPARE(e.sink.messages, QList<Message>{imported});
    const qint64 base = pictures::regionOf(pictures::Region::NewMalePortrait).base;
    QCOMPARE(e.archive(pictures::Region::NewMalePortrait).mid(base, jpeg.size()), jpeg);
}

void TestPictureWindow::badInputShowsOnlyTheError_data()
{
    using pictures::Region;
    QTest::addColumn<Region>("region");
    QTest::addColumn<bool>("restore");   // else import
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("gamePath");
    QTest::addColumn<QString>("says");
    QTest::newRow("empty background box") << Region::NewFemaleBackground << false << QString() << true
                                          << "请先填写背景图片的路径！";
    QTest::newRow("empty portrait box") << Region::NewFemalePortrait << false << QString() << true
                                        << "请先填写小头像的路径！";
    QTest::newRow("empty game path, import") << Region::NewMaleBackground << false << "bg.jpg" << false
                                             << "请先填写游戏执行文件的路径！";
    QTest::newRow("empty game path, restore") << Region::NewMaleBackground << true << QString() << false
                                              << "请先填写游戏执行文件的路径！";
    // A path of spaces counts as a picture that is not found, not as an empty box.
    QTest::newRow("blank-only source path") << Region::NewMaleBackground << false << "   " << true << "找不到背景图片";
    // Restoring with no earlier import finds no kept copy.
    QTest::newRow("restore without kept copy") << Region::NewMalePortrait << true << QString() << true
                                               << pictures::texts::nothingToRestore;
    // The source folder itself is given as the path.
    QTest::newRow("folder as source") << Region::NewMalePortrait << false << "." << true << "不是普通文件";
}

void TestPictureWindow::badInputShowsOnlyTheError()
{
    QFETCH(pictures::Region, region);
    QFETCH(bool, restore);
    QFETCH(QString, source);
    QFETCH(bool, gamePath);
    QFETCH(QString, says);
    Editor e;
    const BoxRole box = pictures::regions[std::size_t(region)].kind == pictures::Kind::Background
                            ? BoxRole::BackgroundPath
                            : BoxRole::PortraitPath;
    // Two source values are markers: "bg.jpg" becomes a real file and "." becomes the temporary
    // folder.
    if (source == "bg.jpg")
        source = e.source(source, playerBackground());
    else if (source == ".")
        source = QDir::toNativeSeparators(e.sources.path());
    e.box(box)->setText(source);
    // Without a game path, both import and restore must stop before touching anything.
    if (!gamePath)
        e.box(BoxRole::GamePath)->clear();
    // Both archives are read before the click, so any write, even to the other archive, fails the
    // test.
    const QByteArray backgrounds = readAll(e.game.archivePath(pictures::backgroundArchive));
    const QByteArray portraits = readAll(e.game.archivePath(pictures::portraitArchive));
    e.click(restore ? e.restoreButton(region) : e.importButton(region));
    // Exactly one error message and no question: bad input never reaches a confirmation.
    QCOMPARE(e.sink.messages.size(), 1);
    QCOMPARE(e.sink.messages[0].title, QStringLiteral("错误"));
    QVERIFY2(e.sink.messages[0].text.contains(says), qPrintable(e.sink.messages[0].text));
    QVERIFY(e.sink.questions.isEmpty());
    QCOMPARE(readAll(e.game.archivePath(pictures::backgroundArchive)), backgrounds);
    QCOMPARE(readAll(e.game.archivePath(pictures::portraitArchive)), portraits);
    // No kept copy is made for failed input.
    QCOMPARE(QDir(e.appDir.filePath("3")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestPictureWindow::realQuestionBoxDefaultsToNo_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("answer");
    // Enter answers "no" because No is the default button.
    QTest::newRow("Enter") << int(Qt::Key_Return) << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("Y") << int(Qt::Key_Y) << true;
}

// The real box: the title and text, Yes and No, no icon, and "no" unless the player says yes.
void TestPictureWindow::realQuestionBoxDefaultsToNo()
{
    QFETCH(int, key);
    QFETCH(bool, answer);
    MessageBoxSink sink;
    QString title, text;
    // It starts as Warning so that the NoIcon check proves the value was read from the box.
    QMessageBox::Icon icon = QMessageBox::Warning;
    QMessageBox::StandardButtons buttons;
    bool noIsDefault = false;
    // A zero timer runs once the modal box's event loop is spinning inside ask. It records the
    // box, then presses the row's key.
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
            QTest::keyClick(box, Qt::Key(key));
        }
    });
    // Whatever goes wrong, the box does not stay open.
    QTimer::singleShot(5000, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    // ask blocks until the box closes and returns whether the answer was yes.
    QCOMPARE(sink.ask({QStringLiteral("仍然导入吗？"), QStringLiteral("请确认")}), answer);
    QCOMPARE(title, QStringLiteral("请确认"));
    QCOMPARE(text, QStringLiteral("仍然导入吗？"));
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(noIsDefault);
}

QTEST_MAIN(TestPictureWindow)
#include "tst_picturewindow.moc"
