// The costume buttons and the commit's costume step on the real main window, offscreen,
// with the runner run for real on the fake game install.

#include "codepage.h"
#include "costumeprogress.h"
#include "editorwindow.h"
#include "fonts.h"
#include "recordinglauncher.h"
#include "roster.h"
#include "rostertext.h"
#include "scriptlauncher.h"
#include "scripttext.h"
#include "testbytes.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace savelayout;

namespace {

// The main window on the fake game with the runner that the build made.
struct Editor : EditorWindow {
    // The launcher the window uses. waitForRunner casts it to RunnerLauncher, so it must only be
    // called when open() made the default one. sameScriptsForAllSlots passes a RecordingLauncher
    // and never waits.
    costume::ScriptLauncher *launcher = nullptr;

    // Writes the game's data file before create() and hands the launcher to the window before
    // start(), so the buttons the tests click go through the chosen launcher rather than one the
    // window picks itself.
    void open(costume::ScriptLauncher *useLauncher = nullptr)
    {
        appDir.writeLuDat(gameLuDat());
        create();
        launcher = useLauncher ? useLauncher : new costume::RunnerLauncher(QStringLiteral(EDITOR_RUNNER), nullptr);
        window->useScriptLauncher(launcher);
        start();
    }
    bool waitForRunner() const
    {
        // Blocks for up to 60 seconds on the runner's jobs, then runs the event loop once so the
        // window's reaction to the finished jobs (progress windows, messages) is in place before
        // the test checks it.
        const bool done = static_cast<costume::RunnerLauncher *>(launcher)->waitForJobs(60000);
        QCoreApplication::processEvents();
        return done;
    }
    QList<CostumeProgress *> progressWindows() const
    {
        QList<CostumeProgress *> shown;
        // Closed progress windows can stay children of the window, so only the visible ones count
        // as shown.
        for (CostumeProgress *progress : window->findChildren<CostumeProgress *>()) {
            if (progress->isVisible())
                shown.append(progress);
        }
        return shown;
    }
    QString modelFile(const QString &name) const { return game.modelFilePath(name); }
    // Every model file's bytes, by name.
    QMap<QString, QByteArray> modelFiles() const
    {
        QMap<QString, QByteArray> files;
        // QDir::Files leaves out subfolders. A live file that has become a folder in
        // failedCopiesStayListed simply drops out of the map, the same way before and after the
        // commit.
        for (const QString &name : QDir(game.modelDir()).entryList(QDir::Files))
            files.insert(name, readAll(game.modelFilePath(name)));
        return files;
    }
};

// A roster of the player's own: every name reversed, stems "plyraa".."plyrbp".
QList<Officer> ownRoster()
{
    QList<Officer> roster;
    // Stem letters come from the index: i = 27 gives 'a' + 1 and 'a' + 1, so the stem is "plyrbb".
    for (int i = 0; i < rosterSize; ++i) {
        QString name = builtInRoster().at(i).displayName;
        // Reversed names differ from the built-in ones, so a label shows which roster the editor
        // loaded.
        std::reverse(name.begin(), name.end());
        roster.append({name, QStringLiteral("plyr") + QChar(u'a' + i / 26) + QChar(u'a' + i % 26)});
    }
    return roster;
}

} // namespace

class TestCostumeWindow : public QObject {
    Q_OBJECT
private slots:
    // Installs the fonts once for the whole offscreen run.
    void initTestCase() { fonts::install(); }
    // Resets the roster before each test, so a player roster loaded earlier does not carry over
    // into OfficerRoster().
    void init() { setOfficerRoster(builtInRoster()); }

    void commitSwapsCostume();
    void failedCopiesStayListed();
    void exitLetsCopiesFinish();
    void sameScriptsForAllSlots_data();
    void sameScriptsForAllSlots();
    void weaponFix_data();
    void weaponFix();
    void newBodyIsRefused();
    void playerRoster_data();
    void playerRoster();
    void playerPreview();
};

