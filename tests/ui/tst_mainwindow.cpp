#include "testbytes.h"
#include "testfiles.h"
#include "editorwindow.h"
#include "tabcycle.h"
#include "charactertable.h"
#include "charactertabledesign.h"
#include "nameboxmarks.h"
#include "savepathwatch.h"
#include "writenote.h"
#include "roster.h"
#include "selectors.h"
#include "settings.h"
#include "twips.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace savelayout;

namespace {

// The main window, with the preview pictures and selectors read back as lists.
struct Editor : EditorWindow {
    QList<int> visibleImages() const
    {
        QList<int> shown;
        for (int i = 0; i < 44; ++i) {
            if (get<QLabel>(QStringLiteral("Image1(%1)").arg(i))->isVisible())
                shown.append(i);
        }
        return shown;
    }
    QList<int> selectorPositions() const
    {
        QList<int> positions;
        for (int s = 1; s <= 10; ++s)
            positions.append(selector(selectors::Selector(s))->value());
        return positions;
    }
};

// Empties the four name boxes as a player would, last first (emptying a box closes the next).
void clearNameBoxes(const EditorWindow &e)
{
    for (int position = 4; position >= 1; --position)
        e.nameBox(position)->clear();
}

QList<int> positionsOf(const SlotValues &values)
{
    QList<int> positions(10);
    for (int e = 0; e < EntryCount; ++e)
        positions[selectors::selectorOf(Entry(e)) - 1] = values[std::size_t(e)];
    return positions;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void windowProperties();

    void startUp_data();
    void startUp();
    void startUpWithoutSave();

    void exitWritesSettings_data();
    void exitWritesSettings();
    void exitReportsUnwritableSettings();
    void closeBoxWritesNothing();

    void editLoadCommitReload();
    void typingMissingPathWarnsOnceDone();
    void nonTypedPathChangesWarnAtOnce();
    void hugeSettingsLineStartsOnce();
    void valueBeyondRangeIsMarkedAndKept();
    void shortFileLeavesValues();
    void choosingTheShownSlotAgainReadsIt_data();
    void choosingTheShownSlotAgainReadsIt();
    void appearanceSelectorFollowsPreviewAndStem();
    void byteEditThroughWindow_data();
    void byteEditThroughWindow();
    void byteEditThatLengthensAsksFirst_data();
    void byteEditThatLengthensAsksFirst();
    void windowsOpenOverTheMainWindow_data();
    void windowsOpenOverTheMainWindow();
    void nameTypedIntoBoxesIsWritten();
    void characterTableWindowIsSingle();
    void nameBoxesShowTheirCodes();
    void recordAddedRefreshesNameBoxes();
    void markedCharacterSaysWhy_data();
    void markedCharacterSaysWhy();
    void nameWithoutCodeAsksFirst();
    void nameBoxDropsHalfCharacter();
    void focusStartsOnCommitAndShows();
    void writeNoteFadesWithoutFocus();
};

void TestMainWindow::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twipsRect");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Option3") << "Option3" << QRect(360, 960, 1215, 255) << "自建武将3";
    QTest::newRow("Text12") << "Text12" << QRect(2640, 480, 735, 270) << "";
    QTest::newRow("Command20") << "Command20" << QRect(1920, 1200, 1455, 375) << "确定修改";
    QTest::newRow("label2") << "label2" << QRect(240, 1680, 1335, 255) << "武将外型：";
    QTest::newRow("HScroll1") << "HScroll1" << QRect(240, 2040, 4335, 255) << "";
    QTest::newRow("Image1(0)") << "Image1(0)" << QRect(120, 2400, 4320, 6180) << "";
    QTest::newRow("Image1(43)") << "Image1(43)" << QRect(240, 2400, 4320, 6180) << "";
    QTest::newRow("Label5") << "Label5" << QRect(4680, 120, 1335, 255) << "使用武器：";
    QTest::newRow("HScroll10") << "HScroll10" << QRect(4680, 3240, 1815, 255) << "";
    QTest::newRow("Label25") << "Label25" << QRect(8760, 720, 1935, 375) << "保持当前服装不变";
    QTest::newRow("Text5") << "Text5" << QRect(9840, 2400, 375, 330) << "";
    QTest::newRow("Command4") << "Command4" << QRect(8760, 2760, 1575, 375) << "支持汉字列表";
    QTest::newRow("Label32(1)") << "Label32(1)" << QRect(5280, 6480, 855, 375) << "新女：";
    QTest::newRow("Command18") << "Command18" << QRect(8760, 6840, 1815, 375) << "确认修改头像";
    QTest::newRow("Text7") << "Text7" << QRect(6240, 7800, 3735, 270) << "";
    QTest::newRow("Command2") << "Command2" << QRect(10080, 8160, 495, 255) << "…";
    QTest::newRow("Command5") << "Command5" << QRect(4800, 8640, 2415, 375) << "备份服装文件(&B)";
    QTest::newRow("Command3") << "Command3" << QRect(9120, 8640, 1575, 375) << "退出(&T)";
}

void TestMainWindow::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, twipsRect);
    QFETCH(QString, caption);
    Editor e;
    e.open();
    const QWidget *widget = e.get<QWidget>(name);
    QCOMPARE(widget->geometry(),
             twips::rect(twipsRect.x(), twipsRect.y(), twipsRect.width(), twipsRect.height()));
    if (const auto *label = qobject_cast<const QLabel *>(widget); label && !name.startsWith("Image"))
        QCOMPARE(label->text(), caption);
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        QCOMPARE(button->text(), caption);
}

