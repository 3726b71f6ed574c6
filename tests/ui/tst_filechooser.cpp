/*
 * Tests the chooser window that the main window's browse buttons open for the game executable, the
 * save, the portrait and the background. It checks the chooser's layout and tab order in twips,
 * the folder it opens at, how it walks folders and drives, and when it hands a path to its box. It
 * also checks how the drive list names found games, Wine prefixes and the player's places. Most
 * tests open the editor on the fake game, click a browse button and find the one FileChooser
 * child; a few build a FileChooser directly with a drive list of their own. Tests that depend on
 * the process folder or on HOME set them for their run and put them back through CurrentFolder or
 * qScopeGuard.
 */
#include "chooserparts.h"
#include "choosertargets.h"
#include "editorwindow.h"
#include "fakeprefix.h"
#include "filechooser.h"
#include "filechooserdesign.h"
#include "fonts.h"
#include "paths.h"
#include "tabcycle.h"
#include "testfiles.h"
#include "twips.h"

#include <QComboBox>
#include <QDir>
#include <QHelpEvent>
#include <QListWidget>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolTip>

namespace {

// Names are compared trimmed, so blanks around an item's text do not matter, and the first match
// wins. qFatal never returns, so a missing item stops the run and the function needs no return
// after it.
QListWidgetItem *itemNamed(QListWidget *list, const QString &text)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text().trimmed() == text)
            return list->item(i);
    }
    qFatal("no item %s", qPrintable(text));
}

void clickItem(QListWidget *list, const QString &text)
{
    QListWidgetItem *item = itemNamed(list, text);
    // The click goes to the viewport, which takes a QListWidget's mouse events, at the item's
    // centre; visualItemRect is already in viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

void doubleClickItem(QListWidget *list, const QString &text)
{
    QListWidgetItem *item = itemNamed(list, text);
    const QPoint at = list->visualItemRect(item).center();
    // A plain click and then the double click, both at the same point, as a player's two presses
    // arrive.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// The trimmed texts in list order, so comparisons ignore blanks around the names.
QStringList texts(QListWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result.append(list->item(i)->text().trimmed());
    return result;
}

// A folder to browse: two files and a sub-folder with one more.
struct Folder {
    // The tree it holds is pick.txt, other.bmp and sub/inner.jpg; it is removed together with the
    // QTemporaryDir.
    QTemporaryDir dir;
    Folder()
    {
        writeAll(dir.filePath("pick.txt"), "a");
        writeAll(dir.filePath("other.bmp"), "b");
        QDir(dir.path()).mkdir("sub");
        writeAll(dir.filePath("sub/inner.jpg"), "c");
    }
    // An empty name gives the folder itself; any other name gives that file or sub-path under it.
    // Both come with native separators, the form the chooser shows paths in.
    QString native(const QString &name = {}) const
    {
        return QDir::toNativeSeparators(name.isEmpty() ? dir.path() : dir.filePath(name));
    }
};

// The "…" buttons of the main window, by the box each fills.
struct Browse {
    const char *name;
    ChooserTarget target;
    BoxRole box;
};
// One row per browse button: the name doubles as the data row's name, target picks the button to
// click, and box is the box to read afterwards.
constexpr Browse browseButtons[] = {
    {"game executable", ChooserTarget::GameExecutable, BoxRole::GamePath},
    {"save", ChooserTarget::Save, BoxRole::SavePath},
    {"portrait", ChooserTarget::Portrait, BoxRole::PortraitPath},
    {"background", ChooserTarget::Background, BoxRole::BackgroundPath},
};

// A chooser whose box is empty starts where the process is, so each test moves the process first.
struct CurrentFolder {
    // The process folder is saved on construction and restored in the destructor, so a test that
    // fails midway still puts it back.
    QString before = QDir::currentPath();
    explicit CurrentFolder(const QString &path) { QDir::setCurrent(path); }
    ~CurrentFolder() { QDir::setCurrent(before); }
};

// Windows' file system ignores case: a folder keeps the spelling it was given there.
constexpr Qt::CaseSensitivity fileNameCase =
#ifdef Q_OS_WIN
    Qt::CaseInsensitive;
#else
    // Expected and shown folders are compared with this rule, so on Windows another spelling of
    // the same folder still matches.
    Qt::CaseSensitive;
#endif

// The top of the folder tree a path lies in: "/", on Windows its drive ("C:\").
QString rootOf(const QString &path)
{
    // cdUp fails at the top and isRoot stops there as well; the empty loop body only climbs. For
    // /tmp/x the result is "/".
    QDir top(path);
    while (!top.isRoot() && top.cdUp()) {
    }
    return QDir::toNativeSeparators(top.absolutePath());
}

// The drive list's first entry after the games: the root, on Windows the first drive.
QString firstPlace()
{
#ifdef Q_OS_WIN
    // QDir::drives lists the system's drives; the first one's absolute path is given with native
    // separators, such as C:\.
    return QDir::toNativeSeparators(QDir::drives().first().absolutePath());
#else
    return QStringLiteral("/");
#endif
}

// The tool tip the list shows for an item, or an empty text when it shows none.
QString toolTipOf(QListWidget *list, const QString &text)
{
    QToolTip::hideText();   // a tip fades out: wait until the last one is gone
    // qWaitFor processes events until the condition holds or it times out. If the old tip is still
    // up, the function returns a text that no real tip has, so the caller's comparison fails
    // visibly.
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("(an earlier tip stayed)");
    const QPoint at = list->visualItemRect(itemNamed(list, text)).center();
    // A ToolTip help event at the item's centre is what the viewport gets when the mouse rests
    // there; the global position tells the tip where to show.
    QHelpEvent event(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &event);
    // Empty when the list chose to show no tip for this item.
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}


} // namespace

class TestFileChooser : public QObject {
    Q_OBJECT
private slots:
    // The chooser in the editor's own fonts, as a player sees it.
    void initTestCase() { fonts::install(); }
    void joinsPath_data();
    void joinsPath();
    void layout();
    void openedFromEachButton_data();
    void openedFromEachButton();
    void switchingTargetsWhileOpen();
    void emptyPathMessage_data();
    void emptyPathMessage();
    void saveHandedOverLoadsSlotWhileOpen();
    void foldersGoUpAndDown();
    void doubleClickOnFileHandsOver();
    void escapeCloses();
    void unavailableDrive();
    void driveListHasRootAndHome();
    void opensAtTheBoxFolder_data();
    void opensAtTheBoxFolder();
    void foundGamesHeadTheDriveList();
    void entriesOfWhatWasFound_data();
    void entriesOfWhatWasFound();
    void gamesToldApartInTheFace_data();
    void gamesToldApartInTheFace();
    void playersPlaces();
    void rememberedPerBox_data();
    void rememberedPerBox();
    void hiddenFoldersListed();
    void tildeIsTheHomeFolder_data();
    void tildeIsTheHomeFolder();
    void driveListFaceReads_data();
    void driveListFaceReads();
    void longNamesShownWhole();
    void underscoresShow();
};

// The separator is passed in rather than taken from the platform, so the Linux and Windows rows
// run everywhere. A folder that already ends in its separator gets no second one: "C:\" joins to
// "C:\save.dat".
void TestFileChooser::joinsPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("joined");
    QTest::newRow("root here") << "/" << QChar('/') << "/save.dat";
    QTest::newRow("nested here") << "/games/Varnow" << QChar('/') << "/games/Varnow/save.dat";
    QTest::newRow("drive root") << "C:\\" << QChar('\\') << "C:\\save.dat";
    QTest::newRow("nested on a drive") << "C:\\Games" << QChar('\\') << "C:\\Games\\save.dat";
}

