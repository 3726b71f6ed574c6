// The officer library window and cards brought into the main window: a card dropped on the
// window, dragged out of the library or double-clicked there fills the shown slot's selectors
// and name boxes, and nothing is written until the commit.

#include "cardlibrarywindow.h"
#include "cardsamples.h"
#include "editorwindow.h"
#include "filechooser.h"
#include "paths.h"
#include "testfiles.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>

namespace {

// The three routes by which a card reaches the main window; cardFillsTheShownSlot makes the same
// checks after each of them.
enum class Way { DroppedFromFileManager, DraggedFromLibrary, DoubleClickedInLibrary };

// Sends what a drag and drop sends to the window at the point: true when the drop was taken.
bool dropOn(QWidget *window, const QPoint &at, const QMimeData &data)
{
    // The enter event goes first; a window that does not accept it never gets the drop, so a
    // refusal at enter returns false without sending the drop.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    if (!enter.isAccepted())
        return false;
    // The drop carries the same point, action and data as the enter; its accepted flag is what the
    // window decided about the dropped file.
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

// Clicks the library button and looks the window up by its object name among the main window's
// children; if it is missing, qFatal stops the whole run rather than failing one row.
CardLibraryWindow *openLibrary(const EditorWindow &e)
{
    e.click(ButtonRole::CardLibrary);
    auto *library = e.window->findChild<CardLibraryWindow *>(QStringLiteral("CardLibrary"));
    if (!library)
        qFatal("the library window did not open");
    return library;
}

// Items are matched by the path held under Qt::UserRole, not by their shown text; the result is
// nullptr when no item holds that path.
QListWidgetItem *itemOf(QListWidget *list, const QString &path)
{
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->data(Qt::UserRole).toString() == path)
            return list->item(row);
    }
    return nullptr;
}

} // namespace

// Both types must be declared as metatypes so QTest::addColumn and QFETCH can carry them through
// the data table.
Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(officercard::Card)

class TestCardLibrary : public QObject {
    Q_OBJECT
private slots:
    void cardFillsTheShownSlot_data();
    void cardFillsTheShownSlot();
    void refusedCardLeavesTheSlot();
    void importOpensTheChooserOnTheCards();
};

void TestCardLibrary::cardFillsTheShownSlot_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<officercard::Card>("card");
    QTest::newRow("dropped from a file manager") << Way::DroppedFromFileManager << cardsamples::stockCard();
    QTest::newRow("dragged from the library") << Way::DraggedFromLibrary << cardsamples::stockCard();
    QTest::newRow("double-clicked in the library") << Way::DoubleClickedInLibrary << cardsamples::stockCard();
    // A custom card built for rosterSize + 1, with both pictures cleared, checks that a card with
    // no portrait and no background still fills the slot.
    officercard::Card bare = cardsamples::customCard(rosterSize + 1);
    bare.portrait.reset();
    bare.background.reset();
    QTest::newRow("新女 without pictures, dragged") << Way::DraggedFromLibrary << bare;
}

void TestCardLibrary::cardFillsTheShownSlot()
{
    QFETCH(Way, way);
    QFETCH(officercard::Card, card);
    EditorWindow e;
    e.openOnGame();
    e.chooseSlot(3);
    const QString library = e.window->session().cardLibrary();
    // The library folder must exist before the card is written into it; mkpath gets the path
    // through paths::fsPath, as the drop's URL does later.
    QVERIFY(QDir().mkpath(paths::fsPath(library, {})));
    const QString path = library + QStringLiteral("\\卡.vwo");
    QCOMPARE(officercard::writeFile(path, card, {}), std::nullopt);
    // The save's bytes before anything happens; the last check compares against them to show that
    // bringing a card in writes nothing.
    const QByteArray save = readAll(e.game.savePath());

    switch (way) {
    case Way::DroppedFromFileManager: {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(paths::fsPath(path, {}))});
        // The drop lands on the centre of Label6 here and on the window's centre in the library
        // route; the window takes the drop at either point.
        QVERIFY(dropOn(e.window.get(), e.label(QStringLiteral("Label6")) ->geometry().center(), data));
        break;
    }
    case Way::DraggedFromLibrary: {
        auto *list = openLibrary(e)->findChild<QListWidget *>(QStringLiteral("CardList"));
        QListWidgetItem *item = itemOf(list, path);
        QVERIFY(item);
        // What the list hands a drag: the card's file, as a file manager hands it.
        const std::unique_ptr<QMimeData> data(list->model()->mimeData({list->indexFromItem(item)}));
        QVERIFY(dropOn(e.window.get(), e.window->rect().center(), *data));
        break;
    }
    case Way::DoubleClickedInLibrary: {
        auto *list = openLibrary(e)->findChild<QListWidget *>(QStringLiteral("CardList"));
        QListWidgetItem *item = itemOf(list, path);
        QVERIFY(item);
        // A double click is a click and then the second press.
        const QPoint place = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, place);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, place);
        break;
    }
    }

    // Not one message on any route: a card that fills the slot raises nothing. On failure the
    // texts are printed.
    QVERIFY2(e.sink.messages.isEmpty(), qPrintable(e.sink.texts().join(u'\n')));
    // Each save entry maps to one selector through selectorOf, and that selector must show the
    // card's value for the entry; for example, the Appearance entry's selector shows
    // card.values[Appearance].
    for (int entry = 0; entry < savelayout::EntryCount; ++entry) {
        const auto selector = selectors::Selector(selectors::selectorOf(savelayout::Entry(entry)));
        QCOMPARE(e.selector(selector)->value(), int(card.values[std::size_t(entry)]));
    }
    QCOMPARE(e.selector(selectors::Costume)->value(), card.costume);
    // The name codes come from the card's name bytes. Each name box, numbered from 1, shows the
    // session's text at index position - 1, since nameTexts counts from 0.
    QCOMPARE(e.window->session().nameCodes(), namecodes::codesOf(card.nameBytes));
    for (int position = 1; position <= namecodes::positionCount; ++position)
        QCOMPARE(e.nameBox(position)->text(), e.window->session().nameTexts()[std::size_t(position - 1)]);
    // Every row's card must put "A" in the first name box.
    QCOMPARE(e.nameBox(1)->text(), QStringLiteral("A"));
    QCOMPARE(readAll(e.game.savePath()), save);   // nothing is written before the commit
}

