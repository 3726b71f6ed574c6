/*
 * Tests the about window that the main window opens. It must open frameless and non-modal, only
 * once, with the main window still usable, and show a cut of its picture offset by (144, 200) with
 * the caption label over it. A click on the picture or on the label must close it. Closing the
 * main window must take down the chooser, the character table and the about window together, and
 * leave lu.dat unchanged. Each test builds its own EditorWindow, so no state carries from one test
 * to the next.
 */
#include "aboutwindow.h"
#include "charactertable.h"
#include "datafiles.h"
#include "editorwindow.h"
#include "filechooser.h"
#include "testfiles.h"
#include "twips.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

// True when each of the red, green and blue channels differs by at most tolerance; alpha is not
// compared. With a tolerance of 0, as both calls use, it is an exact RGB match: (128, 128, 254)
// against (128, 128, 255) fails.
bool near(QColor a, QColor b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestAboutWindow : public QObject {
    Q_OBJECT
private slots:
    void opensModelessAndSingle();
    void showsPictureCutOut();
    void closesOnClick_data();
    void closesOnClick();
    void closeBoxClosesEveryWindow();
};

void TestAboutWindow::opensModelessAndSingle()
{
    EditorWindow e;
    e.openOnGame();
    e.click(ButtonRole::About);
    // Held in a QPointer so the later checks can tell whether the very same window survives the
    // second click; a new window would give another pointer and a count of 2.
    QPointer<AboutWindow> form = e.window->findChild<AboutWindow *>();
    QVERIFY(form && form->isVisible());
    QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(form->windowModality(), Qt::NonModal);
    QCOMPARE(form->size(), QSize(444, 571));

    // The main window stays usable, and a second click keeps the one window.
    e.chooseSlot(2);
    // Choosing slot 2 with the about window open must still load that slot's values, which a modal
    // window would block.
    QVERIFY(e.slotButton(2)->isChecked());
    QCOMPARE(e.window->session().slotValues(), FakeGame::slotValues(2));
    e.click(ButtonRole::About);
    QCOMPARE(e.window->findChildren<AboutWindow *>().size(), 1);
    QCOMPARE(e.window->findChild<AboutWindow *>(), form.data());

    const QString caption = child<QLabel>(form, "Label6")->text();
    QVERIFY(caption.contains(QStringLiteral("Varnow自建武将修改器")));
    QVERIFY(caption.contains(QStringLiteral("4.2DOZ版")));
}

void TestAboutWindow::showsPictureCutOut()
{
    AboutWindow form;
    form.show();
    auto *image = child<QLabel>(&form, "Image1");
    auto *label = child<QLabel>(&form, "Label6");
    // The picture label sits at (-144, -200), so window point (0, 0) shows picture pixel (144,
    // 200). At 690 × 1031 the picture reaches x 546 and y 831, past the 444 × 571 window on every
    // side.
    QCOMPARE(image->geometry(), QRect(-144, -200, 690, 1031));
    QCOMPARE(image->pixmap().size(), QSize(690, 1031));
    QCOMPARE(label->geometry(), twips::rect(360, 7200, 6015, 1035));

    // What the window shows is the picture's part from (144, 200), with the label over it.
    const QImage shown = form.grab().toImage();
    const QImage picture(datafiles::aboutPicture());
    QCOMPARE(picture.size(), QSize(690, 1031));
    // The window's four corners and two inner points; for example, window (443, 570) must match
    // picture (587, 770).
    for (const QPoint at : {QPoint(0, 0), QPoint(443, 0), QPoint(0, 570), QPoint(443, 570), QPoint(222, 150), QPoint(100, 470)})
        QCOMPARE(shown.pixelColor(at), picture.pixelColor(at + QPoint(144, 200)));
    // One pixel in from each of the label's corners, the window shows the label's own colour and
    // not the picture beneath it.
    QVERIFY(near(shown.pixelColor(label->geometry().topLeft() + QPoint(1, 1)), QColor(128, 128, 255), 0));
    QVERIFY(near(shown.pixelColor(label->geometry().bottomRight() - QPoint(1, 1)), QColor(128, 128, 255), 0));
}

void TestAboutWindow::closesOnClick_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("picture") << "Image1";
    QTest::newRow("label") << "Label6";
}

void TestAboutWindow::closesOnClick()
{
    EditorWindow e;
    e.openOnGame();
    e.click(ButtonRole::About);
    QPointer<AboutWindow> form = e.window->findChild<AboutWindow *>();
    QFETCH(QString, target);
    auto *label = form->findChild<QLabel *>(target);
    // A point of the target that the window shows and nothing covers.
    const QPoint at = target == QLatin1String("Image1") ? QPoint(144 + 20, 200 + 20) : label->rect().center();
    QTest::mouseClick(label, Qt::LeftButton, {}, at);
    // QTRY_VERIFY keeps the event loop running until the QPointer turns null, so a window that is
    // destroyed through the event loop is seen too.
    QTRY_VERIFY(form.isNull());
    QVERIFY(e.window->isVisible());

    // It opens again afterwards.
    e.click(ButtonRole::About);
    QVERIFY(e.window->findChild<AboutWindow *>());
}

void TestAboutWindow::closeBoxClosesEveryWindow()
{
    EditorWindow e;
    e.openOnGame();
    // lu.dat is read before the windows open, so the last check can show that closing the main
    // window left it byte for byte as it was.
    const QByteArray settings = readAll(e.appDir.filePath("lu.dat"));
    e.click(e.browseButton(ChooserTarget::Save));
    e.click(ButtonRole::CharacterTable);
    e.click(ButtonRole::About);
    QPointer<FileChooser> chooser = e.window->findChild<FileChooser *>();
    QPointer<CharacterTable> table = e.window->findChild<CharacterTable *>();
    QPointer<AboutWindow> about = e.window->findChild<AboutWindow *>();
    QVERIFY(chooser && table && about);

    e.window->close();
    // All three windows must be gone, not just hidden: a QPointer only turns null once its object
    // is destroyed.
    QTRY_VERIFY(chooser.isNull() && table.isNull() && about.isNull());
    // No window is left, so the program ends; the paths are not saved.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    QCOMPARE(readAll(e.appDir.filePath("lu.dat")), settings);
}

QTEST_MAIN(TestAboutWindow)
#include "tst_aboutwindow.moc"
