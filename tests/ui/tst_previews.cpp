// The preview pictures: a player's picture is decoded to fit its frame, and only the preview
// on screen and the few shown just before it keep a picture.

#include "editorwindow.h"
#include "previewlabel.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

namespace {

// Every preview label has this size; a larger picture is scaled down to fit inside it keeping its
// aspect ratio, and a smaller one keeps its own size.
constexpr QSize frame(288, 412);

// Encodes a picture of the given size, filled with a yellow-to-blue gradient, as JPEG bytes in
// memory.
QByteArray jpeg(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, Qt::yellow);
    gradient.setColorAt(1, Qt::darkBlue);
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    return bytes;
}

bool writePlayerPreview(const EditorWindow &editor, int appearance, const QByteArray &bytes)
{
    // Appearance 5 is written as previews/05.jpg under the app folder, the number padded with
    // zeros to two digits; the folder is created first, and the file is not written if that fails.
    return QDir(editor.appDir.path()).mkpath(QStringLiteral("previews"))
        && writeAll(editor.appDir.filePath(QStringLiteral("previews/%1.jpg").arg(appearance, 2, 10, QLatin1Char('0'))), bytes);
}

QLabel *preview(const EditorWindow &editor, int appearance)
{
    // Labels are found by object name, Image1(n) with n the appearance number.
    return editor.get<QLabel>(QStringLiteral("Image1(%1)").arg(appearance));
}

// The previews that hold a picture, and those visible.
QList<int> holding(const EditorWindow &editor)
{
    QList<int> found;
    // A preview counts as holding a picture whenever its pixmap is not null, whether or not it is
    // visible.
    for (int i = 0; i < PreviewArray::count; ++i) {
        if (!preview(editor, i)->pixmap().isNull())
            found.append(i);
    }
    return found;
}
QList<int> visible(const EditorWindow &editor)
{
    QList<int> found;
    for (int i = 0; i < PreviewArray::count; ++i) {
        if (preview(editor, i)->isVisible())
            found.append(i);
    }
    return found;
}

} // namespace

class TestPreviews : public QObject {
    Q_OBJECT
private slots:
    void playerPictureFitsFrame_data();
    void playerPictureFitsFrame();
    void largePreviewsKeepFewPictures();
    void keptPictureIsNotDecodedAgain();
    void noAppearanceShowsNoPreview();
};

void TestPreviews::playerPictureFitsFrame_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("smaller: its own size") << QSize(100, 60) << QSize(100, 60);
    QTest::newRow("the frame's size") << frame << frame;
    // Scaling 2000x1500 by 288/2000 = 0.144 gives 288x216; the tall row scales 1000x2000 by
    // 412/2000 = 0.206 to give 206x412.
    QTest::newRow("photograph 4:3") << QSize(2000, 1500) << QSize(288, 216);
    QTest::newRow("tall") << QSize(1000, 2000) << QSize(206, 412);
    QTest::newRow("only wider than the frame") << QSize(576, 100) << QSize(288, 50);
    QTest::newRow("only taller than the frame") << QSize(100, 824) << QSize(50, 412);
    // Scaled by 288/3000 the height would be 0.192 pixels, so the row checks that at least one row
    // of pixels is kept.
    QTest::newRow("thin strip keeps a row") << QSize(3000, 2) << QSize(288, 1);
}

void TestPreviews::playerPictureFitsFrame()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, shown);
    EditorWindow editor;
    QVERIFY(writePlayerPreview(editor, 5, jpeg(picture)));
    editor.open();
    // The label takes the frame's size whatever the picture's size.
    QCOMPARE(preview(editor, 5)->size(), frame);
    editor.selector(selectors::Appearance)->setValue(5);
    QCOMPARE(preview(editor, 5)->pixmap().size(), shown);
}

void TestPreviews::largePreviewsKeepFewPictures()
{
    EditorWindow editor;
    const QByteArray large = jpeg(QSize(2000, 1500));
    for (int i = 0; i < PreviewArray::count; ++i)
        QVERIFY(writePlayerPreview(editor, i, large));
    editor.open();
    // Right after opening, only appearance 0's preview is shown.
    QCOMPARE(visible(editor), QList<int>{0});

    // Through every appearance, back again, and in jumps.
    QList<int> path;
    for (int v = 0; v < PreviewArray::count; ++v)
        path.append(v);
    for (int v = PreviewArray::count - 1; v >= 0; --v)
        path.append(v);
    // The jumps revisit far-apart appearances, such as 0 after 43, so holding pictures is checked
    // beyond neighbouring steps.
    path += {43, 0, 21, 0, 43, 7};
    for (const int v : path) {
        editor.selector(selectors::Appearance)->setValue(v);
        // Pending events are processed so that any pictures let go after the change are gone
        // before counting.
        QApplication::processEvents();
        QCOMPARE(visible(editor), QList<int>{v});
        const QList<int> held = holding(editor);
        // At every step no more than the kept number of previews may hold a picture, and the shown
        // one must be among them.
        QVERIFY2(held.size() <= PreviewArray::kept, qPrintable(QStringLiteral("at %1 these hold a picture: %2")
                                                              .arg(v).arg(QDebug::toString(held))));
        QVERIFY(held.contains(v));
        QCOMPARE(preview(editor, v)->pixmap().size(), QSize(288, 216));
    }
}

void TestPreviews::keptPictureIsNotDecodedAgain()
{
    EditorWindow editor;
    editor.open();
    editor.selector(selectors::Appearance)->setValue(10);
    // The cache key identifies the pixmap's data, so the same key after leaving and returning
    // means the held picture was reused.
    const qint64 decoded = preview(editor, 10)->pixmap().cacheKey();
    editor.selector(selectors::Appearance)->setValue(11);
    editor.selector(selectors::Appearance)->setValue(10);
    QCOMPARE(preview(editor, 10)->pixmap().cacheKey(), decoded);

    // Once enough others were shown it lets its picture go, and decodes it when it is back.
    for (int v = 11; v < 11 + PreviewArray::kept; ++v)
        editor.selector(selectors::Appearance)->setValue(v);
    QVERIFY(preview(editor, 10)->pixmap().isNull());
    editor.selector(selectors::Appearance)->setValue(10);
    QCOMPARE(preview(editor, 10)->pixmap().size(), frame);
}

void TestPreviews::noAppearanceShowsNoPreview()
{
    QTemporaryDir appDir;
    QWidget window;
    window.resize(800, 700);
    // A PreviewArray is built directly on a plain widget with an empty temporary app folder,
    // without the editor window.
    PreviewArray previews(appDir.path(), &window);
    window.show();
    const auto shown = [&window] {
        QList<int> found;
        for (int i = 0; i < PreviewArray::count; ++i) {
            if (child<QLabel>(&window, qPrintable(QStringLiteral("Image1(%1)").arg(i)))->isVisible())
                found.append(i);
        }
        return found;
    };
    previews.show(3);
    QCOMPARE(shown(), QList<int>{3});
    // No appearance, one past the last index and -1 all leave every preview hidden.
    previews.show(std::nullopt);
    QCOMPARE(shown(), QList<int>());
    previews.show(PreviewArray::count);
    QCOMPARE(shown(), QList<int>());
    previews.show(-1);
    QCOMPARE(shown(), QList<int>());
}

QTEST_MAIN(TestPreviews)
#include "tst_previews.moc"
