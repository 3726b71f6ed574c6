// The costume operations as the player meets them: every one answered by a note, the copy
// window's summary naming its run, one operation at a time, the second backup's question,
// and a copy still running at exit. The runner is run for real on the fake game install.

#include "copyruns.h"
#include "costumeprogress.h"
#include "editorwindow.h"
#include "fonts.h"
#include "roster.h"
#include "runsummary.h"
#include "scriptlauncher.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using costume::RunnerJob;
using Run = costume::RunnerJob::Run;

namespace {

// A launcher whose earlier run is still copying: it starts nothing and records every start.
class BusyLauncher : public costume::ScriptLauncher {
public:
    explicit BusyLauncher(Run run = Run::Swap) : m_job(new RunnerJob(new QProcess, run, this)) {}
    std::optional<Message> start(const QStringList &scriptPaths, Run) override
    {
        started.append(scriptPaths);
        return std::nullopt;
    }
    QList<RunnerJob *> runningJobs() const override { return {m_job}; }
    QList<QStringList> started;

private:
    RunnerJob *m_job;   // never started, so it runs for ever
};

struct Editor : EditorWindow {
    costume::ScriptLauncher *launcher = nullptr;

    void open(costume::ScriptLauncher *useLauncher = nullptr)
    {
        appDir.writeLuDat(gameLuDat());
        create();
        launcher = useLauncher ? useLauncher : new costume::RunnerLauncher(QStringLiteral(EDITOR_RUNNER), nullptr);
        window->useScriptLauncher(launcher);
        start();
    }
    costume::RunnerLauncher *runner() const { return static_cast<costume::RunnerLauncher *>(launcher); }
    bool waitForRunner() const
    {
        const bool done = runner()->waitForJobs(60000);
        QCoreApplication::processEvents();
        return done;
    }
    QString note() const
    {
        const auto *note = window->findChild<QLabel *>(QStringLiteral("WriteNote"));
        return note && note->isVisible() ? note->text() : QString();
    }
    CostumeProgress *progress() const { return window->findChild<CostumeProgress *>(); }
    QString backupFile(int folder, const QString &name) const
    {
        return appDir.filePath(QStringLiteral("%1/%2").arg(folder).arg(name));
    }
    // Files enough that a backup is still copying when the test acts.
    void manyModelFiles(int count, int size) const
    {
        for (int i = 0; i < count; ++i)
            QVERIFY(writeAll(game.modelFilePath(QStringLiteral("extra%1.xkm").arg(i)), QByteArray(size, char('a' + i % 26))));
    }
};

QStringList hiddenFiles(const QString &folder)
{
    QStringList hidden;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (name.startsWith(u'.'))
            hidden.append(name);
    }
    return hidden;
}

costume::RunState state(Run run, int total, int copied, int failures, bool stopped = false)
{
    costume::RunState s{run, total, copied, {}, stopped};
    for (int i = 0; i < failures; ++i)
        s.failures.append({QStringLiteral("C:\\T\\2\\*.*"), QStringLiteral("目标文件夹不存在")});
    return s;
}

} // namespace

class TestCostumeRuns : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::install(); }
    void init() { setOfficerRoster(builtInRoster()); }

    void summary_data();
    void summary();
    void notes_data();
    void notes();
    void incompleteBackup();
    void oneAtATime_data();
    void oneAtATime();
    void backupQuestion_data();
    void backupQuestion();
    void endQuestion_data();
    void endQuestion();
    void exitDuringCopy_data();
    void exitDuringCopy();
    void stoppedRunnerLeavesTargetsWhole();
    void endOfRunCount_data();
    void endOfRunCount();
};

void TestCostumeRuns::summary_data()
{
    QTest::addColumn<costume::RunState>("run");
    QTest::addColumn<QStringList>("summaryHas");
    QTest::addColumn<QString>("successNote");   // empty: the run failed
    // A folder that failed was never counted: "8 / 8" would read as a whole backup.
    QTest::newRow("backup, a folder failed") << state(Run::Backup, 8, 8, 1)
                                             << QStringList{"备份服装文件没有完成", "已复制 8 个文件", "1 项", "备份不完整"} << "";
    QTest::newRow("swap, two files failed") << state(Run::Swap, 3, 1, 2)
                                            << QStringList{"更换服装没有完成", "1 / 3", "2 项", "保持原样"} << "";
    QTest::newRow("backup stopped") << state(Run::Backup, 100, 40, 1, true)
                                    << QStringList{"备份服装文件已停止", "已复制 40 个文件", "备份不完整"} << "";
    QTest::newRow("backup done") << state(Run::Backup, 8, 8, 0) << QStringList{} << "服装文件已备份：已复制 8 个文件";
    QTest::newRow("swap done") << state(Run::Swap, 3, 3, 0) << QStringList{} << "服装已更换：已复制 3 个模型文件";
}

