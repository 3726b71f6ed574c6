// The keys and words of the main window and its helper windows, on the real widgets.

#include "editorwindow.h"
#include "fonts.h"
#include "messagebox.h"
#include "qttranslation.h"
#include "savebackupwindow.h"
#include "testfiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>

class TestGuard : public QObject {
    Q_OBJECT
private slots:
    void selectorKeys_data();
    void selectorKeys();
    void escapeClosesHelperWindows_data();
    void escapeClosesHelperWindows();
    void standardButtonsAreChinese();
    void messageBoxShowsTheWholeText_data();
    void messageBoxShowsTheWholeText();
    void gamePathIsMarkedWhenSet_data();
    void gamePathIsMarkedWhenSet();
    void otherFileNamedOnceAndNotWritten();
    void backupWindowRestores_data();
    void backupWindowRestores();
    void backupWindowShowsOwnerAndOrigin_data();
    void backupWindowShowsOwnerAndOrigin();
};

void TestGuard::selectorKeys_data()
{
    QTest::addColumn<selectors::Selector>("selector");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    // Right and Up raise, Left and Down lower, the Page keys move by 10 and stop at the ends.
    QTest::newRow("right raises") << selectors::Life << 100 << int(Qt::Key_Right) << 101;
    QTest::newRow("up raises") << selectors::Life << 100 << int(Qt::Key_Up) << 101;
    QTest::newRow("left lowers") << selectors::Life << 100 << int(Qt::Key_Left) << 99;
    QTest::newRow("down lowers") << selectors::Life << 100 << int(Qt::Key_Down) << 99;
    QTest::newRow("page up") << selectors::Life << 100 << int(Qt::Key_PageUp) << 110;
    QTest::newRow("page down") << selectors::Life << 100 << int(Qt::Key_PageDown) << 90;
    QTest::newRow("page up stops at the maximum") << selectors::Life << 235 << int(Qt::Key_PageUp) << 240;
    QTest::newRow("page down stops at 0") << selectors::ItemSlots << 3 << int(Qt::Key_PageDown) << 0;
    QTest::newRow("appearance right") << selectors::Appearance << 7 << int(Qt::Key_Right) << 8;
}

void TestGuard::selectorKeys()
{
    QFETCH(selectors::Selector, selector);
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);
    EditorWindow e;
    e.openOnGame();
    QScrollBar *bar = e.selector(selector);
    bar->setValue(start);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key(key));
    QCOMPARE(bar->value(), expected);
    QCOMPARE(bar->pageStep(), 1);   // a click beside the handle still moves by one
}

void TestGuard::escapeClosesHelperWindows_data()
{
    namespace design = mainwindowdesign;
    const QString chooserButton = QLatin1String(design::browseButton(ChooserTarget::Save).name);
    QTest::addColumn<QString>("button");   // the main window's button that opens the window
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("openList");   // a drop-down list open when Esc is first pressed
    QTest::newRow("character table") << QString(design::button(ButtonRole::CharacterTable).name) << "Form3" << "";
    QTest::newRow("about") << QString(design::button(ButtonRole::About).name) << "Form4" << "";
    QTest::newRow("chooser") << chooserButton << "Form2" << "";
    // The first Esc closes only the list: the chooser keeps the folder the player went to.
    QTest::newRow("chooser with its drive list open") << chooserButton << "Form2" << "Drive1";
}

void TestGuard::escapeClosesHelperWindows()
{
    QFETCH(QString, button);
    QFETCH(QString, window);
    QFETCH(QString, openList);
    EditorWindow e;
    e.openOnGame();
    for (int round = 0; round < 2; ++round) {   // opened again, it still closes on Esc
        e.click(e.get<QPushButton>(button));
        QPointer<QWidget> opened;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == window && w->isVisible())
                opened = w;
        }
        QVERIFY2(opened, qPrintable(window));
        QApplication::setActiveWindow(opened);   // the offscreen platform activates nothing itself
        if (!openList.isEmpty()) {
            const QPointer<QComboBox> list = opened->findChild<QComboBox *>(openList);
            QVERIFY(list);
            list->showPopup();
            QTRY_VERIFY(QApplication::activePopupWidget());
            // The open list holds the keyboard: the platform sends the key to its window.
            QTest::keyClick(QApplication::activePopupWidget()->windowHandle(), Qt::Key_Escape);
            QTRY_VERIFY(!QApplication::activePopupWidget());
            QVERIFY(opened && opened->isVisible());
            QVERIFY(!list->view()->isVisible());
            QApplication::setActiveWindow(opened);
        }
        QTest::keyClick(opened, Qt::Key_Escape);
        QTRY_VERIFY(opened.isNull());   // closed and gone
    }
    QVERIFY(e.window->isVisible());
}