void TestFileChooser::joinsPath()
{
    QFETCH(QString, folder);
    QFETCH(QChar, separator);
    QFETCH(QString, joined);
    QCOMPARE(chooser::joinPath(folder, QStringLiteral("save.dat"), separator), joined);
}

void TestFileChooser::layout()
{
    EditorWindow e;
    e.openOnGame();
    e.click(e.browseButton(ChooserTarget::Save));
    auto *form = e.window->findChild<FileChooser *>();
    QVERIFY(form && form->isVisible());
    QCOMPARE(form->windowTitle(), QStringLiteral("请选择记录文件："));
    // 4680 × 3570 twips is the design's size; twips::rect turns it into pixels.
    QCOMPARE(form->size(), twips::rect(0, 0, 4680, 3570).size());
    // Not modal, and the main window stays enabled: the player can work in both windows while the
    // chooser is open.
    QVERIFY(!form->isModal());
    QVERIFY(e.window->isEnabled());
    // Each control's design rectangle in twips, as x, y, width and height; the QRect only carries
    // the four numbers to twips::rect.
    const struct {
        const char *name;
        QRect place;
    } design[] = {
        {"Drive1", {120, 120, 1455, 300}}, {"Dir1", {120, 600, 2295, 2400}}, {"File1", {2640, 600, 1935, 2250}},
        {"Text1", {120, 3120, 2775, 270}}, {"Command1", {3240, 3000, 1215, 375}},
    };
    for (const auto &d : design) {
        auto *widget = child<QWidget>(form, d.name);
        QCOMPARE(widget->geometry(), twips::rect(d.place.x(), d.place.y(), d.place.width(), d.place.height()));
    }
    QCOMPARE(child<QPushButton>(form, filechooserdesign::okButton)->text(), QStringLiteral("确定"));
    // Tab goes round the chooser's controls in the design's order.
    const QStringList order = designNames(filechooserdesign::tabOrder);
    // tabCycle starts at the design's first control and walks the focus chain once round; the
    // names must equal the design's tab order exactly, with no control missing or added.
    QCOMPARE(tabCycle(child<QWidget>(form, filechooserdesign::tabOrder[0])), order);
}

void TestFileChooser::openedFromEachButton_data()
{
    QTest::addColumn<ChooserTarget>("target");
    QTest::addColumn<BoxRole>("box");
    for (const Browse &b : browseButtons)
        QTest::newRow(b.name) << b.target << b.box;
}

void TestFileChooser::openedFromEachButton()
{
    QFETCH(ChooserTarget, target);
    QFETCH(BoxRole, box);
    Folder folder;
    // The process is moved into the same folder the box points at, so the expected start folder is
    // the same whichever of the two the chooser uses.
    CurrentFolder here(folder.dir.path());
    EditorWindow e;
    e.openOnGame();
    // The chooser opens at the folder of the box's path.
    e.box(box)->setText(folder.native("other.bmp"));
    const QString boxBefore = e.box(box)->text();
    e.sink.messages.clear();   // what the box said of other.bmp is not the chooser's

    e.click(e.browseButton(target));
    QPointer<FileChooser> form = e.window->findChild<FileChooser *>();
    QVERIFY(form);
    QCOMPARE(form->target(), target);
    // The spy is attached before any click, so it counts every fileChosen of this chooser; exactly
    // one is expected, and it carries the target.
    QSignalSpy chosen(form.data(), &FileChooser::fileChosen);
    QCOMPARE(form->folder(), folder.native());
    auto *files = child<QListWidget>(form, filechooserdesign::fileList);
    // Only files appear in this list, in name order; sub is a folder and stays out.
    QCOMPARE(texts(files), QStringList({"other.bmp", "pick.txt"}));

    clickItem(files, "pick.txt");
    // A single click only fills the chooser's own path box, with the file's full native path.
    QCOMPARE(child<QLineEdit>(form, filechooserdesign::pathBox)->text(), folder.native("pick.txt"));
    QCOMPARE(e.box(box)->text(), boxBefore);   // nothing handed over before "确定"
    QTest::mouseClick(child<QPushButton>(form, filechooserdesign::okButton), Qt::LeftButton);
    QCOMPARE(e.box(box)->text(), folder.native("pick.txt"));
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().at(0).value<ChooserTarget>(), target);
    // The chooser goes away after the hand-over; QTRY_VERIFY processes events until its QPointer
    // is null.
    QTRY_VERIFY(form.isNull());

    // The other boxes are untouched.
    for (const Browse &b : browseButtons) {
        if (b.box != box)
            QVERIFY(e.box(b.box)->text() != folder.native("pick.txt"));
    }
    // A text file chosen as the save is far too short for slot 1, and says so once.
    if (box == BoxRole::SavePath) {
        QCOMPARE(e.sink.messages.size(), 1);
        QVERIFY2(e.sink.messages.first().text.contains(QStringLiteral("不够放自建武将1")),
                 qPrintable(e.sink.messages.first().text));
    } else {
        QVERIFY(e.sink.messages.isEmpty());
    }
}

void TestFileChooser::switchingTargetsWhileOpen()
{
    Folder folder;
    CurrentFolder here(folder.dir.path());
    EditorWindow e;
    e.openOnGame();
    // The save box's text before, to show that the later hand-over touches only the game box.
    const QString savePath = e.box(BoxRole::SavePath)->text();

    e.click(e.browseButton(ChooserTarget::Save));
    QPointer<FileChooser> form = e.window->findChild<FileChooser *>();
    // setFolder reports whether the chooser could go to that folder.
    QVERIFY(form->setFolder(folder.native("sub")));
    auto *path = child<QLineEdit>(form, filechooserdesign::pathBox);
    QTest::keyClicks(path, QStringLiteral("typed by hand"));

    // Another "…" button keeps the open chooser, its folder and its path, for the new box.
    e.click(e.browseButton(ChooserTarget::GameExecutable));
    QCOMPARE(e.window->findChildren<FileChooser *>().size(), 1);
    QCOMPARE(e.window->findChild<FileChooser *>(), form.data());
    QCOMPARE(form->folder(), folder.native("sub"));
    QCOMPARE(path->text(), QStringLiteral("typed by hand"));
    // The title stays the save's; only the target changes, as the message for an empty path below
    // shows.
    QCOMPARE(form->windowTitle(), QStringLiteral("请选择记录文件："));

    path->clear();
    QTest::mouseClick(child<QPushButton>(form, filechooserdesign::okButton), Qt::LeftButton);
    // An empty path gives the game executable's message, so the chooser now serves the game box;
    // the chooser stays open after the message.
    QCOMPARE(e.sink.messages, QList<Message>({{QStringLiteral("请选择执行文件路径"), QStringLiteral("错误")}}));
    QVERIFY(form && form->isVisible());

    // The leading blank and the backslashes are typed in to check that nothing is trimmed or
    // converted on the way to the box.
    QTest::keyClicks(path, QStringLiteral(" D:\\b\\game.exe"));
    QTest::mouseClick(child<QPushButton>(form, filechooserdesign::okButton), Qt::LeftButton);
    QCOMPARE(e.box(BoxRole::GamePath)->text(), QStringLiteral(" D:\\b\\game.exe"));   // exactly the typed text
    QCOMPARE(e.box(BoxRole::SavePath)->text(), savePath);
    QTRY_VERIFY(form.isNull());

    // The next opening starts fresh.
    e.click(e.browseButton(ChooserTarget::Background));
    form = e.window->findChild<FileChooser *>();
    // The background box is empty and had no chooser before, so it starts at the process folder,
    // which CurrentFolder set to the test folder, and not at sub.
    QCOMPARE(form->folder(), folder.native());
    QVERIFY(child<QLineEdit>(form, filechooserdesign::pathBox)->text().isEmpty());
}

