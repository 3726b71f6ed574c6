/*
 * Tests the character-table window, which lists the records of mingzi.txt in a program folder and
 * adds new ones. Each test opens the window through CharacterTable::showSingle into a QPointer,
 * drives it with keystrokes and clicks, then checks the file's bytes and the messages caught by
 * the RecordingSink. The window deletes itself on close, so the tests wait for the QPointer to
 * turn null before they read the file. The folder and the sink are fixture members shared by all
 * slots, so each test that depends on them rewrites the table or clears the sink first.
 */
#include "testfiles.h"
#include "charactertable.h"
#include "charactertabledesign.h"
#include "codepage.h"
#include "formchild.h"
#include "recordingsink.h"
#include "tabcycle.h"
#include "twips.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

namespace design = charactertabledesign;

// Qt for Windows has no GBK converter of its own: the program's serves on both systems
// (listsTableOnce pins one of its codes).
QByteArray gbk(const QString &text)
{
    // A text with no GBK code gives an empty array here, not a failure, so a comparison against it
    // fails on its bytes.
    return codepage::encode(text).value_or(QByteArray());
}

// Types text as keystrokes; Chinese arrives the way an input method commits it, one character a key.
void type(QWidget *widget, const QString &text)
{
    // One key per character, also for a character outside the BMP (two UTF-16 units).
    for (char32_t c : text.toUcs4())
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
}

// Types into the table window's boxes and presses 确认添加; the window closes itself either way.
void addThroughWindow(QPointer<CharacterTable> &form, const QString &character, const QString &code)
{
    type(child<QLineEdit>(form, design::characterBox), character);
    type(child<QLineEdit>(form, design::codeBox), code);
    QTest::mouseClick(child<QPushButton>(form, design::addButton), Qt::LeftButton);
    // QTRY_VERIFY keeps processing events until the deferred deletion has run, so callers read
    // mingzi.txt only after the window is gone.
    QTRY_VERIFY(form.isNull());
}

} // namespace

class TestCharacterTable : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void focusAndTabOrder();
    void listsTableOnce();
    void add_data();
    void add();
    void unreadableTableIsKept();
    void exitAddsNothing();

private:
    // One folder serves every slot; mingzi.txt in it carries over from test to test unless a test
    // writes or removes it.
    QTemporaryDir m_appDir;
    // Its messages pile up across slots: listsTableOnce expects it empty without clearing it, so
    // the slots before it must show no message.
    RecordingSink m_sink;
    QString tablePath() const { return m_appDir.filePath("mingzi.txt"); }
};

void TestCharacterTable::layout()
{
    QPointer<CharacterTable> form;
    CharacterTable::showSingle(form, m_appDir.path(), m_sink, nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(form));

    QCOMPARE(form->windowTitle(), QStringLiteral("英文和数字请直接输入！"));
    // Minimum equal to maximum means the window has a fixed size, the design's 5295 by 3735 twips.
    QCOMPARE(form->size(), twips::rect(0, 0, 5295, 3735).size());
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QVERIFY(!form->isModal());
    QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));
    // The frame must sit within 20 pixels (x plus y) of the available screen's centre.
    const QPoint offCentre = form->frameGeometry().center() - form->screen()->availableGeometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 20, qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));

    struct Expected {
        const char *name;
        QRect rect;
        QString text;
    };
    const QList<Expected> expected = {
        {"Text1", twips::rect(120, 120, 5055, 2655), {}},
        {"Label1", twips::rect(120, 3000, 1095, 255), QStringLiteral("字：")},
        {"Text3", twips::rect(1200, 3000, 255, 270), {}},
        {"Label2", twips::rect(120, 3360, 1095, 255), QStringLiteral("16进制值：")},
        {"Text2", twips::rect(1200, 3360, 975, 270), {}},
        {"Command2", twips::rect(2640, 3240, 1215, 375), QStringLiteral("确认添加(&Q)")},
        {"Command1", twips::rect(3960, 3240, 1215, 375), QStringLiteral("退出(&T)")},
    };
    // Only labels and buttons have their text checked; the empty texts of the boxes are not
    // compared.
    for (const Expected &e : expected) {
        QWidget *widget = child<QWidget>(form, e.name);
        QCOMPARE(widget->geometry(), e.rect);
        if (auto *label = qobject_cast<QLabel *>(widget))
            QCOMPARE(label->text(), e.text);
        if (auto *button = qobject_cast<QPushButton *>(widget))
            QCOMPARE(button->text(), e.text);
    }
    // A limit of one UTF-16 unit lets the character box hold half of a character outside the BMP,
    // which the emoji rows of add_data rely on.
    QCOMPARE(child<QLineEdit>(form, design::characterBox)->maxLength(), 1);
    QCOMPARE(child<QLineEdit>(form, design::codeBox)->maxLength(), 4);
    form->close();
    QTRY_VERIFY(form.isNull());
}