void TestGuard::standardButtonsAreChinese()
{
    if (!qttranslation::install(*QCoreApplication::instance()))
        QSKIP("qtbase_zh_CN.qm is not installed (Debian: qt6-translations-l10n)");
    QStringList seen;
    const auto readButtons = [&seen] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                for (QAbstractButton *b : box->buttons())
                    seen.append(b->text().remove(u'&'));
                box->reject();
            }
        }
    };
    MessageBoxSink sink;
    QTimer::singleShot(0, readButtons);
    QVERIFY(!sink.ask(Message{QStringLiteral("仍然修改名字吗？"), QStringLiteral("修改名字")}));
    QTimer::singleShot(0, readButtons);
    sink.show(Message{QStringLiteral("存档文件不存在！"), messages::errorTitle});
    seen.sort();
    QStringList expected{QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("确定")};
    expected.sort();
    for (const QString &word : expected)
        QVERIFY2(std::any_of(seen.begin(), seen.end(), [&](const QString &s) { return s.startsWith(word); }),
                 qPrintable(seen.join(u',')));
}

namespace {

// Pixels of text in a picture of a widget: darker than halfway between the window's
// background and the text.
qsizetype inkOf(const QImage &image)
{
    qsizetype ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return ink;
}

} // namespace

void TestGuard::messageBoxShowsTheWholeText_data()
{
    QTest::addColumn<QFont::HintingPreference>("hinting");
    QTest::addColumn<QString>("text");
    const QString path = QStringLiteral("C:\\Games\\Varnow\\media\\data\\charasel_dds.pd2");
    const QList<std::pair<const char *, QString>> texts{
        {"a path alone", path},
        {"a path last of three lines", QStringLiteral("游戏的图片文件无法写入：\n%1\ngjpqy_").arg(path)},
        {"a wrapped sentence, then a path",
         QStringLiteral("编辑器为这个游戏的图片文件保存备份的文件夹记着另一个文件，没有写入任何内容。请检查游戏执行文件的路径：\n%1").arg(path)},
    };
    const QList<std::pair<const char *, QFont::HintingPreference>> hintings{
        {"system's hinting", QFont::PreferDefaultHinting},
        {"no hinting", QFont::PreferNoHinting},
        {"vertical hinting", QFont::PreferVerticalHinting},
        {"full hinting", QFont::PreferFullHinting},
    };
    for (const auto &[hintingName, hinting] : hintings) {
        for (const auto &[textName, text] : texts)
            QTest::addRow("%s, %s", textName, hintingName) << hinting << text;
    }
}

// The editor's message box shows every pixel of its text with the fonts the editor picks:
// the underscore of a path on its last line is drawn below the descent the Song faces
// declare, and must not be cut off by the label. The same text on a label with room to
// spare is the measure.
void TestGuard::messageBoxShowsTheWholeText()
{
    QFETCH(QFont::HintingPreference, hinting);
    QFETCH(QString, text);
    const QFont before = QApplication::font();
    const auto restoreFont = qScopeGuard([&] { QApplication::setFont(before); });
    fonts::install();
    QFont font = QApplication::font();
    font.setHintingPreference(hinting);
    QApplication::setFont(font);

    qsizetype shown = -1;
    qsizetype whole = -2;
    const auto measure = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QLabel *label = nullptr;
        if (box) {
            for (QLabel *candidate : box->findChildren<QLabel *>()) {
                if (candidate->text() == text)
                    label = candidate;
            }
        }
        if (label) {
            shown = inkOf(label->grab().toImage());
            QLabel roomy(text);
            roomy.setFont(label->font());
            roomy.setWordWrap(label->wordWrap());
            roomy.setAlignment(Qt::AlignLeft | Qt::AlignTop);
            roomy.setContentsMargins(label->contentsMargins().left(), 0, label->contentsMargins().right(), 0);
            roomy.resize(label->width(), 2 * label->height() + 40);
            whole = inkOf(roomy.grab().toImage());
        }
        if (box)
            box->accept();
    };
    MessageBoxSink sink;
    QTimer::singleShot(0, measure);
    sink.show(Message{text, messages::errorTitle});
    QVERIFY(whole > 0);
    QCOMPARE(shown, whole);
}