void TestFileChooser::emptyPathMessage_data()
{
    QTest::addColumn<ChooserTarget>("target");
    QTest::addColumn<QString>("message");
    // Only the save has a message of its own; the other three targets share the executable's.
    QTest::newRow("game executable") << ChooserTarget::GameExecutable << "请选择执行文件路径";
    QTest::newRow("save") << ChooserTarget::Save << "请选择记录文件路径";
    QTest::newRow("portrait") << ChooserTarget::Portrait << "请选择执行文件路径";
    QTest::newRow("background") << ChooserTarget::Background << "请选择执行文件路径";
}

void TestFileChooser::emptyPathMessage()
{
    QFETCH(ChooserTarget, target);
    EditorWindow e;
    e.openOnGame();
    e.click(e.browseButton(target));
    QPointer<FileChooser> form = e.window->findChild<FileChooser *>();
    QTest::mouseClick(child<QPushButton>(form, filechooserdesign::okButton), Qt::LeftButton);
    QFETCH(QString, message);
    QCOMPARE(e.sink.messages, QList<Message>({{message, QStringLiteral("错误")}}));
    // Events are processed once, so any close that was posted would have run before the check that
    // the chooser is still shown.
    QCoreApplication::processEvents();
    QVERIFY(form && form->isVisible());
}

void TestFileChooser::saveHandedOverLoadsSlotWhileOpen()
{
    EditorWindow e;
    e.openOnGame();
    e.chooseSlot(3);
    // Clearing the save box must neither reload nor drop the slot's values.
    e.box(BoxRole::SavePath)->clear();
    e.sink.messages.clear();
    QCOMPARE(e.window->session().slotValues(), FakeGame::slotValues(3));   // still the last load

    // A save of other values, chosen in the chooser.
    QByteArray other = FakeGame::defaultSaveBytes();
    using namespace savelayout;
    // One byte is changed, slot 3's Life field, to 111, so the loaded values differ from the fake
    // game's in just that entry.
    other[offsetOf(3, valueFields[Life])] = char(111);
    const QString otherPath = e.gameRoot.filePath("other.sav");
    QVERIFY(writeAll(otherPath, other));

    e.click(e.browseButton(ChooserTarget::Save));
    QPointer<FileChooser> form = e.window->findChild<FileChooser *>();
    QVERIFY(form->setFolder(e.gameRoot.path()));
    bool openDuringLoad = false;
    SlotValues seen{};
    // Runs on every textChanged of the save box and records whether the chooser is still shown and
    // what the session holds. The last call must already see the new save's values, so the load
    // comes with the text change while the chooser is open.
    connect(e.box(BoxRole::SavePath), &QLineEdit::textChanged, this, [&] {
        openDuringLoad = form && form->isVisible();
        seen = e.window->session().slotValues();
    });
    clickItem(child<QListWidget>(form, filechooserdesign::fileList), "other.sav");
    QTest::mouseClick(child<QPushButton>(form, filechooserdesign::okButton), Qt::LeftButton);
    QVERIFY(openDuringLoad);
    SlotValues expected = FakeGame::slotValues(3);
    expected[Life] = 111;
    QCOMPARE(seen, expected);
    // The box shows the chosen path with native separators.
    QCOMPARE(e.box(BoxRole::SavePath)->text(), QDir::toNativeSeparators(otherPath));
    QTRY_VERIFY(form.isNull());

    // A path that names no file: the save path's own message comes while the chooser is open.
    e.click(e.browseButton(ChooserTarget::Save));
    form = e.window->findChild<FileChooser *>();
    child<QLineEdit>(form, filechooserdesign::pathBox)->setText(e.gameRoot.filePath("missing.sav"));
    e.sink.messages.clear();
    QTest::mouseClick(child<QPushButton>(form, filechooserdesign::okButton), Qt::LeftButton);
    QCOMPARE(e.sink.texts(), QStringList({QStringLiteral("存档文件不存在！")}));
    // Set again by this second hand-over's textChanged: the chooser is still shown when the box
    // answers with its message.
    QVERIFY(openDuringLoad);
    QTRY_VERIFY(form.isNull());   // handed over all the same: the chooser does not check the file
}

void TestFileChooser::foldersGoUpAndDown()
{
    Folder folder;
    CurrentFolder here(folder.dir.path());
    EditorWindow e;
    e.openOnGame();
    e.click(e.browseButton(ChooserTarget::Portrait));
    FileChooser *form = e.window->findChild<FileChooser *>();
    auto *dirs = child<QListWidget>(form, filechooserdesign::folderList);
    auto *files = child<QListWidget>(form, filechooserdesign::fileList);

    // The way down from the root (on Windows the drive), then the sub-folders.
    const QString root = rootOf(folder.dir.path());
    QStringList expected{root};
    // relativeFilePath from the root gives the steps down: for /tmp/abc it is tmp and then abc
    // after "/", and sub is the one folder below the current one.
    expected += QDir(root).relativeFilePath(folder.dir.path()).split(u'/', Qt::SkipEmptyParts);
    expected += QStringLiteral("sub");
    QCOMPARE(texts(dirs), expected);

    doubleClickItem(dirs, "sub");
    QCOMPARE(form->folder(), folder.native("sub"));
    QCOMPARE(texts(files), QStringList({"inner.jpg"}));
    clickItem(files, "inner.jpg");
    QCOMPARE(child<QLineEdit>(form, filechooserdesign::pathBox)->text(), folder.native("sub/inner.jpg"));

    // The current folder's own entry is its last path part, the temporary folder's name; a double
    // click on it goes back up from sub.
    doubleClickItem(dirs, QFileInfo(folder.dir.path()).fileName());
    QCOMPARE(form->folder(), folder.native());
    QCOMPARE(texts(files), QStringList({"other.bmp", "pick.txt"}));
    // The chosen path stays until another file is clicked.
    QCOMPARE(child<QLineEdit>(form, filechooserdesign::pathBox)->text(), folder.native("sub/inner.jpg"));

    // The root's entry leads to the root itself, and its native form is the same text that the
    // list shows.
    doubleClickItem(dirs, root);
    QCOMPARE(form->folder(), root);
}