void TestMainWindow::windowProperties()
{
    Editor e;
    e.open();
    QCOMPARE(e.window->windowTitle(), QStringLiteral("Varnow自建武将修改器4.2DOZ版"));
    QCOMPARE(e.window->size(), QSize(718, 607));
    // No hidden box carries data: every box of the window is shown.
    for (const QLineEdit *box : e.window->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
        QVERIFY2(box->isVisible(), qPrintable(box->objectName()));
    QVERIFY(e.nameBox(1)->isEnabled());
    QVERIFY(!e.nameBox(2)->isEnabled() && !e.nameBox(3)->isEnabled() && !e.nameBox(4)->isEnabled());
    QCOMPARE(e.box(BoxRole::ByteOffset)->maxLength(), 5);
    QCOMPARE(e.box(BoxRole::ByteValue)->maxLength(), 2);
    QCOMPARE(e.label(mainwindowdesign::reminderLabel.name)->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(e.valueLabel(selectors::Appearance)->font().family(), QStringLiteral("楷体_GB2312"));
    QVERIFY(e.valueLabel(selectors::Appearance)->font().bold());
    QCOMPARE(e.nameBox(2)->font().pointSize(), 12);

    const QList<int> maxima{43, 46, 46, 43, 240, 240, 150, 210, 6, 1, 6};
    for (int s = 1; s <= selectors::count; ++s)
        QCOMPARE(e.selector(selectors::Selector(s))->maximum(), maxima[s - 1]);

    // Tab goes round every control that takes the focus, in the design's order.
    const QStringList order = designNames(mainwindowdesign::tabOrder);
    QCOMPARE(tabCycle(e.get<QWidget>(order.first())), order);
}

void TestMainWindow::startUp_data()
{
    QTest::addColumn<QString>("line");        // "<save>" and "<exe>" stand for the fake game's paths
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("text7");
    QTest::addColumn<int>("messages");
    QTest::addColumn<bool>("slotLoaded");
    QTest::addColumn<QString>("message");     // what each message says
    const QString missing = QStringLiteral("存档文件不存在！");
    QTest::newRow("save and game") << "<save>〓<exe>" << "<save>" << "<exe>" << 0 << true << missing;
    // No Wine prefix is known here: the save's drive is nowhere. On Windows the drive is the
    // system's own, and the save is missing there.
#ifdef Q_OS_WIN
    const QString noDrive = missing;
#else
    const QString noDrive = QStringLiteral("找不到 Wine 的 D: 盘（没有找到含有这个盘的 Wine 前缀），所以找不到存档文件。");
#endif
    QTest::newRow("windows paths") << "D:\\a\\save.dat〓D:\\b\\game.exe" << "D:\\a\\save.dat" << "D:\\b\\game.exe" << 1
                                   << false << noDrive;
    QTest::newRow("comma, space, quote") << " a,\"b〓c" << " a,\"b" << "c" << 1 << false << missing;
    QTest::newRow("save path empty") << "〓D:\\b\\game.exe" << "" << "D:\\b\\game.exe" << 0 << false << missing;
    QTest::newRow("last separator decides") << "one〓two〓three" << "one〓two" << "three" << 1 << false << missing;
    QTest::newRow("no separator") << "<save>" << "" << "" << 0 << false << missing;
    QTest::newRow("empty file") << "" << "" << "" << 0 << false << missing;
}

void TestMainWindow::startUp()
{
    QFETCH(QString, line);
    QFETCH(QString, text1);
    QFETCH(QString, text7);
    QFETCH(int, messages);
    QFETCH(bool, slotLoaded);
    QFETCH(QString, message);
    Editor e;
    const auto fill = [&e](QString s) {
        return s.replace("<save>", e.game.savePath()).replace("<exe>", e.game.executablePath());
    };
    QVERIFY(e.appDir.writeLuDat(fill(line)));
    e.open();

    QCOMPARE(e.box(BoxRole::SavePath)->text(), fill(text1));
    QCOMPARE(e.box(BoxRole::GamePath)->text(), fill(text7));
    QCOMPARE(e.sink.messages.size(), messages);
    for (const Message &m : e.sink.messages)
        QCOMPARE(m, (Message{message, QStringLiteral("错误")}));
    QVERIFY(e.slotButton(1)->isChecked());

    const SlotValues expected = slotLoaded ? FakeGame::slotValues(1) : SlotValues{};
    QCOMPARE(e.window->session().slotValues(), expected);
    QCOMPARE(e.selectorPositions(), positionsOf(expected));
    QCOMPARE(e.visibleImages(), QList<int>{expected[Appearance]});
    QCOMPARE(e.valueLabel(selectors::Appearance)->text(), selectors::text(selectors::Appearance, expected[Appearance]));
    QCOMPARE(e.valueLabel(selectors::Life)->text(), QString::number(expected[Life]));
    QCOMPARE(e.valueLabel(selectors::Gender)->text(), selectors::text(selectors::Gender, expected[Gender]));
    QCOMPARE(e.valueLabel(selectors::Costume)->text(), QStringLiteral("保持当前服装不变"));
    QCOMPARE(e.window->session().modelStem(), OfficerRoster().at(expected[Appearance]).modelStem);
}

void TestMainWindow::startUpWithoutSave()
{
    // No lu.dat, or one that cannot be read: both boxes empty, no message, position 0 shown.
    for (const bool folder : {false, true}) {
        Editor e;
        if (folder)
            QVERIFY(QDir(e.appDir.path()).mkdir("lu.dat"));
        e.open();
        QVERIFY(e.box(BoxRole::SavePath)->text().isEmpty() && e.box(BoxRole::GamePath)->text().isEmpty());
        QVERIFY(e.sink.messages.isEmpty());
        QCOMPARE(e.valueLabel(selectors::Weapon)->text(), OfficerRoster().at(0).displayName);
        QCOMPARE(e.valueLabel(selectors::ItemSlots)->text(), QStringLiteral("0"));
        QCOMPARE(e.visibleImages(), QList<int>{0});
    }
}

void TestMainWindow::exitWritesSettings_data()
{
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("game");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("both empty") << "" << "" << QByteArray("\xA1\xFE\r\n");
    QTest::newRow("paths") << "C:\\s.dat" << "游" << QByteArray("C:\\s.dat\xA1\xFE\xD3\xCE\r\n");
}

void TestMainWindow::exitWritesSettings()
{
    QFETCH(QString, save);
    QFETCH(QString, game);
    QFETCH(QByteArray, bytes);
    Editor e;
    e.open();
    e.box(BoxRole::GamePath)->setText(game);
    e.box(BoxRole::SavePath)->setText(save);
    e.sink.messages.clear();
    QSignalSpy ended(e.window.get(), &MainWindow::endRequested);
    e.click(ButtonRole::Exit);
    QCOMPARE(readAll(e.appDir.filePath("lu.dat")), bytes);
    QCOMPARE(ended.size(), 1);
    QVERIFY(e.sink.messages.isEmpty());
}

void TestMainWindow::exitReportsUnwritableSettings()
{
    Editor e;
    QVERIFY(QDir(e.appDir.path()).mkdir("lu.dat"));
    e.open();
    QSignalSpy ended(e.window.get(), &MainWindow::endRequested);
    e.click(ButtonRole::Exit);
    QCOMPARE(e.sink.messages.size(), 1);
    QCOMPARE(e.sink.messages.first().title, QStringLiteral("错误"));
    QCOMPARE(ended.size(), 1);   // the program still ends

    // A path the code page cannot hold: reported, and the old lu.dat stays.
    Editor k;
    k.openOnGame();
    const QByteArray before = readAll(k.appDir.filePath("lu.dat"));
    k.box(BoxRole::GamePath)->setText(QStringLiteral("/게임/VarnowCustomOfficer.exe"));
    k.click(ButtonRole::Exit);
    QCOMPARE(k.sink.messages.size(), 1);
    QCOMPARE(readAll(k.appDir.filePath("lu.dat")), before);
}

void TestMainWindow::closeBoxWritesNothing()
{
    Editor e;
    e.openOnGame();
    const QByteArray before = readAll(e.appDir.filePath("lu.dat"));
    e.box(BoxRole::SavePath)->setText(QString());
    e.window->close();
    QCOMPARE(readAll(e.appDir.filePath("lu.dat")), before);

    Editor fresh;
    fresh.open();
    fresh.window->close();
    QVERIFY(!QFile::exists(fresh.appDir.filePath("lu.dat")));
}

void TestMainWindow::editLoadCommitReload()
{
    Editor e;
    e.openOnGame();
    const QByteArray before = readAll(e.game.savePath());

    e.chooseSlot(3);
    QVERIFY(e.slotButton(3)->isChecked());
    QCOMPARE(e.selectorPositions(), positionsOf(FakeGame::slotValues(3)));
    e.selector(selectors::Life)->setValue(222);                       // life
    e.selector(selectors::Weapon)->setValue(45);                        // weapon
    // A click on the right arrow moves the appearance one step.
    QTest::mouseClick(e.selector(selectors::Appearance), Qt::LeftButton, {}, QPoint(e.selector(selectors::Appearance)->width() - 4, e.selector(selectors::Appearance)->height() / 2));
    QCOMPARE(e.valueLabel(selectors::Life)->text(), QStringLiteral("222"));
    e.click(ButtonRole::Commit);
    QVERIFY(e.sink.messages.isEmpty());

    const QByteArray after = readAll(e.game.savePath());
    QCOMPARE(quint8(after[offsetOf(3, valueFields[Life])]), quint8(222));
    QCOMPARE(quint8(after[offsetOf(3, weaponStatCopy)]), quint8(45));
    // The other slots are untouched.
    for (int slot : {1, 2, 4}) {
        for (const Field f : valueFields)
            QCOMPARE(after[offsetOf(slot, f)], before[offsetOf(slot, f)]);
    }

    e.chooseSlot(1);
    e.chooseSlot(3);
    SlotValues expected = FakeGame::slotValues(3);
    expected[Life] = 222;
    expected[Weapon] = 45;
    expected[Appearance] += 1;
    QCOMPARE(e.window->session().slotValues(), expected);
    QCOMPARE(e.selectorPositions(), positionsOf(expected));

    // The first write of the run kept the save as it was.
    const QList<savebackuplist::KeptCopy> copies = e.window->session().keptCopies();
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readAll(copies.first().path), before);
}

void TestMainWindow::typingMissingPathWarnsOnceDone()
{
    Editor e;
    e.openOnGame();
    e.box(BoxRole::SavePath)->clear();
    e.sink.messages.clear();
    const QString missing = e.gameRoot.filePath("no.sav");
    // Typed key by key: every character arrives, and no box interrupts the typing; the box's
    // frame and tool tip say that the path names no save, as the game path box does.
    QTest::keyClicks(e.box(BoxRole::SavePath), missing);
    QCOMPARE(e.box(BoxRole::SavePath)->text(), missing);
    QVERIFY(e.sink.messages.isEmpty());
    QCOMPARE(e.box(BoxRole::SavePath)->toolTip(), QStringLiteral("存档文件不存在！"));
    QVERIFY(!e.box(BoxRole::SavePath)->styleSheet().isEmpty());
    QVERIFY(!QFile::exists(missing));
    QCOMPARE(e.window->session().slotValues(), FakeGame::slotValues(1));   // nothing else changed

    // Enter checks at once, once.
    QTest::keyClicks(e.box(BoxRole::SavePath), "x");
    QTest::keyClick(e.box(BoxRole::SavePath), Qt::Key_Return);
    QCOMPARE(e.sink.texts(), QStringList{"存档文件不存在！"});
    QTest::keyClick(e.box(BoxRole::SavePath), Qt::Key_Return);
    QCOMPARE(e.sink.messages.size(), 1);

    // So does leaving the box.
    e.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(e.window.get()));
    e.box(BoxRole::SavePath)->setFocus();
    e.sink.messages.clear();
    QTest::keyClicks(e.box(BoxRole::SavePath), "y");
    e.button(ButtonRole::Commit)->setFocus(Qt::TabFocusReason);
    QCOMPARE(e.sink.messages.size(), 1);

    // Typing the last character of a real path loads the chosen slot, and no message follows.
    e.sink.messages.clear();
    e.chooseSlot(2);
    QTest::keyClick(e.box(BoxRole::SavePath), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e.box(BoxRole::SavePath), e.game.savePath().chopped(1));
    QTest::keyClicks(e.box(BoxRole::SavePath), e.game.savePath().right(1));
    QCOMPARE(e.window->session().slotValues(), FakeGame::slotValues(2));
    QVERIFY(e.box(BoxRole::SavePath)->toolTip().isEmpty());
    QVERIFY(e.box(BoxRole::SavePath)->styleSheet().isEmpty());
    e.button(ButtonRole::Commit)->setFocus(Qt::TabFocusReason);
    QVERIFY(e.sink.messages.isEmpty());
}