void TestGuard::gamePathIsMarkedWhenSet_data()
{
    QTest::addColumn<QString>("suffix");   // added to the fake game's executable path
    QTest::addColumn<bool>("marked");
    QTest::newRow("the game executable") << "" << false;
    QTest::newRow("another file name") << "x" << true;
}

void TestGuard::gamePathIsMarkedWhenSet()
{
    QFETCH(QString, suffix);
    QFETCH(bool, marked);
    EditorWindow e;
    e.openOnGame();
    QLineEdit *box = e.box(BoxRole::GamePath);
    box->setText(e.game.executablePath() + suffix);
    QCOMPARE(!box->toolTip().isEmpty(), marked);
    QCOMPARE(!box->styleSheet().isEmpty(), marked);
    if (marked) {
        QVERIFY2(box->toolTip().contains(QStringLiteral("media\\data\\model\\")), qPrintable(box->toolTip()));
        // Every operation on the game's files says the same one sentence; nothing is started.
        e.sink.messages.clear();
        e.click(ButtonRole::CostumeBackup);
        e.click(ButtonRole::WeaponFix);
        QCOMPARE(e.sink.messages.size(), 2);
        QCOMPARE(e.sink.messages[0], e.sink.messages[1]);
        QVERIFY(box->toolTip().startsWith(e.sink.messages[0].text));
    }
}

void TestGuard::otherFileNamedOnceAndNotWritten()
{
    EditorWindow e;
    e.openOnGame();
    QByteArray jpeg = readAll(e.game.savePath());
    jpeg.replace(0, 3, QByteArray("\xFF\xD8\xFF", 3));
    const QString picture = e.gameRoot.filePath(QStringLiteral("photo.dat"));
    QVERIFY(writeAll(picture, jpeg));
    e.sink.messages.clear();
    e.box(BoxRole::SavePath)->setText(picture);   // as the chooser or a drop sets it
    QCOMPARE(e.sink.texts(), QStringList{QStringLiteral("这是一张 JPG 图片，不是存档文件。")});
    e.sink.messages.clear();
    e.click(ButtonRole::Commit);
    e.click(ButtonRole::NameWrite);
    e.box(BoxRole::ByteOffset)->setText(QStringLiteral("0"));
    e.click(ButtonRole::ByteEdit);
    QCOMPARE(e.sink.messages.size(), 3);
    for (const Message &m : e.sink.messages)
        QCOMPARE(m.text, QStringLiteral("这是一张 JPG 图片，不是存档文件。"));
    QCOMPARE(readAll(picture), jpeg);
}

void TestGuard::backupWindowRestores_data()
{
    QTest::addColumn<bool>("fromContextMenu");   // else the button
    QTest::newRow("the button") << false;
    QTest::newRow("the save box's context menu") << true;
}