void TestCharacterTable::focusAndTabOrder()
{
    QPointer<CharacterTable> form;
    CharacterTable::showSingle(form, m_appDir.path(), m_sink, nullptr);
    QVERIFY(QTest::qWaitForWindowActive(form));
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(form, design::list));

    // Tab goes once round in the design's order, back to the list.
    const QStringList order = designNames(design::tabOrder);
    // n % size wraps the last step to order[0]: with four names, Tabs 1 to 3 reach order[1] to
    // order[3] and Tab 4 returns to the list.
    for (qsizetype n = 1; n <= order.size(); ++n) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), order[n % order.size()]);
    }

    // Alt+T is 退出.
    QTest::keyClick(form, Qt::Key_T, Qt::AltModifier);
    QTRY_VERIFY(form.isNull());
}

void TestCharacterTable::listsTableOnce()
{
    // Pins the converter's bytes for two characters, so the byte comparisons below rest on a known
    // encoding.
    QCOMPARE(gbk(QStringLiteral("亚文")), QByteArray("\xD1\xC7\xCE\xC4"));
    QVERIFY(writeAll(tablePath(), gbk(QStringLiteral("亚889F文8\r\n"))));
    QPointer<CharacterTable> form;
    CharacterTable *first = CharacterTable::showSingle(form, m_appDir.path(), m_sink, nullptr);
    // Each record is listed as a space and its character, the short last record "文8" included.
    QCOMPARE(child<QPlainTextEdit>(form, design::list)->toPlainText(), QStringLiteral(" 亚 文"));

    // Opening again keeps the open window and its list.
    QVERIFY(writeAll(tablePath(), gbk(QStringLiteral("字1234\r\n"))));
    // The same window comes back and keeps its old list, though the file now holds another record.
    QCOMPARE(CharacterTable::showSingle(form, m_appDir.path(), m_sink, nullptr), first);
    QCOMPARE(child<QPlainTextEdit>(form, design::list)->toPlainText(), QStringLiteral(" 亚 文"));
    form->close();
    QTRY_VERIFY(form.isNull());

    // A new one reads the table afresh.
    CharacterTable::showSingle(form, m_appDir.path(), m_sink, nullptr);
    // A new window reads the rewritten table.
    QCOMPARE(child<QPlainTextEdit>(form, design::list)->toPlainText(), QStringLiteral(" 字"));
    form->close();
    QTRY_VERIFY(form.isNull());
    QVERIFY(m_sink.messages.isEmpty());
}

void TestCharacterTable::add_data()
{
    // A null array means no file is written, while an empty one writes a file of zero bytes; add()
    // tells them apart with isNull.
    QTest::addColumn<QByteArray>("before");   // null: no mingzi.txt
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("message");     // empty: none; else the whole text, or a part of it

    const QByteArray table = gbk(QStringLiteral("亚889F\r\n"));
    // The code is written as typed, lower case kept, right after the first record's four-character
    // code.
    QTest::newRow("stored as typed") << table << "亚" << "88a0" << gbk(QStringLiteral("亚889F亚88a0\r\n")) << "";
    QTest::newRow("no hex check") << table << "字" << "XYZW" << gbk(QStringLiteral("亚889F字XYZW\r\n")) << "";
    QTest::newRow("second line kept") << gbk(QStringLiteral("亚889F\r\n文1234\r\n")) << "字" << "8A9A"
                                      << gbk(QStringLiteral("亚889F字8A9A\r\n文1234\r\n")) << "";
    // The new record goes before a short last record, where a lookup finds it.
    QTest::newRow("odd length kept") << gbk(QStringLiteral("亚889F文88")) << "字" << "8A9A"
                                     << gbk(QStringLiteral("亚889F字8A9A文88\r\n")) << "";
    QTest::newRow("missing file") << QByteArray() << "字" << "8A9A" << gbk(QStringLiteral("字8A9A\r\n")) << "";
    QTest::newRow("empty file") << QByteArray("") << "字" << "8A9A" << gbk(QStringLiteral("字8A9A\r\n")) << "";

    // In the error rows the file must stay byte for byte as before.
    QTest::newRow("short code") << table << "字" << "889" << table << "请添写4位的16进制值";
    QTest::newRow("no code") << table << "字" << "" << table << "请添写4位的16进制值";
    QTest::newRow("both empty") << table << "" << "" << table << "请添写要添加的字";
    QTest::newRow("no character") << table << "" << "889F" << table << "请添写要添加的字";
    QTest::newRow("no GBK code") << table << "한" << "889F" << table << "GBK";
    // The boxes' length limits cut an emoji in two: half a character is never stored.
    QTest::newRow("emoji cut in code box") << table << "字" << "888😀" << table << "GBK";
    QTest::newRow("emoji cut in character box") << table << "😀" << "889F" << table << "GBK";
}