void TestCostumeRuns::summary()
{
    QFETCH(costume::RunState, run);
    QFETCH(QStringList, summaryHas);
    QFETCH(QString, successNote);
    const QString note = costume::finishedNote(run);
    if (!successNote.isEmpty()) {
        QVERIFY2(note.startsWith(successNote), qPrintable(note));
        return;
    }
    const QString summary = costume::failureSummary(run);
    for (const QString &part : summaryHas) {
        QVERIFY2(summary.contains(part), qPrintable(summary));
        QVERIFY2(note.contains(part), qPrintable(note));
    }
    // A backup changes nothing in the game: its summary never claims the game's files.
    if (run.run == Run::Backup)
        QVERIFY(!summary.contains(QStringLiteral("游戏中")));
}

enum class Action { Backup, WeaponFix, CommitWithSwap, AddCharacter };

void TestCostumeRuns::notes_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QStringList>("noteAtClick");    // parts of the note right after the click
    QTest::addColumn<QString>("noteAfterRun");       // empty: nothing runs
    const QString stem = OfficerRoster().at(5).modelStem;
    QTest::newRow("backup") << Action::Backup << QStringList{"正在备份服装文件"} << "服装文件已备份：已复制";
    QTest::newRow("weapon fix") << Action::WeaponFix << QStringList{"武器代码 53", stem + ".ini"} << "";
    QTest::newRow("commit with swap") << Action::CommitWithSwap
                                      << QStringList{"已写入自建武将1的属性", "正在更换服装", stem, "服装 3"}
                                      << "服装已更换：已复制 3 个模型文件";
    QTest::newRow("added character") << Action::AddCharacter << QStringList{"“赵”", "E6E2", "mingzi.txt"} << "";
}