void TestFileChooser::doubleClickOnFileHandsOver()
{
    Folder folder;
    CurrentFolder here(folder.dir.path());
    EditorWindow e;
    e.openOnGame();
    e.click(e.browseButton(ChooserTarget::Background));
    QPointer<FileChooser> form = e.window->findChild<FileChooser *>();
    // A double click on a file hands it over at once, without the 确定 button, and closes the
    // chooser without any message.
    doubleClickItem(child<QListWidget>(form, filechooserdesign::fileList), "other.bmp");
    QCOMPARE(e.box(BoxRole::BackgroundPath)->text(), folder.native("other.bmp"));
    QTRY_VERIFY(form.isNull());
    QVERIFY(e.sink.messages.isEmpty());
}

void TestFileChooser::escapeCloses()
{
    EditorWindow e;
    e.openOnGame();
    e.click(e.browseButton(ChooserTarget::Background));
    QPointer<FileChooser> form = e.window->findChild<FileChooser *>();
    // The chooser must be the active window so the typed keys and Escape reach its path box.
    QVERIFY(QTest::qWaitForWindowActive(form));
    auto *path = child<QLineEdit>(form, filechooserdesign::pathBox);
    QTest::keyClicks(path, QStringLiteral("typed"));
    // Escape closes the chooser even with text typed into the path box.
    QTest::keyClick(path, Qt::Key_Escape);
    QTRY_VERIFY(form.isNull());
    QVERIFY(e.box(BoxRole::BackgroundPath)->text().isEmpty());   // nothing handed over
    QVERIFY(e.sink.messages.isEmpty());
}

void TestFileChooser::unavailableDrive()
{
    QTemporaryDir root;
    QDir(root.path()).mkdir("disk");
    QDir(root.path()).mkdir("stick");
    writeAll(root.filePath("disk/on-disk.dat"), "d");
    EditorWindow e;
    e.openOnGame();
    // Built directly with a drive list of two folders that stand for a disk and a removable stick,
    // so the test controls which drives exist.
    FileChooser form(ChooserTarget::Save, e.window.get(), e.sink, root.filePath("disk"),
                     {{QStringLiteral("disk"), root.filePath("disk")}, {QStringLiteral("stick"), root.filePath("stick")}});
    form.show();
    QVERIFY(form.setFolder(root.filePath("disk")));
    auto *drive = child<QComboBox>(&form, filechooserdesign::driveList);
    // Index 0 is the disk; Key_Down then moves the list to the stick.
    drive->setCurrentIndex(0);

    // The stick is pulled out after the list was made.
    QVERIFY(QDir(root.filePath("stick")).removeRecursively());
    QTest::keyClick(drive, Qt::Key_Down);
    QCOMPARE(e.sink.messages, QList<Message>({{QStringLiteral("该驱动器无效!"), QStringLiteral("错误")}}));
    // The list stays on the stick's entry even though the drive is gone; the error shows once,
    // while the folder and the file list stay on the disk.
    QCOMPARE(drive->currentText(), QStringLiteral("stick"));
    QCOMPARE(form.folder(), QDir::toNativeSeparators(root.filePath("disk")));
    QCOMPARE(texts(child<QListWidget>(&form, filechooserdesign::fileList)), QStringList({"on-disk.dat"}));

    // Back to a drive that is there: the lists follow it.
    QDir(root.path()).mkdir("stick");
    writeAll(root.filePath("stick/on-stick.dat"), "s");
    e.sink.messages.clear();
    // The stick is already the current entry, so Up and then Down is needed to choose it anew.
    QTest::keyClick(drive, Qt::Key_Up);
    QTest::keyClick(drive, Qt::Key_Down);
    QVERIFY(e.sink.messages.isEmpty());
    QCOMPARE(form.folder(), QDir::toNativeSeparators(root.filePath("stick")));
    QCOMPARE(texts(child<QListWidget>(&form, filechooserdesign::fileList)), QStringList({"on-stick.dat"}));
}

void TestFileChooser::driveListHasRootAndHome()
{
    const QList<drivelist::Drive> list = drivelist::drives();
#ifdef Q_OS_WIN
    // The system's drives, as it writes them ("C:\"); a folder is on its drive in any case.
    QStringList drives;
    for (const QFileInfo &drive : QDir::drives())
        drives.append(QDir::toNativeSeparators(drive.absolutePath()));
    QStringList paths;
    for (const drivelist::Drive &drive : list)
        paths.append(drive.path);
    // The player's own places follow the drives.
    QCOMPARE(paths.mid(0, drives.size()), drives);
    // The drive the home folder is on, found by its root such as C:\. driveOf must give that index
    // for a folder under home, whatever the case of its letters.
    const int home = int(drives.indexOf(rootOf(QDir::homePath())));
    QVERIFY(home >= 0);
    for (const QString &folder : {QDir::homePath(), QDir::homePath().toLower(), QDir::homePath().toUpper()})
        QCOMPARE(drivelist::driveOf(list, folder + QStringLiteral("/games")), home);
#else
    // On Linux the list starts with "/" and then the home folder.
    QVERIFY(list.size() >= 2);
    QCOMPARE(list[0].path, QStringLiteral("/"));
    QCOMPARE(list[1].path, QDir::toNativeSeparators(QDir::homePath()));
    // home/games lies under both "/" and home, and driveOf gives 1, the deeper of the two entries.
    QCOMPARE(drivelist::driveOf(list, QDir::homePath() + QStringLiteral("/games")), 1);
    QCOMPARE(drivelist::driveOf(list, QStringLiteral("/")), 0);
#endif
}

void TestFileChooser::opensAtTheBoxFolder_data()
{
    // <dir> is a folder with a sub-folder "sub", <windir> the same with backslashes,
    // <prefix> a Wine prefix whose C: holds users/player, <cwd> the process's folder.
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<bool>("gameFound");
    QTest::addColumn<QString>("folder");
    // A found game does not matter when the box names a file: the box's own folder wins.
    QTest::newRow("a file") << "<dir>/sub/inner.jpg" << true << "<dir>/sub";
    QTest::newRow("a folder") << "<dir>/sub" << false << "<dir>/sub";
    QTest::newRow("a missing file") << "<dir>/sub/missing.png" << false << "<dir>/sub";
    // none and deeper are missing, so the chooser climbs until a folder exists and opens at <dir>.
    QTest::newRow("missing folders") << "<dir>/none/deeper/x.png" << false << "<dir>";
    // Backslashes and another letter case still reach sub; the final check compares with the file
    // system's case rule.
    QTest::newRow("backslashes, other case") << "<windir>\\SUB\\INNER.JPG" << false << "<dir>/sub";
    // A drive letter is looked up in the found Wine prefix: C: is its drive_c, where users/player
    // lies under another letter case.
    QTest::newRow("a drive letter") << "C:\\Users\\Player\\VARNOW00.SAV" << false << "<prefix>/drive_c/users/player";
    QTest::newRow("empty, a game found") << "" << true << "<dir>/game";
    // With an empty box and no game found, the chooser starts at the process folder, which is
    // elsewhere here.
    QTest::newRow("empty, no game") << "" << false << "<cwd>";
}