void TestMainWindow::nonTypedPathChangesWarnAtOnce()
{
    Editor e;
    e.openOnGame();
    const QString missing = e.gameRoot.filePath("gone.sav");
    e.sink.messages.clear();
    // A pasted path (a keyboard shortcut adds it all at once) is checked at once.
    QApplication::clipboard()->setText(missing);
    e.box(BoxRole::SavePath)->clear();
    e.sink.messages.clear();
    e.box(BoxRole::SavePath)->setFocus();
    QTest::keyClick(e.box(BoxRole::SavePath), Qt::Key_V, Qt::ControlModifier);
    if (e.box(BoxRole::SavePath)->text() != missing)
        QSKIP("no clipboard on this platform");
    QCOMPARE(e.sink.texts(), QStringList{"存档文件不存在！"});

    // So is a path the program sets (the file chooser, a drop).
    e.sink.messages.clear();
    e.box(BoxRole::SavePath)->setText(missing + "2");
    QCOMPARE(e.sink.messages.size(), 1);
    QCOMPARE(e.box(BoxRole::SavePath)->toolTip(), QStringLiteral("存档文件不存在！"));
}

void TestMainWindow::hugeSettingsLineStartsOnce()
{
    // 100 000 separators: the bounded read keeps the first 32 768 of them, and one split
    // decides: one save-path reaction, one message.
    Editor e;
    QByteArray separators;
    for (int i = 0; i < 100000; ++i)
        separators += "\xA1\xFE";
    QVERIFY(e.appDir.writeLuDatBytes(separators + "\r\n"));
    e.open();
    QCOMPARE(e.sink.messages.size(), 1);
    QCOMPARE(e.box(BoxRole::SavePath)->text(), QString(settings::lineLimit / 2 - 1, QChar(0x3013)));
    QCOMPARE(e.box(BoxRole::GamePath)->text(), QString());

    // A sparse 1 GiB lu.dat without a line end: start-up reads no more than the bound.
    Editor big;
    QVERIFY(big.appDir.writeLuDatBytes(big.game.savePath().toLocal8Bit() + "\xA1\xFE"));
    QVERIFY(QFile::resize(big.appDir.filePath("lu.dat"), qint64(1) << 30));
    big.open();
    QCOMPARE(big.box(BoxRole::SavePath)->text(), big.game.savePath());
    QCOMPARE(big.window->session().slotValues(), FakeGame::slotValues(1));
}