void TestCostumeRuns::notes()
{
    QFETCH(Action, action);
    QFETCH(QStringList, noteAtClick);
    QFETCH(QString, noteAfterRun);
    Editor editor;
    QVERIFY(editor.game.isValid() && editor.appDir.isValid());
    editor.open();
    editor.selector(selectors::Appearance)->setValue(5);
    if (action == Action::CommitWithSwap) {
        editor.click(ButtonRole::CostumeBackup);
        QVERIFY(editor.waitForRunner());
        editor.selector(selectors::Costume)->setValue(3);
    }
    if (action == Action::AddCharacter)
        editor.nameBox(1)->setText(QStringLiteral("赵"));   // no code yet: the box is marked
    const QString markBefore = editor.nameBox(1)->toolTip();

    switch (action) {
    case Action::Backup:
        editor.click(ButtonRole::CostumeBackup);
        break;
    case Action::WeaponFix:
        editor.selector(selectors::Weapon)->setValue(0);
        editor.click(ButtonRole::WeaponFix);
        break;
    case Action::CommitWithSwap:
        editor.click(ButtonRole::Commit);
        break;
    case Action::AddCharacter: {
        editor.click(ButtonRole::CharacterTable);
        QWidget *table = editor.window->findChild<QWidget *>(QStringLiteral("Form3"));
        QVERIFY(table);
        table->findChild<QLineEdit *>(QStringLiteral("Text3"))->setText(QStringLiteral("赵"));
        table->findChild<QLineEdit *>(QStringLiteral("Text2"))->setText(QStringLiteral("E6E2"));
        QTest::mouseClick(table->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
        // The name box's mark follows the new record at once.
        QVERIFY(editor.nameBox(1)->toolTip() != markBefore);
        QVERIFY2(editor.nameBox(1)->toolTip().contains(QStringLiteral("E6E2")), qPrintable(editor.nameBox(1)->toolTip()));
        break;
    }
    }
    QCOMPARE(editor.sink.messages, QList<Message>());
    for (const QString &part : noteAtClick)
        QVERIFY2(editor.note().contains(part), qPrintable(editor.note()));
    if (!noteAfterRun.isEmpty()) {
        QVERIFY(editor.waitForRunner());
        QTRY_VERIFY2(editor.note().startsWith(noteAfterRun), qPrintable(editor.note()));
    }
}

void TestCostumeRuns::incompleteBackup()
{
    Editor editor;
    QVERIFY(QDir(editor.appDir.filePath(QStringLiteral("2"))).removeRecursively());
    editor.open();
    editor.click(ButtonRole::CostumeBackup);
    QVERIFY(editor.waitForRunner());

    QTRY_VERIFY(editor.progress() && editor.progress()->isVisible());
    const QString status = editor.progress()->findChild<QLabel *>(QStringLiteral("CostumeProgressStatus"))->text();
    QVERIFY2(status.contains(QStringLiteral("备份不完整")), qPrintable(status));
    QVERIFY2(!status.contains(QStringLiteral("游戏中原来的文件保持不变")), qPrintable(status));
    QCOMPARE(editor.progress()->windowTitle(), QStringLiteral("备份服装文件"));
    QVERIFY2(editor.note().contains(QStringLiteral("备份不完整")), qPrintable(editor.note()));
}

void TestCostumeRuns::oneAtATime_data()
{
    QTest::addColumn<ButtonRole>("button");
    QTest::addColumn<int>("costume");
    QTest::addColumn<bool>("refused");
    QTest::newRow("backup") << ButtonRole::CostumeBackup << 0 << true;
    QTest::newRow("commit with a costume") << ButtonRole::Commit << 3 << true;
    QTest::newRow("weapon fix") << ButtonRole::WeaponFix << 0 << true;
    // A commit that copies nothing does not race the copy: it goes ahead.
    QTest::newRow("commit without a costume") << ButtonRole::Commit << 0 << false;
}

void TestCostumeRuns::oneAtATime()
{
    QFETCH(ButtonRole, button);
    QFETCH(int, costume);
    QFETCH(bool, refused);
    Editor editor;
    auto *launcher = new BusyLauncher;
    editor.open(launcher);
    editor.selector(selectors::Appearance)->setValue(7);
    editor.selector(selectors::Weapon)->setValue(8);
    editor.selector(selectors::Costume)->setValue(costume);
    const QByteArray save = readAll(editor.game.savePath());
    const QString ini = editor.game.modelFilePath(OfficerRoster().at(7).modelStem + QStringLiteral(".ini"));
    const QByteArray model = readAll(ini);
    // A backup already kept: a backup that could start would ask first; a refused one asks nothing.
    QVERIFY(writeAll(editor.appDir.filePath(QStringLiteral("1/kept.ini")), "kept"));
    editor.click(button);

    QCOMPARE(launcher->started, QList<QStringList>());
    QCOMPARE(editor.sink.questions.size(), 0);
    QCOMPARE(readAll(ini), model);
    QCOMPARE(editor.sink.messages.size(), refused ? 1 : 0);
    if (refused) {
        QVERIFY2(editor.sink.messages[0].text.contains(QStringLiteral("还在进行")), qPrintable(editor.sink.messages[0].text));
        QCOMPARE(readAll(editor.game.savePath()), save);   // the commit wrote nothing either
        QVERIFY(!QFileInfo::exists(editor.appDir.filePath(QStringLiteral("fuzhuang.bat"))));
    } else {
        QVERIFY(readAll(editor.game.savePath()) != save);
    }
}

void TestCostumeRuns::backupQuestion_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("no keeps the first backup") << false;
    QTest::newRow("yes takes the game's files as they are") << true;
}

void TestCostumeRuns::backupQuestion()
{
    QFETCH(bool, answer);
    Editor editor;
    editor.open();
    editor.sink.answer = answer;
    editor.click(ButtonRole::CostumeBackup);   // empty folders: nothing to lose, no question
    QVERIFY(editor.waitForRunner());
    QCOMPARE(editor.sink.questions.size(), 0);

    const QString stem = OfficerRoster().at(5).modelStem;
    const QString ini = stem + QStringLiteral(".ini");
    editor.selector(selectors::Appearance)->setValue(5);
    editor.selector(selectors::Costume)->setValue(3);
    editor.click(ButtonRole::Commit);   // costume 3 over the live files
    QVERIFY(editor.waitForRunner());
    const QByteArray swapped = FakeGame::modelFileContent(stem + QStringLiteral("1.ini"));
    QCOMPARE(readAll(editor.game.modelFilePath(ini)), swapped);

    editor.click(ButtonRole::CostumeBackup);
    QCOMPARE(editor.sink.questions.size(), 1);
    const Message &question = editor.sink.questions[0];
    QVERIFY2(question.text.contains(QStringLiteral("无法还原")) && question.text.contains(QStringLiteral("服装1")),
             qPrintable(question.text));
    QVERIFY(editor.waitForRunner());
    QCOMPARE(editor.sink.messages, QList<Message>());
    // "no": costume 1 can still be put back from the first backup.
    QCOMPARE(readAll(editor.backupFile(1, ini)), answer ? swapped : FakeGame::modelFileContent(ini));
}