void TestCharacterTable::add()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, character);
    QFETCH(QString, code);
    QFETCH(QByteArray, after);
    QFETCH(QString, message);

    // Removing first stops the previous row's table from leaking into a row without a file.
    QFile::remove(tablePath());
    if (!before.isNull())
        QVERIFY(writeAll(tablePath(), before));
    m_sink.messages.clear();

    QPointer<CharacterTable> form;
    CharacterTable::showSingle(form, m_appDir.path(), m_sink, nullptr);
    addThroughWindow(form, character, code);

    // The file must be exactly after: the new record placed and the CRLF line end present, even
    // when the table had none.
    QCOMPARE(readAll(tablePath()), after);
    if (message.isEmpty()) {
        QVERIFY(m_sink.messages.isEmpty());
    } else {
        QCOMPARE(m_sink.messages.size(), 1);
        const Message &shown = m_sink.messages.first();
        QCOMPARE(shown.title, QStringLiteral("错误"));
        // Messages starting with 请 are compared whole; the others, such as "GBK", need only appear
        // in the shown text.
        if (message.startsWith(u'请'))
            QCOMPARE(shown.text, message);
        else
            QVERIFY2(shown.text.contains(message), qPrintable(shown.text));
    }
}

void TestCharacterTable::unreadableTableIsKept()
{
    // A folder where mingzi.txt belongs: it can be neither read nor replaced.
    QTemporaryDir appDir;
    // A directory named mingzi.txt makes both reading and writing the table fail.
    QVERIFY(QDir(appDir.path()).mkdir("mingzi.txt"));
    m_sink.messages.clear();
    QPointer<CharacterTable> form;
    CharacterTable::showSingle(form, appDir.path(), m_sink, nullptr);
    // The list stays empty, and opening and adding together report exactly one error.
    QCOMPARE(child<QPlainTextEdit>(form, design::list)->toPlainText(), QString());
    addThroughWindow(form, QStringLiteral("字"), QStringLiteral("8A9A"));
    QVERIFY(QFileInfo(appDir.filePath("mingzi.txt")).isDir());
    QCOMPARE(m_sink.messages.size(), 1);
    QCOMPARE(m_sink.messages.first().title, QStringLiteral("错误"));

    // A table that exists but cannot be read is not replaced by the new record alone.
    QVERIFY(QDir(appDir.path()).rmdir("mingzi.txt"));
    const QString path = appDir.filePath("mingzi.txt");
    QVERIFY(writeAll(path, gbk(QStringLiteral("亚889F\r\n"))));
    // Write-only rights make opening for reading fail for an ordinary user.
    QFile::setPermissions(path, QFile::WriteOwner);
    // If the file still opens, the process can read anything, so rights are restored and the rest
    // is skipped.
    if (QFile file(path); file.open(QIODevice::ReadOnly)) {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QSKIP("running with rights that read any file");
    }
    m_sink.messages.clear();
    CharacterTable::showSingle(form, appDir.path(), m_sink, nullptr);
    addThroughWindow(form, QStringLiteral("字"), QStringLiteral("8A9A"));
    // Read rights come back before readAll, and so that the temporary folder can be removed.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(readAll(path), gbk(QStringLiteral("亚889F\r\n")));
    QCOMPARE(m_sink.messages.size(), 1);
}

void TestCharacterTable::exitAddsNothing()
{
    QVERIFY(writeAll(tablePath(), gbk(QStringLiteral("亚889F\r\n"))));
    m_sink.messages.clear();
    QPointer<CharacterTable> form;
    CharacterTable::showSingle(form, m_appDir.path(), m_sink, nullptr);
    type(child<QLineEdit>(form, design::characterBox), QStringLiteral("字"));
    type(child<QLineEdit>(form, design::codeBox), QStringLiteral("8A9A"));
    // 退出 closes the window without writing the typed record or showing a message.
    QTest::mouseClick(child<QPushButton>(form, design::exitButton), Qt::LeftButton);
    QTRY_VERIFY(form.isNull());
    QCOMPARE(readAll(tablePath()), gbk(QStringLiteral("亚889F\r\n")));
    QVERIFY(m_sink.messages.isEmpty());
}

// QTEST_MAIN creates a QApplication, which the widgets under test need.
QTEST_MAIN(TestCharacterTable)
#include "tst_charactertable.moc"