void TestMainWindow::valueBeyondRangeIsMarkedAndKept()
{
    Editor e;
    e.openOnGame();
    e.chooseSlot(2);   // the selectors show slot 2 first
    QByteArray save = FakeGame::defaultSaveBytes();
    save[offsetOf(1, valueFields[Appearance])] = char(48);
    save[offsetOf(1, valueFields[Life])] = char(250);
    QVERIFY(writeAll(e.game.savePath(), save));
    const QList<int> slot2 = e.selectorPositions();
    e.sink.messages.clear();
    e.chooseSlot(1);

    SlotValues expected = FakeGame::slotValues(1);
    expected[Appearance] = 48;
    expected[Life] = 250;
    QCOMPARE(e.window->session().slotValues(), expected);
    // Every other selector shows slot 1's own value; the two stay and their labels say why.
    QList<int> positions = positionsOf(expected);
    positions[0] = slot2[0];
    positions[4] = slot2[4];
    QCOMPARE(e.selectorPositions(), positions);
    // A short mark fits the label; the full text is its tool tip. No other officer's
    // picture stands for appearance 48.
    QCOMPARE(e.valueLabel(selectors::Appearance)->text(), QStringLiteral("48！"));
    QCOMPARE(e.valueLabel(selectors::Life)->text(), QStringLiteral("250！"));
    QCOMPARE(e.valueLabel(selectors::Life)->toolTip(), QStringLiteral("250（超出范围）"));
    QVERIFY(e.valueLabel(selectors::Life)->sizeHint().width() <= e.valueLabel(selectors::Life)->width());
    QCOMPARE(e.visibleImages(), QList<int>{});
    QCOMPARE(e.valueLabel(selectors::Peerless)->text(), QString::number(expected[Peerless]));
    QCOMPARE(e.sink.messages.size(), 1);
    QVERIFY2(e.sink.messages.first().text.contains("自建武将1") && e.sink.messages.first().text.contains("48")
                 && e.sink.messages.first().text.contains("250"),
             qPrintable(e.sink.messages.first().text));

    // An unchanged commit writes the loaded bytes back.
    e.click(ButtonRole::Commit);
    QCOMPARE(e.sink.messages.size(), 1);
    const QByteArray after = readAll(e.game.savePath());
    for (const Field f : valueFields)
        QCOMPARE(after[offsetOf(1, f)], save[offsetOf(1, f)]);

    // Loading a slot whose values fit clears the marks.
    e.chooseSlot(2);
    QCOMPARE(e.valueLabel(selectors::Life)->text(), QString::number(FakeGame::slotValues(2)[Life]));
    QCOMPARE(e.valueLabel(selectors::Life)->toolTip(), QString());
    QCOMPARE(e.valueLabel(selectors::Appearance)->text(), selectors::text(selectors::Appearance, FakeGame::slotValues(2)[Appearance]));
    QCOMPARE(e.visibleImages(), QList<int>{FakeGame::slotValues(2)[Appearance]});
}

void TestMainWindow::shortFileLeavesValues()
{
    Editor e;
    e.openOnGame();
    QVERIFY(writeAll(e.game.savePath(), FakeGame::defaultSaveBytes().left(1909)));
    e.chooseSlot(3);
    QCOMPARE(e.window->session().slotValues(), FakeGame::slotValues(3));
    e.chooseSlot(4);   // slot 4 needs 1910 bytes
    // One message names the slot and the length; nothing of slot 3 stays on screen.
    QCOMPARE(e.sink.messages.size(), 1);
    QVERIFY2(e.sink.messages.first().text.startsWith(QStringLiteral("存档文件只有 1909 字节，不够放自建武将4")),
             qPrintable(e.sink.messages.first().text));
    for (const selectors::Selector s : {selectors::Appearance, selectors::Weapon, selectors::Life, selectors::Gender})
        QCOMPARE(e.valueLabel(s)->text(), QString());
    QCOMPARE(e.visibleImages(), QList<int>{});
    // The selectors of the slot values stand at their start, disabled; the costume is no
    // part of the slot and stays as it was.
    for (int s = 1; s <= EntryCount; ++s) {
        QCOMPARE(e.selector(selectors::Selector(s))->value(), 0);
        QVERIFY(!e.selector(selectors::Selector(s))->isEnabled());
    }
    QVERIFY(e.selector(selectors::Costume)->isEnabled());

    // The commit and the name write for slot 4 refuse: the file stays as it was.
    e.sink.messages.clear();
    e.click(ButtonRole::Commit);
    e.click(ButtonRole::NameWrite);
    QCOMPARE(e.sink.messages.size(), 2);
    QCOMPARE(readAll(e.game.savePath()), FakeGame::defaultSaveBytes().left(1909));

    // A slot the file holds brings the selectors back.
    e.chooseSlot(3);
    for (int s = 1; s <= EntryCount; ++s)
        QVERIFY(e.selector(selectors::Selector(s))->isEnabled());
    QCOMPARE(e.selector(selectors::Life)->value(), FakeGame::slotValues(3)[Life]);
    QCOMPARE(e.visibleImages(), QList<int>{FakeGame::slotValues(3)[Appearance]});
}