// The backup comes first so that AppDir\1 holds the sources. Costume 3 then puts each stem+"1"
// file over the live file of the same ending, and slot 1's appearance byte in the save becomes 5.
void TestCostumeWindow::commitSwapsCostume()
{
    Editor editor;
    QVERIFY(editor.game.isValid() && editor.appDir.isValid());
    editor.open();
    editor.click(ButtonRole::CostumeBackup);
    QVERIFY(editor.waitForRunner());

    editor.selector(selectors::Appearance)->setValue(5);
    editor.selector(selectors::Costume)->setValue(3);
    const QString stem = OfficerRoster().at(5).modelStem;
    QCOMPARE(editor.window->session().modelStem(), stem);
    const QByteArray saveBefore = readAll(editor.game.savePath());
    editor.click(ButtonRole::Commit);
    QVERIFY(editor.waitForRunner());

    QCOMPARE(editor.sink.messages, QList<Message>());
    QCOMPARE(char(readAll(editor.game.savePath())[offsetOf(1, valueFields[Appearance])]), char(5));
    QVERIFY(readAll(editor.game.savePath()) != saveBefore);
    for (const char *ending : {".ini", ".xkm", ".xft"}) {
        const QString target = stem + QLatin1String(ending);
        const QString source = stem + QLatin1Char('1') + QLatin1String(ending);
        QCOMPARE(readAll(editor.modelFile(target)), FakeGame::modelFileContent(source));
    }
    // Success stays silent: no progress window stays open.
    QTRY_VERIFY(editor.progressWindows().isEmpty());
}

// Each of the three swap targets is a folder, so every copy fails. The progress window must stay
// open with all three failures listed and "0 / 3" done until Close is clicked.
void TestCostumeWindow::failedCopiesStayListed()
{
    Editor editor;
    QVERIFY(editor.game.isValid());
    editor.open();
    // The costumes were kept, but each live file the swap replaces is a folder now.
    const QString stem = OfficerRoster().at(5).modelStem;
    QVERIFY(editor.game.keepCostumesIn(editor.appDir.path(), stem));
    for (const char *ending : {".ini", ".xkm", ".xft"}) {
        QVERIFY(QFile::remove(editor.modelFile(stem + QLatin1String(ending))));
        QVERIFY(QDir().mkpath(editor.modelFile(stem + QLatin1String(ending))));
    }
    const QMap<QString, QByteArray> before = editor.modelFiles();
    editor.selector(selectors::Appearance)->setValue(5);
    editor.selector(selectors::Costume)->setValue(5);
    editor.click(ButtonRole::Commit);
    QVERIFY(editor.waitForRunner());

    // No model file was added or changed by the failed swap.
    QCOMPARE(editor.modelFiles(), before);
    QTRY_COMPARE(editor.progressWindows().size(), 1);
    CostumeProgress *progress = editor.progressWindows()[0];
    auto *failures = progress->findChild<QListWidget *>(QStringLiteral("CostumeProgressFailures"));
    QCOMPARE(failures->count(), 3);
    QVERIFY2(failures->item(0)->text().contains(QStringLiteral("目标不是普通文件")), qPrintable(failures->item(0)->text()));
    QVERIFY(progress->findChild<QLabel *>(QStringLiteral("CostumeProgressStatus"))->text().contains(QStringLiteral("0 / 3")));
    QTest::mouseClick(progress->findChild<QPushButton *>(QStringLiteral("CostumeProgressClose")), Qt::LeftButton);
    QTRY_VERIFY(editor.progressWindows().isEmpty());
}

// No waitForRunner here. The comparison right after reset() passes only if destroying the window
// lets the runner finish copying every model file into AppDir\1. The 1500 extra files of 4 KiB
// keep that copy running past the reset.
void TestCostumeWindow::exitLetsCopiesFinish()
{
    Editor editor;
    // Enough files that the runner is still copying when the window goes.
    for (int i = 0; i < 1500; ++i)
        QVERIFY(writeAll(editor.game.modelFilePath(QStringLiteral("extra%1.xkm").arg(i)), QByteArray(4096, 'x')));
    editor.open();
    editor.click(ButtonRole::CostumeBackup);
    editor.window.reset();
    const QStringList model = QDir(editor.game.modelDir()).entryList(QDir::Files);
    QCOMPARE(QDir(editor.appDir.filePath(QStringLiteral("1"))).entryList(QDir::Files), model);
}

void TestCostumeWindow::sameScriptsForAllSlots_data()
{
    QTest::addColumn<int>("costume");
    for (int costume = 1; costume <= 6; ++costume)
        QTest::addRow("%d", costume) << costume;
}