void TestCostumeRuns::endQuestion_data()
{
    // The session says whether a run still copies and what to ask; the window only asks.
    QTest::addColumn<std::optional<Run>>("copying");
    QTest::addColumn<QStringList>("questionHas");   // empty: nothing to ask
    QTest::newRow("nothing copies") << std::optional<Run>() << QStringList{};
    QTest::newRow("a backup copies") << std::optional<Run>(Run::Backup)
                                     << QStringList{"备份服装文件还没有完成", "0 / 0", "但备份不完整"};
    QTest::newRow("a swap copies") << std::optional<Run>(Run::Swap)
                                   << QStringList{"更换服装还没有完成", "但服装的更换不完整"};
}

void TestCostumeRuns::endQuestion()
{
    QFETCH(std::optional<Run>, copying);
    QFETCH(QStringList, questionHas);
    FakeAppDir appDir;
    EditingSession session(appDir.path());
    if (copying)
        session.useScriptLauncher(new BusyLauncher(*copying));
    QCOMPARE(session.runs().isCopying(), copying.has_value());
    const std::optional<Message> question = session.runs().endQuestion();
    QCOMPARE(question.has_value(), !questionHas.isEmpty());
    for (const QString &part : questionHas)
        QVERIFY2(question->text.contains(part), qPrintable(question->text));
}

void TestCostumeRuns::exitDuringCopy_data()
{
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("endsWhileAsked");   // the copy ends while the question is open
    QTest::newRow("wait for the copy") << false << false;
    QTest::newRow("stop the copy") << true << false;
    QTest::newRow("wait, the copy ends meanwhile") << false << true;
}

void TestCostumeRuns::exitDuringCopy()
{
    QFETCH(bool, stop);
    QFETCH(bool, endsWhileAsked);
    Editor editor;
    editor.manyModelFiles(12000, 1024);   // long enough to be seen running: a copy takes some 30 µs
    editor.open();
    editor.sink.answer = stop;
    if (endsWhileAsked)
        editor.sink.whileAsking = [&editor] { QVERIFY(editor.waitForRunner()); };
    editor.click(ButtonRole::CostumeBackup);
    const QList<RunnerJob *> running = editor.launcher->runningJobs();
    QCOMPARE(running.size(), 1);
    const QPointer<RunnerJob> job = running[0];
    QTRY_VERIFY2(job && job->copied() > 0, qPrintable(job ? QStringLiteral("running, %1 copied, %2 failed").arg(job->copied()).arg(job->failures().size()) : QStringLiteral("ended")));
    editor.window->close();

    // The player is told what is still being copied, and chooses.
    QCOMPARE(editor.sink.questions.size(), 1);
    QVERIFY2(editor.sink.questions[0].text.contains(QStringLiteral("备份服装文件还没有完成")),
             qPrintable(editor.sink.questions[0].text));
    const QString backup = editor.appDir.filePath(QStringLiteral("1"));
    if (stop || endsWhileAsked) {
        QVERIFY(!editor.window->isVisible());
        QVERIFY(editor.launcher->runningJobs().isEmpty());
    } else {
        QVERIFY(editor.window->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!editor.window->isVisible(), 60000);
    }
    if (!stop)
        QCOMPARE(QDir(backup).entryList(QDir::Files), QDir(editor.game.modelDir()).entryList(QDir::Files));
    // Whatever is in the backup is whole, and no temporary file is left.
    QCOMPARE(hiddenFiles(backup), QStringList());
    for (const QString &name : QDir(backup).entryList(QDir::Files))
        QCOMPARE(readAll(backup + u'/' + name), readAll(editor.game.modelFilePath(name)));
}