void TestMainWindow::choosingTheShownSlotAgainReadsIt_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click on the chosen slot") << "click";
    QTest::newRow("space on the chosen slot") << "space";
    QTest::newRow("Enter in the save box") << "enter";
    QTest::newRow("arrow key to the slot") << "arrow";
}

void TestMainWindow::choosingTheShownSlotAgainReadsIt()
{
    // The save was too short for slot 4 when it was chosen; the game has finished writing it
    // since. Following the refusal's advice reads the slot, and the commit then writes it.
    QFETCH(QString, how);
    Editor e;
    e.openOnGame();
    QVERIFY(writeAll(e.game.savePath(), FakeGame::defaultSaveBytes().left(1909)));
    e.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(e.window.get()));
    e.chooseSlot(how == "arrow" ? 3 : 4);
    QVERIFY(writeAll(e.game.savePath(), FakeGame::defaultSaveBytes()));
    if (how != "arrow") {
        QVERIFY(!e.selector(selectors::Life)->isEnabled());
        e.sink.messages.clear();
        e.click(ButtonRole::Commit);
        QVERIFY2(e.sink.texts().join('\n').contains(QStringLiteral("请重新选择自建武将4")), qPrintable(e.sink.texts().join('\n')));
    }
    e.sink.messages.clear();

    if (how == "click") {
        e.chooseSlot(4);
    } else if (how == "space") {
        e.slotButton(4)->setFocus();
        QTest::keyClick(e.slotButton(4), Qt::Key_Space);
    } else if (how == "enter") {
        e.box(BoxRole::SavePath)->setFocus();
        QTest::keyClick(e.box(BoxRole::SavePath), Qt::Key_Return);
    } else {
        e.slotButton(3)->setFocus();
        QTest::keyClick(e.slotButton(3), Qt::Key_Down);
        QVERIFY(e.slotButton(4)->isChecked());
    }
    QVERIFY2(e.sink.messages.isEmpty(), qPrintable(e.sink.texts().join('\n')));
    QCOMPARE(e.window->session().slotValues(), FakeGame::slotValues(4));
    QVERIFY(e.selector(selectors::Life)->isEnabled());
    QCOMPARE(e.selector(selectors::Life)->value(), FakeGame::slotValues(4)[Life]);

    e.selector(selectors::Life)->setValue(FakeGame::slotValues(4)[Life] - 1);
    e.click(ButtonRole::Commit);
    QVERIFY2(e.sink.messages.isEmpty(), qPrintable(e.sink.texts().join('\n')));
    QVERIFY(e.get<WriteNote>("WriteNote")->text().contains(QStringLiteral("自建武将4")));
    QCOMPARE(quint8(readAll(e.game.savePath())[offsetOf(4, valueFields[Life])]), quint8(FakeGame::slotValues(4)[Life] - 1));
}

void TestMainWindow::appearanceSelectorFollowsPreviewAndStem()
{
    Editor e;
    e.open();
    for (int v = 0; v <= 43; ++v) {
        e.selector(selectors::Appearance)->setValue(v);
        QCOMPARE(e.visibleImages(), QList<int>{v});
        QCOMPARE(e.valueLabel(selectors::Appearance)->text(), selectors::text(selectors::Appearance, v));
        if (v < rosterSize)
            QCOMPARE(e.window->session().modelStem(), OfficerRoster().at(v).modelStem);
    }
    // The custom bodies keep the stem of the last stock appearance.
    QCOMPARE(e.window->session().modelStem(), OfficerRoster().at(41).modelStem);
    e.selector(selectors::Appearance)->setValue(5);
    QCOMPARE(e.window->session().modelStem(), OfficerRoster().at(5).modelStem);
    QCOMPARE(e.get<QLabel>("Image1(5)")->pixmap().size(), QSize(288, 412));
}

void TestMainWindow::byteEditThroughWindow_data()
{
    QTest::addColumn<QString>("offset");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("selector");   // the selector that shows the byte; 0: none of slot 1
    QTest::addColumn<QString>("label");  // its label after the edit
    QTest::newRow("slot 1's appearance") << "6a4" << "2B" << int(selectors::Appearance) << "新女";
    QTest::newRow("slot 1's life") << "4A9" << "11" << int(selectors::Life) << "17";
    QTest::newRow("slot 1's life beyond range") << "4A9" << "F5" << int(selectors::Life) << "245！";
    QTest::newRow("slot 2's life") << "4C1" << "11" << 0 << "";
}

// A byte edit into the slot shown moves its selector as a load would, and the next commit
// keeps the byte instead of writing the old value back.
void TestMainWindow::byteEditThroughWindow()
{
    QFETCH(QString, offset);
    QFETCH(QString, value);
    QFETCH(int, selector);
    QFETCH(QString, label);
    Editor e;
    e.openOnGame();
    const QList<int> before = e.selectorPositions();
    QByteArray expected = readAll(e.game.savePath());
    QTest::keyClicks(e.box(BoxRole::ByteOffset), offset);
    QTest::keyClicks(e.box(BoxRole::ByteValue), value);
    e.click(ButtonRole::ByteEdit);
    const qint64 at = offset.toLongLong(nullptr, 16);
    expected[at] = char(value.toInt(nullptr, 16));
    QCOMPARE(readAll(e.game.savePath()), expected);

    QList<int> positions = before;
    if (selector && value.toInt(nullptr, 16) <= selectors::maximum(selector))
        positions[selector - 1] = value.toInt(nullptr, 16);
    QCOMPARE(e.selectorPositions(), positions);
    if (selector) {
        const QString labelName = QStringLiteral("Label%1").arg(selector == selectors::Life ? 12 : 1);
        QCOMPARE(e.label(labelName)->text(), label);
    }
    if (selector == selectors::Appearance)
        QCOMPARE(e.visibleImages(), QList<int>{0x2B});
    // A byte beyond the selector's range is named, as after a load.
    QCOMPARE(e.sink.messages.size(), label.endsWith(u'！') ? 1 : 0);

    e.sink.messages.clear();
    e.click(ButtonRole::Commit);
    QVERIFY(e.sink.messages.isEmpty());
    expected[offsetOf(1, clearedByCommit)] = '\0';
    QCOMPARE(differences(expected, readAll(e.game.savePath())), QList<qint64>());

    e.box(BoxRole::SavePath)->setText(QString());
    e.sink.messages.clear();
    e.click(ButtonRole::ByteEdit);
    QCOMPARE(e.sink.texts(), QStringList{"请先填写游戏存档文件的路径！"});
}