void TestCardLibrary::refusedCardLeavesTheSlot()
{
    EditorWindow e;
    e.openOnGame();
    e.chooseSlot(2);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bad.vwo"));
    // The second of the sample bad cards; its sentence is the part that the error message must
    // contain.
    const cardsamples::BadCard bad = cardsamples::badCards().at(1);
    QVERIFY(writeAll(path, bad.bytes));
    QList<int> before;
    // Selectors are numbered from 1 to selectors::count, so before[s - 1] holds selector s.
    for (int s = 1; s <= selectors::count; ++s)
        before.append(e.selector(selectors::Selector(s))->value());

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // A refused card is still a taken drop: dropOn returns true, the refusal comes as exactly one
    // message, and every selector keeps the value it had.
    QVERIFY(dropOn(e.window.get(), e.window->rect().center(), data));
    QCOMPARE(e.sink.messages.size(), 1);
    QVERIFY2(e.sink.texts().first().contains(bad.sentence), qPrintable(e.sink.texts().first()));
    for (int s = 1; s <= selectors::count; ++s)
        QCOMPARE(e.selector(selectors::Selector(s))->value(), before.at(s - 1));
}

void TestCardLibrary::importOpensTheChooserOnTheCards()
{
    EditorWindow e;
    e.openOnGame();
    e.chooseSlot(1);
    // Here the library path is turned into a file-system path first, and the files are joined to
    // it with '/'.
    const QString library = paths::fsPath(e.window->session().cardLibrary(), {});
    QVERIFY(QDir().mkpath(library));
    QCOMPARE(officercard::writeFile(library + QStringLiteral("/林风.vwo"), cardsamples::stockCard(), {}), std::nullopt);
    // A text file that is not a card and a card whose suffix is upper case: the list must show
    // both cards and leave out the text file.
    QVERIFY(writeAll(library + QStringLiteral("/说明.txt"), "not a card"));
    QVERIFY(writeAll(library + QStringLiteral("/白石.VWO"), officercard::encode(cardsamples::stockCard())));

    e.click(ButtonRole::CardImport);
    auto *chooser = e.window->findChild<FileChooser *>();
    QVERIFY(chooser);
    QCOMPARE(chooser->target(), ChooserTarget::Card);
    // QDir equality compares the two folders rather than their strings.
    QCOMPARE(QDir(chooser->folder()), QDir(library));
    auto *files = chooser->findChild<QListWidget *>(QStringLiteral("File1"));
    QStringList listed;
    for (int row = 0; row < files->count(); ++row)
        listed.append(files->item(row)->text());
    QCOMPARE(listed, QStringList({QStringLiteral("林风.vwo"), QStringLiteral("白石.VWO")}));

    // Row 1 is 白石.VWO, the card written with encode rather than writeFile; taking it must set its
    // appearance without any message.
    const QPoint place = files->visualItemRect(files->item(1)).center();
    QTest::mouseClick(files->viewport(), Qt::LeftButton, Qt::NoModifier, place);
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, Qt::NoModifier, place);
    QVERIFY2(e.sink.messages.isEmpty(), qPrintable(e.sink.texts().join(u'\n')));
    QCOMPARE(e.selector(selectors::Appearance)->value(), int(cardsamples::stockCard().values[std::size_t(savelayout::Appearance)]));
}

QTEST_MAIN(TestCardLibrary)
#include "tst_cardlibrary.moc"