void TestCostumeRuns::stoppedRunnerLeavesTargetsWhole()
{
    // Large files, and a backup over an earlier one, so the stop lands in the middle of a copy
    // and a partial file renamed over its target would show as neither the old nor the new.
    Editor editor;
    const int count = 48;
    const int size = 16 * 1024 * 1024;
    editor.manyModelFiles(count, size);
    for (int i = 0; i < count; ++i)
        QVERIFY(writeAll(editor.backupFile(1, QStringLiteral("extra%1.xkm").arg(i)), QByteArray(size / 2, 'O')));
    editor.open();
    editor.sink.answer = true;   // replace the earlier backup
    editor.click(ButtonRole::CostumeBackup);
    const QList<RunnerJob *> running = editor.launcher->runningJobs();
    QCOMPARE(running.size(), 1);
    const QPointer<RunnerJob> job = running[0];
    // The runner reports a few times a second; on a quick disk it can be done before its
    // first report reaches the editor, and then there is nothing left to stop.
    QTRY_VERIFY(!job || !job->isRunning() || job->copied() > 0);
    if (!job || !job->isRunning())
        QSKIP("the copy ended before it could be stopped");
    QVERIFY(editor.launcher->stopJobs(20000));
    QVERIFY(job);   // let go only once the event loop runs

    const QString backup = editor.appDir.filePath(QStringLiteral("1"));
    QCOMPARE(hiddenFiles(backup), QStringList());
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("extra%1.xkm").arg(i);
        const QByteArray bytes = readAll(editor.backupFile(1, name));
        QVERIFY2(bytes == QByteArray(size / 2, 'O') || bytes == readAll(editor.game.modelFilePath(name)), qPrintable(name));
    }
    // The runner says it was stopped, and the run counts as incomplete.
    QVERIFY(job->stopWasAsked());
    QVERIFY(job->copied() < job->total());
    QVERIFY(!job->failures().isEmpty());
    QVERIFY2(job->failures().last().why.contains(QStringLiteral("复制已停止")), qPrintable(job->failures().last().why));
}

void TestCostumeRuns::endOfRunCount_data()
{
    // A runner in place of the real one: it reports, then ends as the row says. What it
    // wrote last is still in the pipe when the editor learns that it ended.
    QTest::addColumn<QByteArray>("ending");
    QTest::addColumn<QStringList>("summaryHas");
    QTest::addColumn<QStringList>("summaryLacks");
    const QStringList exact{"更换服装没有完成", "已复制 2 / 3 个文件", "1 项"};
    QTest::newRow("ends with a failed copy") << QByteArray("printf 'failed C:/G/c.xft\\t源文件不存在\\n'; exit 1")
                                             << exact << QStringList{"被中断", "可能"};
    // Killed, it may have copied files whose reports it had not yet written: the window says
    // the run was cut off and gives the files known to be copied, never a count that reads
    // as final.
    QTest::newRow("killed") << QByteArray("kill -KILL $$")
                            << QStringList{"更换服装被中断", "已确认复制 2 / 3 个文件", "没有来得及报告", "1 项"}
                            << QStringList{"没有完成"};
    QTest::newRow("crashed") << QByteArray("kill -SEGV $$")
                             << QStringList{"更换服装被中断", "已确认复制 2 / 3 个文件"} << QStringList{"没有完成"};
}

void TestCostumeRuns::endOfRunCount()
{
    QFETCH(QByteArray, ending);
    QFETCH(QStringList, summaryHas);
    QFETCH(QStringList, summaryLacks);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fake = dir.filePath(QStringLiteral("varnow-runner"));
    QVERIFY(writeAll(fake, "#!/bin/sh\nprintf 'total 3\\ncopied C:/G/a.ini\\ncopied C:/G/b.xkm\\n'\n" + ending
                               + "\n"));
    QVERIFY(QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // The copy window sees the run only as the session tells it.
    auto *launcher = new costume::RunnerLauncher(fake, nullptr);
    CopyRuns runs(launcher);
    QList<RunShow> shown;
    QPointer<CostumeProgress> window;
    QObject::connect(&runs, &CopyRuns::runStarted, &runs, [&](const RunShow &started) {
        window = CostumeProgress::watch(runs, started, nullptr);
    });
    QObject::connect(&runs, &CopyRuns::runChanged, &runs, [&](const RunShow &changed) { shown.append(changed); });
    QCOMPARE(launcher->startCopying({}, {}, Run::Swap, paths::WinePrefixes()), std::nullopt);
    QVERIFY(window);
    QVERIFY(launcher->waitForJobs(30000));
    QVERIFY(!runs.isCopying());
    QVERIFY(!shown.isEmpty() && !shown.last().running && !shown.last().succeeded);
    for (const QString &part : summaryHas)
        QVERIFY2(shown.last().note.contains(part), qPrintable(shown.last().note));

    const auto *status = window->findChild<QLabel *>(QStringLiteral("CostumeProgressStatus"));
    QVERIFY(status && window->isVisible());
    for (const QString &part : summaryHas)
        QVERIFY2(status->text().contains(part), qPrintable(status->text()));
    for (const QString &part : summaryLacks)
        QVERIFY2(!status->text().contains(part), qPrintable(status->text()));
    const auto *failures = window->findChild<QListWidget *>(QStringLiteral("CostumeProgressFailures"));
    QVERIFY(failures && failures->count() == 1);
    delete window;
}

QTEST_MAIN(TestCostumeRuns)
#include "tst_costumeruns.moc"