void TestMainWindow::byteEditThatLengthensAsksFirst_data()
{
    QTest::addColumn<int>("length");     // of the save
    QTest::addColumn<QString>("offset");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("question");   // empty: none asked
    const QString asked = QStringLiteral("地址 %1 在存档文件的末尾之后：写入会把存档文件由 %2 字节加长到 %3 字节（中间补 0）。\n仍然写入吗？");
    QTest::newRow("far past the end, no") << 1000 << "FFFFF" << false << asked.arg("FFFFF").arg(1000).arg(1048576);
    QTest::newRow("far past the end, yes") << 1000 << "FFFFF" << true << asked.arg("FFFFF").arg(1000).arg(1048576);
    QTest::newRow("the byte after the last, no") << 1000 << "3e8" << false << asked.arg("3E8").arg(1000).arg(1001);
    QTest::newRow("the last byte") << 1000 << "3E7" << false << "";
    QTest::newRow("inside a whole save") << int(FakeGame::saveLength) << "6A4" << false << "";
}

// A byte edit that would lengthen the save asks first, naming both lengths; "no" (the
// default) writes nothing and keeps no copy.
void TestMainWindow::byteEditThatLengthensAsksFirst()
{
    QFETCH(int, length);
    QFETCH(QString, offset);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    Editor e;
    QVERIFY(writeAll(e.game.savePath(), FakeGame::defaultSaveBytes().left(length)));
    e.openOnGame();
    e.sink.messages.clear();
    const QByteArray before = readAll(e.game.savePath());
    QTest::keyClicks(e.box(BoxRole::ByteOffset), offset);
    QTest::keyClicks(e.box(BoxRole::ByteValue), "2B");
    e.sink.answer = answer;
    e.click(ButtonRole::ByteEdit);

    if (question.isEmpty()) {
        QVERIFY(e.sink.questions.isEmpty());
    } else {
        QCOMPARE(e.sink.questions.size(), 1);
        QCOMPARE(e.sink.questions.first().text, question);
    }
    const qint64 at = offset.toLongLong(nullptr, 16);
    QByteArray expected = before;
    if (question.isEmpty() || answer) {
        if (expected.size() <= at)
            expected.resize(at + 1, '\0');
        expected[at] = '\x2B';
    }
    QCOMPARE(readAll(e.game.savePath()), expected);
    // "No" keeps no copy either: nothing was about to be written.
    QCOMPARE(QDir(e.appDir.filePath("backup")).exists(), question.isEmpty() || answer);
}

void TestMainWindow::windowsOpenOverTheMainWindow_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("about") << "about";
    QTest::newRow("character table") << "character table";
    QTest::newRow("file chooser") << "file chooser";
    QTest::newRow("save backups") << "save backups";
}

// Every window the main window opens comes up centred over it, wherever it stands.
void TestMainWindow::windowsOpenOverTheMainWindow()
{
    QFETCH(QString, window);
    Editor e;
    e.openOnGame();
    e.window->move(e.window->pos() + QPoint(-137, 61));
    QWidget *opened = nullptr;
    const auto open = [&](QAbstractButton *button, const char *className) {
        e.click(button);
        for (QWidget *w : e.window->findChildren<QWidget *>()) {
            if (w->isWindow() && w->isVisible() && w->inherits(className))
                opened = w;
        }
    };
    if (window == "about")
        open(e.button(ButtonRole::About), "AboutWindow");
    else if (window == "character table")
        open(e.button(ButtonRole::CharacterTable), "CharacterTable");
    else if (window == "file chooser")
        open(e.browseButton(ChooserTarget::Save), "FileChooser");
    else
        open(e.button(ButtonRole::SaveBackups), "SaveBackupWindow");
    QVERIFY(opened);
    // Placed before it is shown (a window moved once mapped may stay unpainted on X11); the
    // platform's frame may then shift it by a few pixels.
    QVERIFY2((opened->geometry().center() - e.window->geometry().center()).manhattanLength() <= 8,
             qPrintable(QStringLiteral("%1,%2 against %3,%4")
                            .arg(opened->geometry().center().x()).arg(opened->geometry().center().y())
                            .arg(e.window->geometry().center().x()).arg(e.window->geometry().center().y())));
}

void TestMainWindow::nameTypedIntoBoxesIsWritten()
{
    Editor e;
    e.openOnGame();
    const QByteArray before = readAll(e.game.savePath());
    e.chooseSlot(2);   // the boxes show slot 2's name; the one typed replaces it
    clearNameBoxes(e);
    // A Chinese character typed as text (keyClicks takes only Latin-1); known through mingzi.txt only.
    QTest::sendKeyEvent(QTest::Click, e.nameBox(1), Qt::Key_unknown, QStringLiteral("亚"), Qt::NoModifier);
    QCOMPARE(e.nameBox(1)->text(), QStringLiteral("亚"));
    QVERIFY(e.nameBox(2)->isEnabled());
    QTest::keyClicks(e.nameBox(2), "A");
    QTest::keyClicks(e.nameBox(3), "b");
    QTest::keyClicks(e.nameBox(4), "3");
    e.click(ButtonRole::NameWrite);
    QVERIFY(e.sink.messages.isEmpty());

    const qint64 base = offsetOf(2, nameField);
    QByteArray expected = before;
    expected.replace(base, nameLength, QByteArray("\x88\x9F\x82\x60\x82\x82\x82\x52"));
    QCOMPARE(readAll(e.game.savePath()), expected);

    // Emptying box 1 closes box 2 without clearing it: box 1 writes an empty position, the
    // others what they show.
    e.nameBox(1)->clear();
    QVERIFY(!e.nameBox(2)->isEnabled());
    QCOMPARE(e.nameBox(2)->text(), QStringLiteral("A"));
    QVERIFY(e.nameBox(3)->isEnabled());
    e.click(ButtonRole::NameWrite);
    expected.replace(base, 2, QByteArray(2, '\0'));
    QCOMPARE(readAll(e.game.savePath()), expected);

    // Another slot shows its own name: written straight away, it stays as it was.
    e.chooseSlot(4);
    QCOMPARE(e.nameBox(1)->text(), QStringLiteral("V"));
    QCOMPARE(e.nameBox(4)->text(), QStringLiteral("4"));
    e.click(ButtonRole::NameWrite);
    QCOMPARE(readAll(e.game.savePath()), expected);
    QVERIFY(e.sink.messages.isEmpty());
}