// The RecordingLauncher runs nothing. The test checks that for one costume, each of the four save
// slots writes byte-for-byte the same three scripts, encoded by the code page with CRLF line ends.
void TestCostumeWindow::sameScriptsForAllSlots()
{
    QFETCH(int, costume);
    Editor editor;
    auto *launcher = new RecordingLauncher;
    editor.open(launcher);
    const QString stem = OfficerRoster().at(9).modelStem;
    QVERIFY(editor.game.keepCostumesIn(editor.appDir.path(), stem));
    const QString gameDir = editor.game.gameDir();
    QList<QByteArray> expected;
    for (int script = 0; script < 3; ++script) {
        expected.append(*codepage::encode(costume::swapLine(editor.appDir.path(), gameDir, stem, costume, script))
                        + "\r\n");
    }
    const QStringList names{"fuzhuang.bat", "fuzhuang2.bat", "fuzhuang3.bat"};
    for (int slot = 1; slot <= 4; ++slot) {
        for (const QString &name : names)
            QFile::remove(editor.appDir.filePath(name));
        editor.chooseSlot(slot);
        // Loading the slot moves the appearance; the gender and the slot play no part.
        editor.selector(selectors::Appearance)->setValue(9);
        // Alternates the gender between 1 and 0 across the slots, to show it has no effect on the
        // scripts.
        editor.selector(selectors::Gender)->setValue(slot % 2);
        editor.selector(selectors::Costume)->setValue(costume);
        editor.click(ButtonRole::Commit);
        QCOMPARE(editor.sink.messages, QList<Message>());
        for (int script = 0; script < 3; ++script)
            QCOMPARE(readAll(editor.appDir.filePath(names[script])), expected[script]);
    }
    // One runner start per commit, four slots in all.
    QCOMPARE(launcher->started.size(), 4);
    // Costume 0 keeps the current files: no script is written.
    editor.selector(selectors::Costume)->setValue(0);
    for (const QString &name : names)
        QFile::remove(editor.appDir.filePath(name));
    editor.click(ButtonRole::Commit);
    QCOMPARE(launcher->started.size(), 4);
    QVERIFY(!QFileInfo::exists(editor.appDir.filePath(names[0])));
}

// The four bytes expected at offset 0x84 of the appearance's .ini after the fix, one row per
// weapon value.
void TestCostumeWindow::weaponFix_data()
{
    QTest::addColumn<int>("weapon");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("0") << 0 << QByteArray::fromHex("53000000");
    QTest::newRow("8") << 8 << QByteArray::fromHex("57000000");
    QTest::newRow("39") << 39 << QByteArray::fromHex("21000000");
    QTest::newRow("46") << 46 << QByteArray::fromHex("56000000");
}

// The fix may change only bytes 0x84 to 0x87 of appearance 12's .ini: no other byte of it, no
// other model file and not the save.
void TestCostumeWindow::weaponFix()
{
    QFETCH(int, weapon);
    QFETCH(QByteArray, field);
    Editor editor;
    editor.open();
    editor.selector(selectors::Appearance)->setValue(12);
    editor.selector(selectors::Weapon)->setValue(weapon);
    const QMap<QString, QByteArray> before = editor.modelFiles();
    const QByteArray saveBefore = readAll(editor.game.savePath());
    editor.click(ButtonRole::WeaponFix);

    QCOMPARE(editor.sink.messages, QList<Message>());
    const QString ini = OfficerRoster().at(12).modelStem + QStringLiteral(".ini");
    const QMap<QString, QByteArray> after = editor.modelFiles();
    QCOMPARE(after[ini].mid(0x84, 4), field);
    // With no difference, the ternary yields 0 and the comparison fails, instead of calling
    // first() on an empty list.
    QCOMPARE(differences(before[ini], after[ini]).isEmpty() ? 0 : differences(before[ini], after[ini]).first(),
             qint64(0x84));
    for (qint64 offset : differences(before[ini], after[ini]))
        QVERIFY(offset >= 0x84 && offset < 0x88);
    // Restoring the .ini in a copy of the after-map leaves a map that must equal the before-map if
    // every other file is untouched.
    QMap<QString, QByteArray> others = after;
    others[ini] = before[ini];
    QCOMPARE(others, before);
    QCOMPARE(readAll(editor.game.savePath()), saveBefore);
}

// Appearance 42's body is refused for a costume swap and a weapon fix. Each refusal adds exactly
// one message and leaves the model files as the backup found them.
void TestCostumeWindow::newBodyIsRefused()
{
    Editor editor;
    editor.open();
    editor.click(ButtonRole::CostumeBackup);
    QVERIFY(editor.waitForRunner());
    const QMap<QString, QByteArray> before = editor.modelFiles();
    QFile::remove(editor.appDir.filePath(QStringLiteral("fuzhuang.bat")));

    editor.selector(selectors::Appearance)->setValue(41);
    editor.selector(selectors::Appearance)->setValue(42);   // the stem of 41 stays behind, unused
    editor.selector(selectors::Costume)->setValue(1);
    editor.click(ButtonRole::Commit);
    QVERIFY(editor.waitForRunner());
    QCOMPARE(editor.sink.messages.size(), 1);
    QVERIFY(editor.sink.messages[0].text.contains(QStringLiteral("新男、新女")));
    // The slot's own bytes are written all the same; no script, no model file changes.
    QCOMPARE(char(readAll(editor.game.savePath())[offsetOf(1, valueFields[Appearance])]), char(42));
    QVERIFY(!QFileInfo::exists(editor.appDir.filePath(QStringLiteral("fuzhuang.bat"))));

    editor.click(ButtonRole::WeaponFix);
    // The weapon fix adds a second message rather than replacing the first.
    QCOMPARE(editor.sink.messages.size(), 2);
    QVERIFY(editor.sink.messages[1].text.contains(QStringLiteral("不能修正武器位置")));
    QCOMPARE(editor.modelFiles(), before);
}

