/*
 * Tests what happens when a file manager drops something onto the editor's path boxes. A single
 * local file fills the box with its native path. A save file dropped on the save box loads the
 * chosen slot from it. A missing save gets the save path's own message. Several files, a web link,
 * a folder or plain text are refused by every box, leaving its text, the messages and the slot
 * values as they were. Each test builds a fresh EditorWindow and calls openOnGame before dropping.
 */
#include "editorwindow.h"
#include "pathdrop.h"
#include "testfiles.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace {

// Sends what a file manager sends: the drag entering the box, then the drop. True when the
// box took the drop.
bool dropOn(QLineEdit *box, QMimeData &data)
{
    // The drag is aimed at the centre of the box's own rect, so it lands inside the widget
    // whatever its size.
    const QPoint at = box->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &drop);
    // A box that accepts the drag but refuses the drop, or the other way round, would show a
    // misleading cursor, so a mismatch aborts the whole run instead of failing one check.
    if (enter.isAccepted() != drop.isAccepted())
        qFatal("the drag was judged otherwise than the drop");
    return drop.isAccepted();
}

} // namespace

class TestPathDrop : public QObject {
    Q_OBJECT
private slots:
    void fileFillsBox_data();
    void fileFillsBox();
    void droppedSaveLoadsSlot();
    void refused_data();
    void refused();
};

void TestPathDrop::fileFillsBox_data()
{
    QTest::addColumn<BoxRole>("box");
    QTest::newRow("game executable") << BoxRole::GamePath;
    QTest::newRow("portrait") << BoxRole::PortraitPath;
    QTest::newRow("background") << BoxRole::BackgroundPath;
    QTest::newRow("save") << BoxRole::SavePath;
}

void TestPathDrop::fileFillsBox()
{
    QFETCH(BoxRole, box);
    EditorWindow e;
    e.openOnGame();
    // The name holds non-ASCII characters and spaces, which must survive the trip through a file
    // URL; the role's number makes each row write its own file.
    const QString file = e.gameRoot.filePath(QStringLiteral("图 片 %1.jpg").arg(int(box)));
    QVERIFY(writeAll(file, "picture"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    QVERIFY(dropOn(e.box(box), data));
    // The expected text uses native separators, so on Windows the box must show backslashes.
    QCOMPARE(e.box(box)->text(), QDir::toNativeSeparators(file));
}

void TestPathDrop::droppedSaveLoadsSlot()
{
    EditorWindow e;
    e.openOnGame();
    e.chooseSlot(4);
    // Another save of other values in slot 4.
    QByteArray other = FakeGame::defaultSaveBytes();
    using namespace savelayout;
    // Only slot 4's Attack byte differs from the default save, so 77 is the single change expected
    // once the file is loaded.
    other[offsetOf(4, valueFields[Attack])] = char(77);
    const QString otherPath = e.gameRoot.filePath("other.sav");
    QVERIFY(writeAll(otherPath, other));

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(otherPath)});
    QVERIFY(dropOn(e.box(BoxRole::SavePath), data));
    SlotValues expected = FakeGame::slotValues(4);
    expected[Attack] = 77;
    // Matching slot 4 of the default save with Attack set to 77 shows the dropped file was read
    // into the chosen slot, not only written into the box.
    QCOMPARE(e.window->session().slotValues(), expected);
    QVERIFY(e.sink.messages.isEmpty());

    // A dropped path that names no readable save gives the save path's own message.
    QTemporaryDir folder;
    const QString gone = folder.filePath("gone.sav");
    data.setUrls({QUrl::fromLocalFile(gone)});
    // The drop is still accepted; the missing file is reported as a message, not by ignoring the
    // drop.
    QVERIFY(dropOn(e.box(BoxRole::SavePath), data));
    // Exactly one message, the save path's own text, and nothing alongside it.
    QCOMPARE(e.sink.texts(), QStringList({QStringLiteral("存档文件不存在！")}));
}

void TestPathDrop::refused_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    const QString here = QDir::tempPath();
    // Each row is something no path box may take: more than one URL, a non-local URL, a directory,
    // or text with no URLs.
    QTest::newRow("two files") << QList<QUrl>{QUrl::fromLocalFile(here + "/a.sav"), QUrl::fromLocalFile(here + "/b.sav")}
                               << QString();
    QTest::newRow("web link") << QList<QUrl>{QUrl("https://example.com/save.dat")} << QString();
    QTest::newRow("folder") << QList<QUrl>{QUrl::fromLocalFile(here)} << QString();
    // The URL list is empty here, so the mime data carries only text.
    QTest::newRow("plain text") << QList<QUrl>{} << QStringLiteral("/some/path.sav");
}

void TestPathDrop::refused()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    EditorWindow e;
    e.openOnGame();
    // Messages from opening are cleared, so the final check sees only what the drops produced.
    e.sink.messages.clear();
    const SlotValues before = e.window->session().slotValues();
    // Every row is dropped on all four boxes, each keeping its earlier text.
    for (const BoxRole box : {BoxRole::SavePath, BoxRole::GamePath, BoxRole::PortraitPath, BoxRole::BackgroundPath}) {
        const QString was = e.box(box)->text();
        QMimeData data;
        if (!urls.isEmpty())
            data.setUrls(urls);
        if (!text.isEmpty())
            data.setText(text);
        QVERIFY(!dropOn(e.box(box), data));
        QCOMPARE(e.box(box)->text(), was);
    }
    QVERIFY(e.sink.messages.isEmpty());
    // Unchanged slot values show that a refused drop on the save box loaded nothing.
    QCOMPARE(e.window->session().slotValues(), before);
}

QTEST_MAIN(TestPathDrop)
#include "tst_pathdrop.moc"