void TestMainWindow::characterTableWindowIsSingle()
{
    Editor e;
    e.open();
    e.click(ButtonRole::CharacterTable);
    e.click(ButtonRole::CharacterTable);
    const QList<CharacterTable *> tables = e.window->findChildren<CharacterTable *>();
    QCOMPARE(tables.size(), 1);
    QVERIFY(tables.first()->isVisible());
    QPointer<CharacterTable> table = tables.first();
    e.window->close();   // the close box closes the table window too
    QTRY_VERIFY(!table);
}

void TestMainWindow::nameBoxesShowTheirCodes()
{
    Editor e;
    QByteArray save = FakeGame::defaultSaveBytes();
    save.replace(offsetOf(1, nameField), nameLength, QByteArray("\x88\x9F\x82\x60\x00\x00\x12\x34", 8));
    save.replace(offsetOf(3, nameField), nameLength, QByteArray(nameLength, '\0'));
    QVERIFY(writeAll(e.game.savePath(), save));
    e.openOnGame();
    // Slot 1's name is read into the boxes; a code no character stands for shows as the
    // placeholder of its empty box, which writes it back unchanged.
    const QStringList slot1Texts{QStringLiteral("亚"), "A", "", ""};
    const QStringList slot1Placeholders{QStringLiteral("亚"), "A", "", "[1234]"};
    for (int position = 1; position <= 4; ++position) {
        QCOMPARE(e.nameBox(position)->text(), slot1Texts[position - 1]);
        QCOMPARE(e.nameBox(position)->placeholderText(), slot1Placeholders[position - 1]);
        QVERIFY(e.nameBox(position)->palette().color(QPalette::Base) != NameBoxMarks::markColour);
    }
    QVERIFY(e.nameBox(4)->isEnabled());   // position 3 is empty, but the name goes on
    QCOMPARE(e.nameBox(4)->toolTip(), QStringLiteral("空：将写入编码 1234"));

    // Slot 3 has no name: the boxes are empty and hold no code.
    e.chooseSlot(3);
    for (int position = 1; position <= 4; ++position) {
        QCOMPARE(e.nameBox(position)->text(), QString());
        QCOMPARE(e.nameBox(position)->placeholderText(), QString());
        QCOMPARE(e.nameBox(position)->isEnabled(), position == 1);
    }

    QTest::keyClicks(e.nameBox(1), "?");
    QCOMPARE(e.nameBox(1)->toolTip(), QStringLiteral("没有编码，将写入 0000（空）\n"
                                                     "汉字列表 mingzi.txt 中没有“?”，可以用“支持汉字列表”按钮加入它的编码。"));
    QCOMPARE(e.nameBox(1)->palette().color(QPalette::Base), NameBoxMarks::markColour);
    QTest::keyClicks(e.nameBox(2), "A");
    QCOMPARE(e.nameBox(2)->toolTip(), QStringLiteral("“A”的编码 8260"));
    QVERIFY(e.nameBox(2)->palette().color(QPalette::Base) != NameBoxMarks::markColour);
    // "A" replaced by a character without code: the position still writes A's code, and says so.
    e.nameBox(2)->selectAll();
    QTest::keyClicks(e.nameBox(2), "!");
    QCOMPARE(e.nameBox(2)->toolTip(), QStringLiteral("没有编码，将写入上一个字的编码 8260\n第2～4个字只能用字母、数字和“亚”。"));
    QCOMPARE(e.nameBox(2)->palette().color(QPalette::Base), NameBoxMarks::markColour);

    // Emptied, the box writes an empty position and shows no character.
    e.nameBox(2)->clear();
    QCOMPARE(e.nameBox(2)->placeholderText(), QString());
    QCOMPARE(e.nameBox(2)->toolTip(), QStringLiteral("空：将写入编码 0000"));
    // Back on slot 1, the boxes show its name again, not what was typed for slot 3.
    e.chooseSlot(1);
    for (int position = 1; position <= 4; ++position) {
        QCOMPARE(e.nameBox(position)->text(), slot1Texts[position - 1]);
        QCOMPARE(e.nameBox(position)->placeholderText(), slot1Placeholders[position - 1]);
    }
}

// A record added in the character table gives a typed character its code: the box's mark and
// every placeholder follow, as they do when a box is typed into.
void TestMainWindow::recordAddedRefreshesNameBoxes()
{
    Editor e;
    e.openOnGame();
    e.nameBox(1)->setText(QStringLiteral("阿"));   // not in the delivered table
    QCOMPARE(e.nameBox(1)->palette().color(QPalette::Base), NameBoxMarks::markColour);
    QCOMPARE(e.nameBox(1)->placeholderText(), QStringLiteral("V"));   // slot 1's own code stays

    e.click(ButtonRole::CharacterTable);
    QPointer<CharacterTable> table = e.window->findChild<CharacterTable *>();
    QVERIFY(table);
    child<QLineEdit>(table, charactertabledesign::characterBox)->setText(QStringLiteral("阿"));
    child<QLineEdit>(table, charactertabledesign::codeBox)->setText(QStringLiteral("88A2"));
    QTest::mouseClick(child<QPushButton>(table, charactertabledesign::addButton), Qt::LeftButton);
    QTRY_VERIFY(table.isNull());

    QCOMPARE(e.nameBox(1)->toolTip(), QStringLiteral("“阿”的编码 88A2"));
    QVERIFY(e.nameBox(1)->palette().color(QPalette::Base) != NameBoxMarks::markColour);
    const std::array<QString, 4> placeholders = e.window->session().namePlaceholders();
    QCOMPARE(placeholders[0], QStringLiteral("阿"));
    for (int n = 0; n < 4; ++n)
        QCOMPARE(e.nameBox(n + 1)->placeholderText(), placeholders[std::size_t(n)]);
}