void TestCostumeWindow::playerRoster_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");   // empty: the file is used
    const QString text = rosterText(ownRoster());
    QTest::newRow("code page 936") << *codepage::encode(text) << "";
    QTest::newRow("UTF-8") << text.toUtf8() << "";
    QTest::newRow("41 rows") << *codepage::encode(rosterText(ownRoster().first(41))) << "第 42 行";
    QTest::newRow("repeated stem") << codepage::encode(text)->replace("plyrab", "plyraa") << "第 2 行";
}

// The roster file is written before open(), so it is read at start-up. Appearance 5's stem in the
// player's roster gets a .ini of 256 'p' bytes, which shows whether the weapon fix touched it.
void TestCostumeWindow::playerRoster()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    Editor editor;
    QVERIFY(writeAll(editor.appDir.filePath(QStringLiteral("roster.txt")), bytes));
    // The player's game has the model files of the player's stems.
    const QString stem = ownRoster().at(5).modelStem;
    QVERIFY(writeAll(editor.modelFile(stem + QStringLiteral(".ini")), QByteArray(0x100, 'p')));
    editor.open();
    editor.selector(selectors::Appearance)->setValue(5);
    editor.click(ButtonRole::WeaponFix);

    // The player's roster when the file is accepted, the built-in one when it is refused. Labels
    // and the session's stem must follow the same choice.
    const QList<Officer> &shown = problem.isEmpty() ? ownRoster() : builtInRoster();
    QCOMPARE(editor.valueLabel(selectors::Appearance)->text(), shown.at(5).displayName);
    QCOMPARE(editor.valueLabel(selectors::Weapon)->text(), shown.at(editor.selector(selectors::Weapon)->value()).displayName);
    QCOMPARE(editor.window->session().modelStem(), shown.at(5).modelStem);
    if (problem.isEmpty()) {
        QCOMPARE(editor.sink.messages, QList<Message>());
        // The same four bytes weaponFix expects for weapon 0.
        QCOMPARE(readAll(editor.modelFile(stem + QStringLiteral(".ini"))).mid(0x84, 4), QByteArray::fromHex("53000000"));
    } else {
        // One message at start-up, with the line; the fix went to the built-in stem's file.
        QCOMPARE(editor.sink.messages.size(), 1);
        QVERIFY2(editor.sink.messages[0].text.contains(problem), qPrintable(editor.sink.messages[0].text));
        // A refused roster leaves the player's stem file byte for byte as written.
        QCOMPARE(readAll(editor.modelFile(stem + QStringLiteral(".ini"))), QByteArray(0x100, 'p'));
    }
}

// A readable previews/05.jpg replaces the built-in preview at its own 100×60 size. A
// previews/06.jpg that does not decode falls back to the built-in picture, checked by its 288×412
// size.
void TestCostumeWindow::playerPreview()
{
    Editor editor;
    QImage picture(100, 60, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(QDir(editor.appDir.path()).mkpath(QStringLiteral("previews")));
    QVERIFY(picture.save(editor.appDir.filePath(QStringLiteral("previews/05.jpg")), "JPEG"));
    // A file that is no picture falls back to the built-in one.
    QVERIFY(writeAll(editor.appDir.filePath(QStringLiteral("previews/06.jpg")), "not a picture"));
    editor.open();
    editor.selector(selectors::Appearance)->setValue(5);
    QCOMPARE(editor.get<QLabel>(QStringLiteral("Image1(5)"))->pixmap().size(), QSize(100, 60));
    editor.selector(selectors::Appearance)->setValue(6);
    QCOMPARE(editor.get<QLabel>(QStringLiteral("Image1(6)"))->pixmap().size(), QSize(288, 412));
}

QTEST_MAIN(TestCostumeWindow)
#include "tst_costumewindow.moc"