void TestFileChooser::opensAtTheBoxFolder()
{
    QFETCH(QString, boxText);
    QFETCH(bool, gameFound);
    QFETCH(QString, folder);
#ifdef Q_OS_WIN
    if (folder.contains(QStringLiteral("<prefix>")))
        QSKIP("a drive letter is the system's own on Windows, never one of a Wine prefix");
#endif
    Folder files;
    QTemporaryDir elsewhere;
    CurrentFolder here(elsewhere.path());
    // canonicalFilePath resolves links along the temporary path, so the expected folders match the
    // ones the chooser shows.
    const QString dir = QFileInfo(files.dir.path()).canonicalFilePath();
    const FakeWinePrefix prefix(dir + QStringLiteral("/prefix"));
    QVERIFY(prefix.isValid() && QDir().mkpath(prefix.driveC() + QStringLiteral("/users/player")));
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/game")));
    // filled swaps each placeholder for its real path; QString(dir) is a copy, so replacing its
    // slashes leaves dir itself unchanged.
    const auto filled = [&](QString text) {
        return text.replace(QStringLiteral("<windir>"), QString(dir).replace(u'/', u'\\'))
            .replace(QStringLiteral("<dir>"), dir)
            .replace(QStringLiteral("<prefix>"), prefix.root())
            .replace(QStringLiteral("<cwd>"), QDir::currentPath());
    };

    EditorWindow e;
    e.openOnGame();
    // The prefix reaches the session as a search finds it, with or without a game.
    finding::Result found;
    if (gameFound)
        found.games = {{QDir::toNativeSeparators(dir + QStringLiteral("/game")), QString(), QStringLiteral("Wine")}};
    found.prefixes = {prefix.root()};
    e.window->found(found);
    e.box(BoxRole::PortraitPath)->setText(filled(boxText));
    e.click(e.browseButton(ChooserTarget::Portrait));
    const FileChooser *form = e.window->findChild<FileChooser *>();
    QVERIFY(form);
    const QString expected = QDir::toNativeSeparators(filled(folder));
    // Compared under fileNameCase, since on Windows the chooser may give back another spelling of
    // the same folder.
    QVERIFY2(form->folder().compare(expected, fileNameCase) == 0, qPrintable(form->folder() + QStringLiteral(" is not ") + expected));
}

void TestFileChooser::foundGamesHeadTheDriveList()
{
    QTemporaryDir dir;
    const QString game = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/Varnow");
    QVERIFY(QDir().mkpath(game));
    QVERIFY(writeAll(game + QStringLiteral("/readme.txt"), "r"));
    finding::Result found;
    found.games = {{QDir::toNativeSeparators(game), QDir::toNativeSeparators(game + u'/' + FakeGame::executableName),
                    QStringLiteral("Steam")}};
    // The found games head the list, and the next entry is the root, or the first drive on
    // Windows.
    const QList<drivelist::Drive> list = drivelist::drives(found.games);
    // A game's label is 游戏：, then the game folder's name, then the launcher in full-width
    // parentheses.
    QCOMPARE(list[0].label, QStringLiteral("游戏：Varnow（Steam）"));
    QCOMPARE(list[0].path, QDir::toNativeSeparators(game));
    QCOMPARE(list[1].path, firstPlace());

    // With its box empty the chooser opens in the game, on the game's entry.
    EditorWindow e;
    e.openOnGame();
    e.window->found(found);
    e.click(e.browseButton(ChooserTarget::Background));
    FileChooser *form = e.window->findChild<FileChooser *>();
    auto *drive = child<QComboBox>(form, filechooserdesign::driveList);
    QCOMPARE(form->folder(), QDir::toNativeSeparators(game));
    QCOMPARE(drive->currentText(), QStringLiteral("游戏：Varnow（Steam）"));
    // The tool tip holds the label and, on the next line, the folder the entry leads to.
    QCOMPARE(drive->toolTip(), QStringLiteral("游戏：Varnow（Steam）\n") + QDir::toNativeSeparators(game));
    QCOMPARE(texts(child<QListWidget>(form, filechooserdesign::fileList)), QStringList({"readme.txt"}));
    // Down and Up walk the list and the chooser follows: the entry after the game leads to the
    // first place, and Up leads back.
    QTest::keyClick(drive, Qt::Key_Down);
    QCOMPARE(form->folder(), firstPlace());
    QTest::keyClick(drive, Qt::Key_Up);
    QCOMPARE(form->folder(), QDir::toNativeSeparators(game));
    QVERIFY(e.sink.messages.isEmpty());
}

void TestFileChooser::entriesOfWhatWasFound_data()
{
    // <root> is a temporary folder that stands for the home folder.
    QTest::addColumn<QString>("gameFolder");   // empty: no game
    QTest::addColumn<QString>("launcher");
    QTest::addColumn<QString>("saveFolder");   // of the game's saves; empty: none found
    QTest::addColumn<QString>("prefix");       // empty: none
    QTest::addColumn<bool>("saveBox");         // the chooser serves the save box, else the game box
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shortLabel");
    QTest::addColumn<QString>("folder");       // where the entry leads
    QTest::newRow("a game with its saves, for the save box")
        << "<root>/games/Varnow" << "Wine" << "<root>/docs/Varnow" << "" << true << "游戏：Varnow（Wine）" << "Varnow"
        << "<root>/docs/Varnow";
    QTest::newRow("a game with its saves, for the game box")
        << "<root>/games/Varnow" << "Wine" << "<root>/docs/Varnow" << "" << false << "游戏：Varnow（Wine）" << "Varnow"
        << "<root>/games/Varnow";
    QTest::newRow("a game without saves") << "<root>/games/Varnow" << "Wine" << "" << "" << true << "游戏：Varnow（Wine）"
                                          << "Varnow" << "<root>/games/Varnow";
    // For a Program Files folder, the launcher is that folder's name and shows as such in the
    // label.
    QTest::newRow("a game of a Program Files folder: its folder's name")
        << "<root>/Program Files (x86)/Varnow" << "Program Files (x86)" << "<root>/docs/Varnow" << "" << false
        << "游戏：Varnow（Program Files (x86)）" << "Varnow" << "<root>/Program Files (x86)/Varnow";
    // A prefix's label is "C:" and its path with the home folder written as ~; its short label is
    // "C:" and the prefix folder's name.
    QTest::newRow("a prefix in the home folder") << "" << "" << "" << "<root>/.wine" << true << "C: ~/.wine" << "C: .wine"
                                                 << "<root>/.wine/drive_c";
    // A Proton prefix ends in pfx, so its short label takes the compatdata number 4242 instead.
    QTest::newRow("a Proton prefix: named by its game's number")
        << "" << "" << "" << "<root>/.local/share/Steam/steamapps/compatdata/4242/pfx" << true
        << "C: ~/.local/share/Steam/steamapps/compatdata/4242/pfx" << "C: 4242"
        << "<root>/.local/share/Steam/steamapps/compatdata/4242/pfx/drive_c";
}