void TestMainWindow::markedCharacterSaysWhy_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("why");   // the tool tip's last line; empty: the box is not marked
    QTest::newRow("box 2, a character of the table")
        << 2 << "岩" << "汉字列表 mingzi.txt 只用于第1个字：第2～4个字只能用字母、数字和“亚”，“岩”在这里没有编码。";
    QTest::newRow("box 3, a character of the table")
        << 3 << "岩" << "汉字列表 mingzi.txt 只用于第1个字：第2～4个字只能用字母、数字和“亚”，“岩”在这里没有编码。";
    QTest::newRow("box 1, a character of the table") << 1 << "岩" << "";
    QTest::newRow("box 1, a character the table lacks")
        << 1 << "阿" << "汉字列表 mingzi.txt 中没有“阿”，可以用“支持汉字列表”按钮加入它的编码。";
}

// Box 1 looks a character up in the character table and boxes 2..4 do not: a box that marks
// a character says which of the two it is in its tool tip.
void TestMainWindow::markedCharacterSaysWhy()
{
    QFETCH(int, position);
    QFETCH(QString, typed);
    QFETCH(QString, why);
    Editor e;
    QVERIFY(writeAll(e.appDir.filePath("mingzi.txt"), QByteArray("\xD1\xC7" "889F" "\xD1\xD2" "8AE2\r\n")));
    e.openOnGame();
    QLineEdit *box = e.nameBox(position);
    QVERIFY(box->isEnabled());
    box->clear();
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, typed, Qt::NoModifier);
    QCOMPARE(box->text(), typed);
    QCOMPARE(box->palette().color(QPalette::Base) == NameBoxMarks::markColour, !why.isEmpty());
    if (why.isEmpty())
        QVERIFY2(!box->toolTip().contains(u'\n'), qPrintable(box->toolTip()));
    else
        QVERIFY2(box->toolTip().endsWith(u'\n' + why), qPrintable(box->toolTip()));
}

void TestMainWindow::nameWithoutCodeAsksFirst()
{
    Editor e;
    e.openOnGame();
    const QByteArray before = readAll(e.game.savePath());
    clearNameBoxes(e);
    QTest::keyClicks(e.nameBox(1), "A");
    QTest::keyClicks(e.nameBox(2), "B");
    e.nameBox(2)->selectAll();
    QTest::keyClicks(e.nameBox(2), "#");   // no code: the write would store B's code again

    e.sink.answer = false;
    e.click(ButtonRole::NameWrite);
    QCOMPARE(e.sink.questions.size(), 1);
    QVERIFY2(e.sink.questions.first().text.contains("8261"), qPrintable(e.sink.questions.first().text));
    QCOMPARE(readAll(e.game.savePath()), before);   // "no" writes nothing

    e.sink.answer = true;
    e.click(ButtonRole::NameWrite);
    QCOMPARE(e.sink.questions.size(), 2);
    QCOMPARE(readAll(e.game.savePath()).mid(offsetOf(1, nameField), 4), QByteArray("\x82\x60\x82\x61"));

    // Boxes whose characters all have codes write without a question.
    e.nameBox(2)->clear();
    QTest::keyClicks(e.nameBox(2), "C");
    e.click(ButtonRole::NameWrite);
    QCOMPARE(e.sink.questions.size(), 2);
    QCOMPARE(readAll(e.game.savePath()).mid(offsetOf(1, nameField), 4), QByteArray("\x82\x60\x82\x62"));
    QVERIFY(e.sink.messages.isEmpty());
}

void TestMainWindow::nameBoxDropsHalfCharacter()
{
    // An emoji typed into a one-character box would be cut in half: the box drops it.
    Editor e;
    e.open();
    QTest::sendKeyEvent(QTest::Click, e.nameBox(1), Qt::Key_unknown, QStringLiteral("😀"), Qt::NoModifier);
    QVERIFY(e.nameBox(1)->text().isEmpty());
    QVERIFY(!e.nameBox(2)->isEnabled());
    QCOMPARE(e.window->session().nameCodes()[0], QString());
}

void TestMainWindow::focusStartsOnCommitAndShows()
{
    Editor e;
    e.open();
    e.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(e.window.get()));
    QCOMPARE(QApplication::focusWidget(), e.button(ButtonRole::Commit));

    // A focused scroll bar looks different from an unfocused one.
    const QImage plain = e.selector(selectors::Life)->grab().toImage();
    e.selector(selectors::Life)->setFocus(Qt::TabFocusReason);
    QVERIFY(e.selector(selectors::Life)->hasFocus());
    QVERIFY(e.selector(selectors::Life)->grab().toImage() != plain);
}

void TestMainWindow::writeNoteFadesWithoutFocus()
{
    Editor e;
    e.openOnGame();
    e.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(e.window.get()));
    const auto *note = e.get<WriteNote>("WriteNote");
    QVERIFY(!note->isVisible());

    e.click(ButtonRole::Commit);
    QVERIFY(e.sink.messages.isEmpty());
    QVERIFY(note->isVisible());
    QVERIFY2(note->text().contains("自建武将1"), qPrintable(note->text()));
    const QList<savebackuplist::KeptCopy> copies = e.window->session().keptCopies();
    QCOMPARE(copies.size(), 1);
    QVERIFY2(note->text().contains(QDir::toNativeSeparators(copies.first().path)), qPrintable(note->text()));   // where the backup is
    QCOMPARE(QApplication::focusWidget(), e.button(ButtonRole::Commit));
    QVERIFY(note->focusPolicy() == Qt::NoFocus && note->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(e.window->rect().contains(note->geometry()));
    QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), WriteNote::holdMs + WriteNote::fadeMs + 2000);

    // Later writes say what was written; the backup was already made.
    QTest::keyClicks(e.nameBox(1), "A");
    e.click(ButtonRole::NameWrite);
    QVERIFY(note->isVisible());
    QVERIFY2(note->text().contains("名字") && !note->text().contains("备份"), qPrintable(note->text()));

    // A failed write shows its message and no note.
    e.box(BoxRole::SavePath)->setText(QString());
    e.sink.messages.clear();
    QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), WriteNote::holdMs + WriteNote::fadeMs + 2000);
    e.click(ButtonRole::Commit);
    QVERIFY(!e.sink.messages.isEmpty());
    QVERIFY(!note->isVisible());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