void TestGuard::backupWindowRestores()
{
    QFETCH(bool, fromContextMenu);
    EditorWindow e;
    e.openOnGame();
    const QByteArray original = readAll(e.game.savePath());
    e.selector(selectors::Life)->setValue(3);
    e.click(ButtonRole::Commit);   // the commit keeps the first copy
    QVERIFY(readAll(e.game.savePath()) != original);
    if (fromContextMenu) {
        // The box's own menu, with the entry added after its editing actions.
        QLineEdit *box = e.box(BoxRole::SavePath);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(box, &event);
        QMenu *menu = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *m = qobject_cast<QMenu *>(w); m && m->isVisible())
                menu = m;
        }
        QVERIFY(menu);
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.last()->text(), QStringLiteral("存档备份…"));
        QVERIFY(std::any_of(actions.begin(), actions.end(), [](const QAction *a) { return a->isSeparator(); }));
        actions.last()->trigger();
        menu->close();
    } else {
        // The button sits right of the byte edit button and moves nothing.
        QPushButton *button = e.button(ButtonRole::SaveBackups);
        QVERIFY(!button->geometry().intersects(e.button(ButtonRole::ByteEdit)->geometry()));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    auto *window = e.window->findChild<SaveBackupWindow *>();
    QVERIFY(window && window->isVisible());
    auto *list = window->findChild<QTreeWidget *>(QStringLiteral("BackupList"));
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("自建武将1 不同"));
    QCOMPARE(list->currentItem(), list->topLevelItem(0));   // the newest copy is chosen
    e.sink.answer = true;
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("RestoreBackup")), Qt::LeftButton);
    QCOMPARE(e.sink.questions.size(), 1);
    QCOMPARE(readAll(e.game.savePath()), original);
    QCOMPARE(list->topLevelItemCount(), 2);   // the save as it was is kept too
    QCOMPARE(e.selector(selectors::Life)->value(), int(FakeGame::slotValues(1)[savelayout::Life]));   // read again
}

// The window names the save its copies belong to, marks an earlier version's copy (kept by
// the file name alone) as of unknown origin, and never offers one that cannot be put back.
void TestGuard::backupWindowShowsOwnerAndOrigin_data()
{
    QTest::addColumn<qint64>("length");      // of the earlier version's copy; -1: the whole save
    QTest::addColumn<QString>("compared");   // its row's last column
    QTest::newRow("whole") << qint64(-1) << QStringLiteral("与当前存档相同");
    QTest::newRow("empty") << qint64(0) << QStringLiteral("不能还原：空文件");
    QTest::newRow("cut short") << qint64(100) << QStringLiteral("不能还原：比当前存档短，可能不完整");
}

void TestGuard::backupWindowShowsOwnerAndOrigin()
{
    QFETCH(qint64, length);
    QFETCH(QString, compared);
    EditorWindow e;
    e.openOnGame();
    const QByteArray original = readAll(e.game.savePath());
    e.selector(selectors::Life)->setValue(3);
    e.click(ButtonRole::Commit);   // the commit keeps the first copy
    const QByteArray committed = readAll(e.game.savePath());
    QVERIFY(committed != original);
    // Dated ahead of the run's own copy, so first in the list.
    const QString earlier = e.appDir.filePath("backup/VARNOW00.SAV.20300101-000000");
    QVERIFY(writeAll(earlier, length < 0 ? committed : committed.left(length)));

    e.click(ButtonRole::SaveBackups);
    auto *window = e.window->findChild<SaveBackupWindow *>();
    QVERIFY(window && window->isVisible());
    auto *owner = window->findChild<QLabel *>(QStringLiteral("BackupOwner"));
    QVERIFY(owner);
    QCOMPARE(owner->text(), QStringLiteral("备份所属存档：") + QDir::toNativeSeparators(QFileInfo(e.game.savePath()).canonicalFilePath()));
    auto *list = window->findChild<QTreeWidget *>(QStringLiteral("BackupList"));
    QCOMPARE(list->topLevelItemCount(), 2);
    QTreeWidgetItem *first = list->topLevelItem(0);
    QCOMPARE(first->text(0), QStringLiteral("2030-01-01 00:00:00（来源不明）"));
    QCOMPARE(first->text(2), compared);
    QVERIFY(!list->topLevelItem(1)->text(0).contains(QStringLiteral("来源不明")));
    QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("自建武将1 不同"));
    // The newest copy that can be put back is the one chosen; a copy that cannot is not offered.
    const bool usable = length < 0;
    QCOMPARE(first->flags().testFlag(Qt::ItemIsEnabled), usable);
    QCOMPARE(list->currentItem(), list->topLevelItem(usable ? 0 : 1));

    e.sink.answer = true;
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("RestoreBackup")), Qt::LeftButton);
    QCOMPARE(readAll(e.game.savePath()), usable ? committed : original);
    QCOMPARE(readAll(earlier), length < 0 ? committed : committed.left(length));
}

QTEST_MAIN(TestGuard)
#include "tst_guard.moc"