// What the search found leads the player there: a game's entry to its saves when they were
// found, and every prefix's C: drive is an entry of its own.
void TestFileChooser::entriesOfWhatWasFound()
{
    QFETCH(QString, gameFolder);
    QFETCH(QString, launcher);
    QFETCH(QString, saveFolder);
    QFETCH(QString, prefix);
    QFETCH(bool, saveBox);
    QFETCH(QString, label);
    QFETCH(QString, shortLabel);
    QFETCH(QString, folder);
#ifdef Q_OS_WIN
    if (!prefix.isEmpty())
        QSKIP("Windows has no Wine prefixes: its drive list holds the system's drives");
#endif
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    // HOME points at the temporary folder so that ~ in the labels stands for it; the guard
    // restores HOME even when a failed check returns early.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(root));
    const auto homeBack = qScopeGuard([&home] { qputenv("HOME", home); });
    const auto filled = [&root](QString text) { return text.replace(QStringLiteral("<root>"), root); };
    // The folders exist on disk; for the prefix rows, folder is the prefix's drive_c, so that is
    // made too.
    for (const QString &made : {gameFolder, saveFolder, folder}) {
        if (!made.isEmpty())
            QVERIFY(QDir().mkpath(filled(made)));
    }
    finding::Result found;
    if (!gameFolder.isEmpty()) {
        // The game's fields in order: its folder, its executable, the launcher, an empty field,
        // and the save folder when there is one.
        found.games = {{QDir::toNativeSeparators(filled(gameFolder)), filled(gameFolder) + u'/' + FakeGame::executableName,
                        launcher, QString(), saveFolder.isEmpty() ? QString() : QDir::toNativeSeparators(filled(saveFolder))}};
    }
    if (!prefix.isEmpty())
        found.prefixes = {filled(prefix)};

    EditorWindow e;
    e.openOnGame();
    e.window->found(found);
    // Opened for the other box first: the open chooser serves the box clicked last.
    const ChooserTarget target = saveBox ? ChooserTarget::Save : ChooserTarget::GameExecutable;
    e.click(e.browseButton(saveBox ? ChooserTarget::GameExecutable : ChooserTarget::Save));
    e.click(e.browseButton(target));
    FileChooser *form = e.window->findChild<FileChooser *>();
    QVERIFY(form);
    QCOMPARE(form->target(), target);
    // The drive list must be an ElidedComboBox for faceText and shortLabelRole; the cast gives
    // null on a plain QComboBox.
    auto *drive = qobject_cast<chooser::ElidedComboBox *>(child<QComboBox>(form, filechooserdesign::driveList));
    QVERIFY(drive);
    const int entry = drive->findText(label);
    QVERIFY2(entry >= 0, qPrintable(label));
    QCOMPARE(drive->itemData(entry, chooser::shortLabelRole).toString(), shortLabel);
    drive->setCurrentIndex(entry);
    // setCurrentIndex does not emit activated, which only a user's choice sends; emitting it by
    // hand makes the chooser go to the entry as a player's choice would.
    emit drive->activated(entry);
    QCOMPARE(form->folder(), QDir::toNativeSeparators(filled(folder)));
    // The entry's tool tip data is the folder it leads to.
    QCOMPARE(drive->itemData(entry, Qt::ToolTipRole).toString(), QDir::toNativeSeparators(filled(folder)));
    // The narrow face reads the entry whole, or its short label whole.
    form->show();
    QVERIFY2(drive->faceText() == label || drive->faceText() == shortLabel, qPrintable(drive->faceText()));
    QVERIFY(e.sink.messages.isEmpty());
}

void TestFileChooser::gamesToldApartInTheFace_data()
{
    QTest::addColumn<QStringList>("games");         // "folder|launcher", below a temporary folder
    QTest::addColumn<QStringList>("shortLabels");   // of their entries, in order
    QTest::newRow("one game") << QStringList{"Program Files (x86)/Varnow|Program Files (x86)"} << QStringList{"Varnow"};
    // Varnow and VARNOW count as one name, so the launcher tells the two games apart.
    QTest::newRow("one name under two launchers")
        << QStringList{"wine/Varnow|Wine", "steam/VARNOW|Steam"} << QStringList{"游戏：Wine", "游戏：Steam"};
    QTest::newRow("two names") << QStringList{"a/Varnow|Steam", "b/Varnow2|Steam"} << QStringList{"Varnow", "Varnow2"};
}

// A short label that names the game, or the launcher where two games share a name.
void TestFileChooser::gamesToldApartInTheFace()
{
    QFETCH(QStringList, games);
    QFETCH(QStringList, shortLabels);
    QList<finding::Game> found;
    for (const QString &game : games) {
        // Each "folder|launcher" row is split at '|'; the folders are not created, since only the
        // labels are checked.
        const QString folder = QStringLiteral("/games/") + game.section(u'|', 0, 0);
        found.append({QDir::toNativeSeparators(folder), folder + u'/' + FakeGame::executableName, game.section(u'|', 1)});
    }
    QStringList shown;
    // The first found.size() entries are the games, in the order they were found.
    for (const drivelist::Drive &drive : drivelist::drives(found).mid(0, found.size()))
        shown.append(drive.shortLabel);
    QCOMPARE(shown, shortLabels);
}

void TestFileChooser::playersPlaces()
{
    // On Linux the places follow the home folder, which the test moves to a folder of its
    // own: the desktop, the documents and the pictures are there, the downloads are not.
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
#ifndef Q_OS_WIN
    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(root));
    // XDG_CONFIG_HOME is moved too, so the real user's folder settings do not steer the places.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/.config")));
    const auto back = qScopeGuard([&] {
        qputenv("HOME", home);
        // A variable that was unset before is unset again, rather than set to empty.
        if (config.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", config);
    });
    for (const char *made : {"Desktop", "Documents", "Pictures"})
        QVERIFY(QDir(root).mkdir(QLatin1String(made)));
#endif
    const struct {
        QStandardPaths::StandardLocation location;
        const char16_t *name;
    } places[] = {{QStandardPaths::DesktopLocation, u"桌面"},
                  {QStandardPaths::DocumentsLocation, u"文档"},
                  {QStandardPaths::PicturesLocation, u"图片"},
                  {QStandardPaths::DownloadLocation, u"下载"}};
    const QList<drivelist::Drive> list = drivelist::drives();
    int listed = 0;
    for (const auto &place : places) {
        const QString folder = QDir::toNativeSeparators(QDir::cleanPath(QStandardPaths::writableLocation(place.location)));
        const auto entry = std::find_if(list.cbegin(), list.cend(), [&](const drivelist::Drive &d) { return d.path == folder; });
        // A place is expected in the list only when its folder exists and is not the home folder
        // itself; the list must agree with that for each of the four places.
        const bool there = QFileInfo(folder).isDir() && QDir::cleanPath(folder) != QDir::cleanPath(QDir::homePath());
        QVERIFY2(there == (entry != list.cend()), qPrintable(folder));
        if (!there)
            continue;
        ++listed;
        QCOMPARE(entry->shortLabel, QString::fromUtf16(place.name));
        QVERIFY2(entry->label.startsWith(QString::fromUtf16(place.name) + QStringLiteral("：")), qPrintable(entry->label));
    }
#ifndef Q_OS_WIN
    // Downloads was not made, so three of the four places are listed.
    QCOMPARE(listed, 3);
    // Each leads the chooser there.
    EditorWindow e;
    e.openOnGame();
    e.click(e.browseButton(ChooserTarget::Portrait));
    FileChooser *form = e.window->findChild<FileChooser *>();
    QVERIFY(form);
    auto *drive = child<QComboBox>(form, filechooserdesign::driveList);
    // The label is the place's name, then ：, then its path with the home folder written as ~.
    const int pictures = drive->findText(QStringLiteral("图片：~/Pictures"));
    QVERIFY(pictures >= 0);
    drive->setCurrentIndex(pictures);
    emit drive->activated(pictures);
    QCOMPARE(form->folder(), root + QStringLiteral("/Pictures"));
    QVERIFY(e.sink.messages.isEmpty());
#else
    Q_UNUSED(listed);
#endif
}

void TestFileChooser::rememberedPerBox_data()
{
    QTest::addColumn<bool>("typedMeanwhile");   // the box was given another path since
    QTest::addColumn<bool>("chosen");           // a file was taken there, else the chooser was closed
    QTest::newRow("closed without a file") << false << false;
    QTest::newRow("a file taken") << false << true;
    QTest::newRow("the box typed meanwhile") << true << false;
}

// The chooser opens for each box where it was last for that box in the run: a player who
// looked for a picture in a folder of their own does not start again in the game each time.
void TestFileChooser::rememberedPerBox()
{
    QFETCH(bool, typedMeanwhile);
    QFETCH(bool, chosen);
    Folder files;
    QTemporaryDir typed;
    EditorWindow e;
    e.openOnGame();
    finding::Result found;
    // The found game is the first start for every box, so a remembered folder can be told apart
    // from it.
    found.games = {{QDir::toNativeSeparators(e.game.root()), e.game.executablePath(), QStringLiteral("Wine")}};
    e.window->found(found);
    const auto open = [&e](ChooserTarget target) {
        e.click(e.browseButton(target));
        return e.window->findChild<FileChooser *>();
    };
    // Takes a QPointer by value so QTRY_VERIFY can see the chooser deleted.
    const auto close = [](QPointer<FileChooser> form) {
        form->close();
        QTRY_VERIFY(form.isNull());
    };

    FileChooser *form = open(ChooserTarget::Portrait);
    QVERIFY(form);
    // The first opening starts in the found game; that folder is kept to check the background box
    // against.
    const QString game = form->folder();
    QVERIFY(form->setFolder(files.dir.path()));
    doubleClickItem(child<QListWidget>(form, filechooserdesign::folderList), QStringLiteral("sub"));
    QCOMPARE(form->folder(), files.native(QStringLiteral("sub")));
    // A double-clicked file is handed over and the chooser closes; otherwise it is closed without
    // a choice. Either way, sub is what the portrait box must open at next.
    if (chosen)
        doubleClickItem(child<QListWidget>(form, filechooserdesign::fileList), QStringLiteral("inner.jpg"));
    else
        close(form);
    QTRY_VERIFY(!e.window->findChild<FileChooser *>());

    // The other picture box keeps its own start.
    form = open(ChooserTarget::Background);
    QCOMPARE(form->folder(), game);
    close(form);

    // A path typed into the box after the last visit wins over the remembered folder: the chooser
    // opens at that path's folder, although mine.jpg does not exist.
    if (typedMeanwhile)
        e.box(BoxRole::PortraitPath)->setText(QDir(typed.path()).filePath(QStringLiteral("mine.jpg")));
    form = open(ChooserTarget::Portrait);
    QCOMPARE(form->folder(), typedMeanwhile ? QDir::toNativeSeparators(QFileInfo(typed.path()).absoluteFilePath()) : files.native(QStringLiteral("sub")));
    QVERIFY(e.sink.messages.isEmpty());
}

// The places a Linux player keeps games in are hidden folders: the folder list shows them.
void TestFileChooser::hiddenFoldersListed()
{
    QTemporaryDir dir;
    for (const char *name : {".wine", ".local", ".steam", "Documents"})
        QVERIFY(QDir(dir.path()).mkdir(QLatin1String(name)));
    // A hidden file is written too, but only the folder list is checked.
    QVERIFY(writeAll(dir.filePath(".hidden-file"), "h"));
    EditorWindow e;
    // Built directly with no drive entries and never shown; its folder list is already filled when
    // construction returns.
    FileChooser form(ChooserTarget::Save, e.window.get(), e.sink, dir.path(), {});
    const QStringList folders = texts(child<QListWidget>(&form, filechooserdesign::folderList));
    for (const char *name : {".wine", ".local", ".steam", "Documents"})
        QVERIFY2(folders.contains(QLatin1String(name)), qPrintable(folders.join(u',')));
    // "." and ".." must not appear, although the hidden folders do.
    QVERIFY(!folders.contains(QStringLiteral(".")) && !folders.contains(QStringLiteral("..")));
}

void TestFileChooser::tildeIsTheHomeFolder_data()
{
    // The home folder is the fake game's folder: "~/VarnowCustomOfficer.exe" is the game.
    QTest::addColumn<QString>("saveText");
    QTest::addColumn<QString>("gameText");
    QTest::newRow("~/, typed") << "~/save/VARNOW00.SAV" << "~/" + FakeGame::executableName;
    QTest::newRow("~\\, as the game's platform writes it") << "~\\save\\VARNOW00.SAV" << "~\\" + FakeGame::executableName;
}

// A "~" typed or pasted into the save box or the game box is the home folder: the save is
// loaded, the game path is no problem, and the chooser opens there.
void TestFileChooser::tildeIsTheHomeFolder()
{
#ifdef Q_OS_WIN
    QSKIP("a Windows path has no \"~\" for the home folder: the program takes the player's text as the path");
#endif
    QFETCH(QString, saveText);
    QFETCH(QString, gameText);
    EditorWindow e;
    const QByteArray home = qgetenv("HOME");
    // HOME is the fake game's folder, so ~ names it; it is set before the window opens.
    qputenv("HOME", QFile::encodeName(e.game.root()));
    const auto homeBack = qScopeGuard([&home] { qputenv("HOME", home); });
    // lu.dat is given an empty text, so the boxes hold only what the test types.
    e.openWithLuDat(QString());
    QTest::keyClicks(e.box(BoxRole::GamePath), gameText);
    e.box(BoxRole::SavePath)->setFocus();
    QTest::keyClicks(e.box(BoxRole::SavePath), saveText);
    // Return in the save box loads the save; slot 1's values show that it was read through the ~
    // path.
    QTest::keyClick(e.box(BoxRole::SavePath), Qt::Key_Return);
    QCOMPARE(e.window->session().slotValues(), FakeGame::slotValues(1));
    QVERIFY2(e.sink.messages.isEmpty(), qPrintable(e.sink.texts().join(u'|')));
    // The game box has no style sheet set, and the session reports no game folder problem for the
    // ~ path.
    QCOMPARE(e.box(BoxRole::GamePath)->styleSheet(), QString());
    QCOMPARE(e.window->session().gameFolderProblem(), std::nullopt);
    // The box keeps what was typed; lu.dat keeps it too.
    QCOMPARE(e.box(BoxRole::SavePath)->text(), saveText);

    // A bare ~ in the portrait box opens the chooser at the home folder itself.
    e.box(BoxRole::PortraitPath)->setText(QStringLiteral("~"));
    e.click(e.browseButton(ChooserTarget::Portrait));
    const FileChooser *form = e.window->findChild<FileChooser *>();
    QVERIFY(form);
    QCOMPARE(form->folder(), QDir::toNativeSeparators(QFileInfo(e.game.root()).absoluteFilePath()));
}

void TestFileChooser::driveListFaceReads_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shortLabel");
    QTest::addColumn<QString>("face");   // "…" stands for any shortened middle
    QTest::newRow("short: whole") << "/" << "" << "/";
    // A long label keeps its first and last characters around the …; the exact cut depends on the
    // font's width.
    QTest::newRow("long: shortened in its middle") << "/media/player/a volume with a long name [USB]" << ""
                                                   << "/m…]";
    // The window's design is too narrow for "游戏：Varnow（Steam）"; the launcher tells the
    // games apart.
    QTest::newRow("found game: its launcher") << drivelist::gameLabel({"/g/Varnow", "/g/Varnow/x.exe", "Steam"})
                                              << "游戏：Steam" << "游戏：Steam";
    // A short label that is itself too long is shortened in the same way, and must come out
    // shorter than the short label.
    QTest::newRow("long short label: shortened too") << "a label far too long for the face of the list"
                                                     << "a short label still too long" << "a…g";
}

void TestFileChooser::driveListFaceReads()
{
    QFETCH(QString, label);
    QFETCH(QString, shortLabel);
    QFETCH(QString, face);
    QTemporaryDir dir;
    EditorWindow e;
    // One entry, with the row's label and short label, leading to the temporary folder.
    FileChooser form(ChooserTarget::Save, e.window.get(), e.sink, dir.path(),
                     {{label, QDir::toNativeSeparators(dir.path()), shortLabel}});
    form.show();
    auto *drive = qobject_cast<chooser::ElidedComboBox *>(child<QComboBox>(&form, filechooserdesign::driveList));
    QVERIFY(drive);
    QCOMPARE(drive->currentText(), label);
    QVERIFY2(drive->toolTip().startsWith(label + u'\n'), qPrintable(drive->toolTip()));
    const QString shown = drive->faceText();
    // face is used as a pattern. Without a … the shown face must equal it. With one, the shown
    // face must start and end with the parts around it, hold a … itself, and be shorter than the
    // text it shortens: the short label when there is one, else the label.
    const qsizetype cut = face.indexOf(u'…');
    if (cut < 0) {
        QCOMPARE(shown, face);
    } else {
        QVERIFY2(shown.startsWith(face.left(cut)) && shown.endsWith(face.mid(cut + 1)) && shown.contains(u'…')
                     && shown.size() < (shortLabel.isEmpty() ? label : shortLabel).size(),
                 qPrintable(shown));
    }
}

void TestFileChooser::longNamesShownWhole()
{
    // Deep, as a Wine prefix's drive_c is: the folder list indents every level.
    QTemporaryDir dir;
    // drive_c lies several folders below the temporary folder, so the folder list indents it
    // deeply.
    const QString driveC = dir.filePath("home/player/.wine/drive_c");
    for (const char *name : {"Program Files (x86)", "ProgramData", "users"})
        QVERIFY(QDir().mkpath(driveC + u'/' + QLatin1String(name)));
    const QString longFile = QStringLiteral("a save name far too long for the file list.sav");
    QVERIFY(writeAll(driveC + u'/' + longFile, "l"));
    QVERIFY(writeAll(driveC + QStringLiteral("/short.sav"), "s"));

    EditorWindow e;
    e.openOnGame();
    e.click(e.browseButton(ChooserTarget::Portrait));
    FileChooser *form = e.window->findChild<FileChooser *>();
    QVERIFY(form->setFolder(driveC));
    auto *dirs = child<QListWidget>(form, filechooserdesign::folderList);
    auto *files = child<QListWidget>(form, filechooserdesign::fileList);

    // No name runs past the list's edge: a long one is shortened and shown whole on demand.
    for (QListWidget *list : {dirs, files}) {
        // Every item's right edge stays inside the viewport in both lists: long names are cut
        // short, not run past the edge.
        for (int i = 0; i < list->count(); ++i)
            QVERIFY(list->visualItemRect(list->item(i)).right() < list->viewport()->width());
    }
    // A tip shows only where a name was shortened, and then it holds the whole name; names shown
    // whole, such as users and short.sav, get none.
    QCOMPARE(toolTipOf(dirs, "Program Files (x86)"), QStringLiteral("Program Files (x86)"));
    QCOMPARE(toolTipOf(dirs, "users"), QString());
    QCOMPARE(toolTipOf(files, longFile), longFile);
    QCOMPARE(toolTipOf(files, "short.sav"), QString());
    // No folder entry's tip shows anything but its own name.
    for (const QString &name : texts(dirs)) {
        const QString tip = toolTipOf(dirs, name);
        QVERIFY2(tip.isEmpty() || tip == name, qPrintable(tip));
    }

    clickItem(files, longFile);
    auto *path = child<QLineEdit>(form, filechooserdesign::pathBox);
    // The path box's tool tip carries its whole text, which may be wider than the box.
    QCOMPARE(path->toolTip(), path->text());
}

void TestFileChooser::underscoresShow()
{
    // Two names that differ only in an underscore look different.
    QTemporaryDir dir;
    QVERIFY(writeAll(dir.filePath("VARNOW 00.SAV"), "a"));
    QVERIFY(writeAll(dir.filePath("VARNOW_00.SAV"), "b"));
    EditorWindow e;
    e.openOnGame();
    e.click(e.browseButton(ChooserTarget::Portrait));
    FileChooser *form = e.window->findChild<FileChooser *>();
    QVERIFY(form->setFolder(dir.path()));
    auto *files = child<QListWidget>(form, filechooserdesign::fileList);
    // The test waits until the window is exposed, so grab paints the items as the player sees
    // them.
    QVERIFY(QTest::qWaitForWindowExposed(form));
    const QImage shown = files->viewport()->grab().toImage();
    const QRect blank = files->visualItemRect(itemNamed(files, "VARNOW 00.SAV"));
    const QRect underscore = files->visualItemRect(itemNamed(files, "VARNOW_00.SAV"));
    // The two rectangles are the same size, so the image copies compare pixel for pixel; they must
    // differ, meaning the underscore leaves a mark that the blank does not.
    QCOMPARE(blank.size(), underscore.size());
    QVERIFY(shown.copy(blank) != shown.copy(underscore));
}

QTEST_MAIN(TestFileChooser)
#include "tst_filechooser.moc"
