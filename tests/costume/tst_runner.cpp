// The runner carried out for real on the fake game install: the scripts the editor writes,
// started through the launcher the editor uses, watched through the runner's own reports.

#include "costumeops.h"
#include "fakegame.h"
#include "fakeprefix.h"
#include "paths.h"
#include "roster.h"
#include "scriptlauncher.h"
#include "scripttext.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

// A symbolic link at link that leads to target, a file or a folder. Windows makes one only
// for a process that holds the right to (or in developer mode), and Wine makes none: false then.
bool symbolicLink(const QString &target, const QString &link)
{
#ifdef Q_OS_WIN
    const DWORD flags = (QFileInfo(target).isDir() ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0)
                        | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    return ::CreateSymbolicLinkW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(link).utf16()),
                                 reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(target).utf16()), flags)
           && QFileInfo(link).isSymLink();
#else
    return QFile::link(target, link);
#endif
}


// A game install and an AppDir with its folders 1 and 2, under a folder whose name can
// hold blanks, Chinese characters and "%".
struct Install {
    explicit Install(const QString &folderName = QStringLiteral("plain"), FakeGame::Options options = {})
    {
        base = dir.path() + u'/' + folderName;
        appDir = base + QStringLiteral("/editor");
        QDir().mkpath(appDir + QStringLiteral("/1"));
        QDir().mkpath(appDir + QStringLiteral("/2"));
        game = std::make_unique<FakeGame>(base + QStringLiteral("/game"), options);
        QObject::connect(&launcher, &costume::ScriptLauncher::jobStarted, &launcher,
                         [this](costume::RunnerJob *job) { jobs.append(job); });
    }

    bool isValid() const { return dir.isValid() && game->isValid(); }
    QString stem(int appearance = 5) const { return OfficerRoster().at(appearance).modelStem; }

    // Runs an operation, then waits for its runner; the job, or nothing when none started.
    costume::RunnerJob *run(const std::optional<Message> &started)
    {
        if (started) {
            qWarning("%s", qPrintable(started->text));
            return nullptr;
        }
        if (jobs.isEmpty() || !launcher.waitForJobs(60000))
            return nullptr;
        return jobs.takeLast();
    }
    costume::RunnerJob *backup() { return run(CostumeBackup(appDir, game->executablePath(), paths::WinePrefixes(), launcher)); }
    // What a backup would have left in AppDir for one stem, without the run: a swap needs no
    // more, and a backup of the whole game costs seconds under an emulated system.
    bool keepCostumes(int appearance = 5) const { return game->keepCostumesIn(appDir, stem(appearance)); }
    costume::RunnerJob *swap(int costume, int appearance = 5)
    {
        return run(CostumeSwap(appDir, game->executablePath(), paths::WinePrefixes(), appearance, stem(appearance), costume, launcher));
    }

    // The folders the editor lets the runner copy between, as the runner's arguments.
    QStringList allowArguments() const
    {
        QStringList arguments;
        for (const QString &folder : costume::copyFolders(appDir, game->gameDir()))
            arguments << costume::runnerAllowOption() << folder;
        return arguments;
    }
    // For a test that starts the runner itself: its arguments for the game's backup script,
    // written as the editor writes it; none when the script could not be written.
    QStringList backupArguments() const
    {
        const QString script = appDir + QStringLiteral("/fuzhuang.bat");
        if (!writeAll(script, costume::backupScript(appDir, game->gameDir()).join(QStringLiteral("\r\n")).toUtf8()))
            return {};
        return allowArguments() << QStringLiteral("--") << script;
    }

    QTemporaryDir dir;
    QString base;
    QString appDir;
    std::unique_ptr<FakeGame> game;
    costume::RunnerLauncher launcher{QStringLiteral(EDITOR_RUNNER), nullptr};
    QList<costume::RunnerJob *> jobs;
};

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QString failuresOf(const costume::RunnerJob *job)
{
    QStringList lines;
    for (const costume::RunnerJob::Failure &failure : job->failures())
        lines.append(failure.what + QStringLiteral(": ") + failure.why);
    return lines.join(u'\n');
}

// The three live files of a stem and the backed-up files a costume value puts over them.
struct Expected {
    QString target;
    QString source;
};
QList<Expected> swapped(const QString &stem, int costume)
{
    static const char *const sources[6][3] = {
        {".ini", ".xkm", ".xft"},          {".ini", ".xkm", "B.xft"},         {"1.ini", "1.xkm", "1.xft"},
        {"1.ini", "1.xkm", "1B.xft"},      {"_M2.ini", "_M2.xkm", "_M2.xft"}, {"_M2.ini", "_M2.xkm", "_M2B.xft"},
    };
    static const char *const targets[3] = {".ini", ".xkm", ".xft"};
    QList<Expected> result;
    for (int i = 0; i < 3; ++i)
        result.append({stem + QLatin1String(targets[i]), stem + QLatin1String(sources[costume - 1][i])});
    return result;
}

} // namespace

class TestRunner : public QObject {
    Q_OBJECT
private slots:
    void backupCopiesBothFolders();
    void swap_data();
    void swap();
    void missingSourceLeavesTarget();
    void unwritableTarget_data();
    void unwritableTarget();
    void refusedScripts_data();
    void refusedScripts();
    void hiddenFilesAndLeftTemporaries_data();
    void hiddenFilesAndLeftTemporaries();
    void stopThroughInput_data();
    void stopThroughInput();
    void keepsModificationTime_data();
    void keepsModificationTime();
    void sameFileIsNotCopied_data();
    void sameFileIsNotCopied();
    void stoppedRunLeavesWholeFiles();
    void otherCase();
    void wineDriveGamePath();
    void linksAndModes_data();
    void linksAndModes();
};

void TestRunner::backupCopiesBothFolders()
{
    Install install;
    QVERIFY2(install.isValid(), qPrintable(install.game->errorString()));
    const FakeGame &game = *install.game;
    // A subfolder of the model folder is not part of the backup, and what the backup
    // folder held before stays unless a file of the same name replaces it.
    QVERIFY(QDir().mkpath(game.modelDir() + QStringLiteral("/sub")));
    QVERIFY(writeAll(game.modelDir() + QStringLiteral("/sub/inner.ini"), "inner"));
    QVERIFY(writeAll(install.appDir + QStringLiteral("/1/kept.txt"), "kept"));
    const QString stem = install.stem();
    QVERIFY(writeAll(install.appDir + QStringLiteral("/1/") + stem + QStringLiteral(".ini"), "old"));

    costume::RunnerJob *job = install.backup();
    QVERIFY(job);
    QVERIFY2(job->succeeded(), qPrintable(failuresOf(job)));

    const QStringList model = filesIn(game.modelDir());
    const QStringList m2 = filesIn(game.m2Dir());
    QCOMPARE(job->total(), model.size() + m2.size());
    QCOMPARE(job->copied(), job->total());
    QStringList expected = QStringList(model) << QStringLiteral("kept.txt");
    expected.sort();
    QCOMPARE(filesIn(install.appDir + QStringLiteral("/1")), expected);
    QCOMPARE(filesIn(install.appDir + QStringLiteral("/2")), m2);
    QVERIFY(!QFileInfo::exists(install.appDir + QStringLiteral("/1/sub")));
    QVERIFY(!QFileInfo::exists(install.appDir + QStringLiteral("/1/inner.ini")));
    for (const QString &name : model)
        QCOMPARE(readAll(install.appDir + QStringLiteral("/1/") + name), readAll(game.modelFilePath(name)));
    for (const QString &name : m2)
        QCOMPARE(readAll(install.appDir + QStringLiteral("/2/") + name), readAll(game.m2FilePath(name)));
}

void TestRunner::swap_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("costume");
    for (int costume = 1; costume <= 6; ++costume)
        QTest::addRow("%d", costume) << QStringLiteral("plain") << costume;
    // Blanks, Chinese characters and "%" (doubled in the script, one "%" on disk).
    QTest::newRow("odd folder 3") << QStringLiteral("a b 中文 %x% 50%") << 3;
    QTest::newRow("odd folder 6") << QStringLiteral("a b 中文 %x% 50%") << 6;
}

void TestRunner::swap()
{
    QFETCH(QString, folder);
    QFETCH(int, costume);
    Install install(folder);
    QVERIFY2(install.isValid(), qPrintable(install.game->errorString()));
    QVERIFY(install.keepCostumes());

    // Costume 1 would put the backed-up files back unchanged: mark the live ones first.
    const QString stem = install.stem();
    for (const Expected &file : swapped(stem, costume))
        QVERIFY(writeAll(install.game->modelFilePath(file.target), "live " + file.target.toUtf8()));
    const QStringList before = filesIn(install.game->modelDir());

    costume::RunnerJob *job = install.swap(costume);
    QVERIFY(job);
    QVERIFY2(job->succeeded(), qPrintable(failuresOf(job)));
    QCOMPARE(job->total(), 3);
    for (const Expected &file : swapped(stem, costume))
        QCOMPARE(readAll(install.game->modelFilePath(file.target)), FakeGame::modelFileContent(file.source));
    // No temporary file is left beside the targets.
    QCOMPARE(filesIn(install.game->modelDir()), before);
}

void TestRunner::wineDriveGamePath()
{
#ifdef Q_OS_WIN
    QSKIP("drive letters are the platform's own");
#endif
    // The game path as the game under Wine names it; the runner, another process, learns
    // the prefix from the editor.
    Install install;
    QVERIFY2(install.isValid(), qPrintable(install.game->errorString()));
    const FakeWinePrefix prefix(install.dir.path() + QStringLiteral("/prefix"));
    QVERIFY(prefix.isValid() && prefix.addDrive(u'g', install.base));
    const paths::WinePrefixes prefixes{{prefix.root()}};
    const QString gamePath = QStringLiteral("G:\\GAME\\") + FakeGame::executableName;

    costume::RunnerJob *backup = install.run(CostumeBackup(install.appDir, gamePath, prefixes, install.launcher));
    QVERIFY(backup);
    QVERIFY2(backup->succeeded(), qPrintable(failuresOf(backup)));
    QCOMPARE(filesIn(install.appDir + QStringLiteral("/1")), filesIn(install.game->modelDir()));

    const QString stem = install.stem();
    costume::RunnerJob *job = install.run(CostumeSwap(install.appDir, gamePath, prefixes, 5, stem, 3, install.launcher));
    QVERIFY(job);
    QVERIFY2(job->succeeded(), qPrintable(failuresOf(job)));
    for (const Expected &file : swapped(stem, 3))
        QCOMPARE(readAll(install.game->modelFilePath(file.target)), FakeGame::modelFileContent(file.source));
}

void TestRunner::missingSourceLeavesTarget()
{
    Install install;
    QVERIFY(install.isValid());
    // No backup was taken, but one file of costume 3 is in place.
    const QString stem = install.stem();
    QVERIFY(writeAll(install.appDir + QStringLiteral("/1/") + stem + QStringLiteral("1.ini"), "costume 3 ini"));
    const QByteArray xkm = readAll(install.game->modelFilePath(stem + QStringLiteral(".xkm")));

    costume::RunnerJob *job = install.swap(3);
    QVERIFY(job);
    QVERIFY(!job->succeeded());
    QCOMPARE(job->copied(), 1);
    QCOMPARE(job->failures().size(), 2);
    QVERIFY2(job->failures()[0].what.endsWith(stem + QStringLiteral(".xkm")), qPrintable(failuresOf(job)));
    QVERIFY2(job->failures()[0].why.contains(QStringLiteral("源文件不存在")), qPrintable(failuresOf(job)));
    // The reason ends with the missing file's name, as the editor shows it: nothing of the
    // report's line end is read into it.
    QVERIFY2(job->failures()[0].why.endsWith(stem + QStringLiteral("1.xkm")), qPrintable(failuresOf(job)));
    QCOMPARE(readAll(install.game->modelFilePath(stem + QStringLiteral(".ini"))), QByteArray("costume 3 ini"));
    QCOMPARE(readAll(install.game->modelFilePath(stem + QStringLiteral(".xkm"))), xkm);
}

void TestRunner::unwritableTarget_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("immutable file") << "immutable";
    QTest::newRow("folder") << "folder";
}

void TestRunner::unwritableTarget()
{
    QFETCH(QString, kind);
    Install install;
    QVERIFY(install.isValid());
    QVERIFY(install.keepCostumes());
    const QString stem = install.stem();
    const QString ini = install.game->modelFilePath(stem + QStringLiteral(".ini"));
    const QByteArray before = readAll(ini);

    if (kind == u"folder") {
        QVERIFY(QFile::remove(ini));
        QVERIFY(QDir().mkdir(ini));
    } else if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), ini}) != 0) {
        QSKIP("chattr +i is not available here");
    }
    costume::RunnerJob *job = install.swap(3);
    if (kind != u"folder")
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), ini});
    QVERIFY(job);
    QCOMPARE(job->copied(), 2);
    QCOMPARE(job->failures().size(), 1);
    QVERIFY(job->failures()[0].what.endsWith(stem + QStringLiteral(".ini")));
    if (kind == u"folder") {
        QVERIFY(QFileInfo(ini).isDir());
    } else {
        QCOMPARE(readAll(ini), before);
    }
    // The two other files were replaced, and no temporary file stayed behind.
    QCOMPARE(readAll(install.game->modelFilePath(stem + QStringLiteral(".xkm"))),
             FakeGame::modelFileContent(stem + QStringLiteral("1.xkm")));
    for (const QString &name : QDir(install.game->modelDir()).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(!name.startsWith(u'.'), qPrintable(name));
}

void TestRunner::refusedScripts_data()
{
    // Script texts with {APP}, {GAME} (GameDir, ending in a separator), {BASE} (a folder
    // outside both) and {STEM} put in. The first line of the first script is always one the
    // editor writes: that it is not carried out either shows that nothing is copied before
    // every line of every script has been checked.
    QTest::addColumn<QByteArrayList>("scripts");
    QTest::addColumn<bool>("folders");   // whether the runner is told the allowed folders
    QTest::addColumn<QString>("refusal");
    const QByteArray first = "copy \"{APP}\\1\\{STEM}1.ini\" \"{GAME}media\\data\\model\\{STEM}.ini\"\r\n";
    const auto row = [&](const char *name, const QByteArray &second, const char *refusal) {
        QTest::newRow(name) << QByteArrayList{first + second + "\r\n"} << true << QString::fromUtf8(refusal);
    };
    row("a command that is no copy", "del \"{GAME}media\\data\\model\\{STEM}.ini\"", "第 2 行无法执行：只能执行 copy 命令");
    row("source outside the folders", "copy \"{BASE}\\outside.txt\" \"{GAME}media\\data\\model\\{STEM}.xkm\"",
        "第 2 行无法执行：不在修改器的备份文件夹或游戏的模型文件夹中");
    row("target outside the folders", "copy \"{APP}\\1\\{STEM}1.xkm\" \"{BASE}\\stolen.xkm\"", "第 2 行无法执行：不在");
    row("a folder that only begins like AppDir\\1", "copy \"{APP}\\10\\{STEM}1.xkm\" \"{GAME}media\\data\\model\\{STEM}.xkm\"",
        "第 2 行无法执行：不在");
    // On this disk "EDITOR" beside "editor" is another folder, though the names differ only in case.
    row("a folder that differs from AppDir only in case",
        "copy \"{BASE}\\EDITOR\\1\\outside.txt\" \"{GAME}media\\data\\model\\{STEM}.xkm\"", "第 2 行无法执行：不在");
    row("a subfolder of the model folder", "copy \"{APP}\\1\\{STEM}1.xkm\" \"{GAME}media\\data\\model\\sub\\{STEM}.xkm\"",
        "第 2 行无法执行：不在");
    row("every file of another folder", "copy \"{BASE}\\*.*\" \"{APP}\\1\\*.*\"", "第 2 行无法执行：不在");
    row(".. out of a backup folder", "copy \"{APP}\\1\\..\\..\\outside.txt\" \"{GAME}media\\data\\model\\{STEM}.xkm\"",
        "第 2 行无法执行：路径中不能有 . 或 ..");
    row(".. that comes back in", "copy \"{APP}\\1\\{STEM}1.xkm\" \"{GAME}media\\data\\model\\..\\model\\{STEM}.xkm\"",
        "第 2 行无法执行：路径中不能有 . 或 ..");
    row("a NUL in a path",
        QByteArray("copy \"{APP}\\1\\{STEM}1.xkm") + '\0' + ".txt\" \"{GAME}media\\data\\model\\{STEM}.xkm\"",
        "第 2 行无法执行：路径中含有空字符");
    // Names Windows takes for something else: the copy would go to a device or into a stream
    // of another file, or replace a file the script does not name.
    row("a device as the target", "copy \"{APP}\\1\\{STEM}1.xkm\" \"{GAME}media\\data\\model\\nul.xkm\"",
        "第 2 行无法执行：文件名是 Windows 的设备名");
    row("a numbered device as the source", "copy \"{APP}\\1\\COM1\" \"{GAME}media\\data\\model\\{STEM}.xkm\"",
        "第 2 行无法执行：文件名是 Windows 的设备名");
    row("a stream of a model file", "copy \"{APP}\\1\\{STEM}1.xkm\" \"{GAME}media\\data\\model\\{STEM}.xkm:s\"",
        "第 2 行无法执行：文件名中有 Windows 文件名不能有的字符");
    row("a name that ends in a dot", "copy \"{APP}\\1\\{STEM}1.xkm\" \"{GAME}media\\data\\model\\{STEM}.xkm.\"",
        "第 2 行无法执行：文件名以点或空格结尾");
    row("bytes that are no GBK", "copy \"{APP}\\1\\\x81\x7f.xkm\" \"{GAME}media\\data\\model\\{STEM}.xkm\"",
        "第 2 行无法执行：含有 GBK 编码无法解读的字节");
    QTest::newRow("no allowed folders given") << QByteArrayList{first} << false
                                              << QStringLiteral("第 1 行无法执行：修改器没有给出可以复制的文件夹");
    QTest::newRow("a refused second script") << QByteArrayList{first, "copy \"{BASE}\\outside.txt\" \"{APP}\\1\\x.txt\"\r\n"}
                                             << true << QStringLiteral("第 1 行无法执行：不在");
}

void TestRunner::refusedScripts()
{
    QFETCH(QByteArrayList, scripts);
    QFETCH(bool, folders);
    QFETCH(QString, refusal);
    Install install;
    QVERIFY(install.isValid());
    const QString stem = install.stem();
    QVERIFY(writeAll(install.appDir + QStringLiteral("/1/") + stem + QStringLiteral("1.ini"), "costume 3 ini"));
    QVERIFY(writeAll(install.appDir + QStringLiteral("/1/") + stem + QStringLiteral("1.xkm"), "costume 3 xkm"));
    QVERIFY(writeAll(install.base + QStringLiteral("/outside.txt"), "not the editor's"));
    QVERIFY(QDir().mkpath(install.base + QStringLiteral("/EDITOR/1")));
    QVERIFY(writeAll(install.base + QStringLiteral("/EDITOR/1/outside.txt"), "not the editor's"));
    // Where names are taken without regard to case (Windows), "EDITOR" is AppDir itself and
    // the line copies from AppDir\1, as it may.
    if (scripts.join().contains("{BASE}\\EDITOR\\") && QFileInfo::exists(install.appDir + QStringLiteral("/1/outside.txt")))
        QSKIP("this disk takes names without regard to case: EDITOR is AppDir, no other folder");
    const QString model = install.game->modelDir();
    const QByteArray ini = readAll(model + u'/' + stem + QStringLiteral(".ini"));
    const QByteArray xkm = readAll(model + u'/' + stem + QStringLiteral(".xkm"));

    QStringList arguments = folders ? install.allowArguments() : QStringList();
    arguments << QStringLiteral("--");
    for (qsizetype i = 0; i < scripts.size(); ++i) {
        QByteArray text = scripts[i];
        text.replace("{APP}", install.appDir.toUtf8())
            .replace("{GAME}", install.game->gameDir().toUtf8())
            .replace("{BASE}", install.base.toUtf8())
            .replace("{STEM}", stem.toUtf8());
        const QString script = install.appDir + QStringLiteral("/script%1.bat").arg(i);
        QVERIFY(writeAll(script, text));
        arguments << script;
    }
    QProcess runner;
    runner.start(QStringLiteral(EDITOR_RUNNER), arguments);
    QVERIFY(runner.waitForFinished(30000));
    const QString output = QString::fromUtf8(runner.readAllStandardOutput());
    QCOMPARE(runner.exitCode(), 1);
    QVERIFY2(output.contains(refusal), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("total 0\n")), qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("copied ")), qPrintable(output));
    QCOMPARE(readAll(model + u'/' + stem + QStringLiteral(".ini")), ini);
    QCOMPARE(readAll(model + u'/' + stem + QStringLiteral(".xkm")), xkm);
    QVERIFY(!QFileInfo::exists(install.base + QStringLiteral("/stolen.xkm")));
    QVERIFY(!QFileInfo::exists(install.appDir + QStringLiteral("/1/x.txt")));
    QCOMPARE(filesIn(model).filter(QRegularExpression(QStringLiteral("^nul|:|\\.$"))), QStringList());
}

namespace {

// The pid of a process that has ended: a runner that was killed. The runner itself, given
// nothing to do, ends at once on every system.
qint64 endedPid()
{
    QProcess process;
    process.start(QStringLiteral(EDITOR_RUNNER), QStringList());
    if (!process.waitForStarted())
        return 0;
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

QString temporaryName(const QString &name, qint64 pid)
{
    return QStringLiteral(".%1.%2-1.tmp").arg(name).arg(pid);
}

} // namespace

void TestRunner::hiddenFilesAndLeftTemporaries_data()
{
    QTest::addColumn<bool>("backup");   // or a swap
    QTest::newRow("backup") << true;
    QTest::newRow("swap") << false;
}

// A runner killed while copying leaves its temporary file beside the target. A later run
// removes such files of runners that no longer run, in every folder it copies into, and a
// "*.*" copy leaves hidden files out, as the copy command of the game's platform does.
void TestRunner::hiddenFilesAndLeftTemporaries()
{
    QFETCH(bool, backup);
    Install install;
    QVERIFY(install.isValid());
    const QString stem = install.stem();
    const QString model = install.game->modelDir();
    const QString backupFolder = install.appDir + QStringLiteral("/1");
    const qint64 ended = endedPid();
    QVERIFY(ended > 0);
    const qint64 running = QCoreApplication::applicationPid();
    const QString endedInModel = temporaryName(stem + QStringLiteral(".xkm"), ended);
    const QString runningInModel = temporaryName(stem + QStringLiteral(".xft"), running);
    const QString endedInBackup = temporaryName(stem + QStringLiteral(".ini"), ended);
    QVERIFY(writeAll(model + QStringLiteral("/.hidden.ini"), "hidden"));
    QVERIFY(writeAll(model + u'/' + endedInModel, "half a copy"));
    QVERIFY(writeAll(model + u'/' + runningInModel, "a copy in progress"));
    QVERIFY(writeAll(backupFolder + u'/' + endedInBackup, "half a copy"));
    const QStringList visible = filesIn(model).filter(QRegularExpression(QStringLiteral("^[^.]")));
    if (!backup) {
        // The files costume 1 puts back, as a backup would have left them.
        for (const Expected &file : swapped(stem, 1))
            QVERIFY(writeAll(backupFolder + u'/' + file.source, FakeGame::modelFileContent(file.source)));
    }

    costume::RunnerJob *job = backup ? install.backup() : install.swap(1);
    QVERIFY(job);
    QVERIFY2(job->succeeded(), qPrintable(failuresOf(job)));

    if (backup) {
        QCOMPARE(job->total(), visible.size() + filesIn(install.game->m2Dir()).size());
        // Nothing hidden came along, and the backup folder holds no temporary file any more.
        QCOMPARE(filesIn(backupFolder), visible);
        // The model folder was only read: what lies there stays.
        QVERIFY(QFileInfo::exists(model + u'/' + endedInModel));
    } else {
        QCOMPARE(job->total(), 3);
        QVERIFY(!QFileInfo::exists(model + u'/' + endedInModel));
        QVERIFY(QFileInfo::exists(model + u'/' + runningInModel));
        QVERIFY(QFileInfo::exists(model + QStringLiteral("/.hidden.ini")));
        QVERIFY(QFileInfo::exists(backupFolder + u'/' + endedInBackup));
    }
}

void TestRunner::stopThroughInput_data()
{
    // What the editor writes to the runner's standard input: the stop line, which works
    // where there are no signals, or nothing before it goes away.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("stopped");
    QTest::newRow("the stop line") << costume::runnerStopLine() + '\n' << true;
    QTest::newRow("the stop line, CR LF") << costume::runnerStopLine() + "\r\n" << true;
    // An editor that went away (its end of the pipe closed) must not cut the copies short.
    QTest::newRow("the input ends") << QByteArray() << false;
    QTest::newRow("another line") << QByteArray("stopped\n") << false;
}

void TestRunner::stopThroughInput()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, stopped);
    Install install;
    QVERIFY(install.isValid());
    const QString model = install.game->modelDir();
    for (int i = 0; i < 200; ++i)
        QVERIFY(writeAll(model + QStringLiteral("/big%1.xkm").arg(i, 3, 10, QLatin1Char('0')), QByteArray(256 * 1024, 'b')));
    const QStringList arguments = install.backupArguments();
    QVERIFY(!arguments.isEmpty());

    // Written before the runner has read its scripts, so the stop comes before the first copy.
    QProcess runner;
    runner.start(QStringLiteral(EDITOR_RUNNER), arguments);
    QVERIFY(runner.waitForStarted());
    runner.write(input);
    runner.closeWriteChannel();
    QVERIFY(runner.waitForFinished(60000));
    const QString output = QString::fromUtf8(runner.readAllStandardOutput());
    QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
    QCOMPARE(runner.exitCode(), stopped ? 1 : 0);
    QCOMPARE(output.contains(QStringLiteral("复制已停止")), stopped);
    const QString backupFolder = install.appDir + QStringLiteral("/1");
    if (!stopped)
        QCOMPARE(filesIn(backupFolder), filesIn(model).filter(QRegularExpression(QStringLiteral("^[^.]"))));
    // Whatever was copied is whole, and no temporary file is left.
    for (const QString &name : filesIn(backupFolder)) {
        QVERIFY2(!name.startsWith(u'.'), qPrintable(name));
        QCOMPARE(readAll(backupFolder + u'/' + name), readAll(model + u'/' + name));
    }
}

void TestRunner::keepsModificationTime_data()
{
    QTest::addColumn<QString>("run");
    QTest::newRow("backup into an empty folder") << "backup";
    QTest::newRow("backup over an older copy") << "backup again";
    QTest::newRow("swap") << "swap";
}

void TestRunner::keepsModificationTime()
{
    QFETCH(QString, run);
    Install install;
    QVERIFY(install.isValid());
    const QString stem = install.stem();
    const QString source = run == u"swap" ? install.appDir + QStringLiteral("/1/") + stem + QStringLiteral("1.xkm")
                                          : install.game->modelFilePath(stem + QStringLiteral(".xkm"));
    const QString target = run == u"swap" ? install.game->modelFilePath(stem + QStringLiteral(".xkm"))
                                          : install.appDir + QStringLiteral("/1/") + stem + QStringLiteral(".xkm");
    if (run == u"backup again")
        QVERIFY(writeAll(target, "an older copy"));
    else if (run == u"swap")
        QVERIFY(install.keepCostumes());
    const QDateTime then(QDate(2001, 2, 3), QTime(4, 5, 6, 789));
    QFile sourceFile(source);
    QVERIFY(sourceFile.open(QIODevice::ReadWrite) && sourceFile.setFileTime(then, QFileDevice::FileModificationTime));
    sourceFile.close();

    costume::RunnerJob *job = run == u"swap" ? install.swap(3) : install.backup();
    QVERIFY(job && job->succeeded());
    QCOMPARE(readAll(target), readAll(source));
#ifdef Q_OS_WIN
    QCOMPARE(QFileInfo(target).lastModified(), QFileInfo(source).lastModified());
#else
    struct stat from {}, to {};
    QCOMPARE(::stat(QFile::encodeName(source).constData(), &from), 0);
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &to), 0);
    QCOMPARE(to.st_mtim.tv_sec, from.st_mtim.tv_sec);
    QCOMPARE(to.st_mtim.tv_nsec, from.st_mtim.tv_nsec);
#endif
}

void TestRunner::sameFileIsNotCopied_data()
{
    QTest::addColumn<bool>("backup");
    QTest::newRow("backup folder that is the model folder") << true;
    QTest::newRow("swap onto a link to its own source") << false;
}

// Source and target that are one file (by device and inode, whatever the paths say) are
// left as they are: copying a file onto itself through a temporary file is harmless, but
// nothing is gained, and a link is kept a link.
void TestRunner::sameFileIsNotCopied()
{
    QFETCH(bool, backup);
    Install install;
    QVERIFY(install.isValid());
    const QString stem = install.stem();
    const QString model = install.game->modelDir();
    const QString backupFolder = install.appDir + QStringLiteral("/1");
    QString link;
    bool linked = false;
    if (backup) {
        QVERIFY(QDir(backupFolder).removeRecursively());
        link = backupFolder;
        linked = symbolicLink(model, link);
    } else {
        QVERIFY(writeAll(backupFolder + u'/' + stem + QStringLiteral(".ini"), "backed-up ini"));
        link = install.game->modelFilePath(stem + QStringLiteral(".ini"));
        QVERIFY(QFile::remove(link));
        linked = symbolicLink(backupFolder + u'/' + stem + QStringLiteral(".ini"), link);
    }
#ifdef Q_OS_WIN
    if (!linked)
        QSKIP("no symbolic link can be made here: Windows makes one only with a right this test runs without, Wine makes none");
#endif
    QVERIFY(linked);
    const QStringList before = filesIn(model);
    QByteArray contents;
    for (const QString &name : before)
        contents += readAll(model + u'/' + name);

    costume::RunnerJob *job = backup ? install.backup() : install.swap(1);
    QVERIFY(job);
    if (backup)
        QVERIFY2(job->succeeded(), qPrintable(failuresOf(job)));
    QVERIFY(job->copied() > 0);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(filesIn(model), before);
    QByteArray after;
    for (const QString &name : before)
        after += readAll(model + u'/' + name);
    QCOMPARE(after, contents);
}

// A run stopped by the editor (SIGTERM) ends the copy it is in without a temporary file:
// every file in the target folder is whole, and the run reports that it stopped.
void TestRunner::stoppedRunLeavesWholeFiles()
{
    Install install;
    QVERIFY(install.isValid());
    const QString model = install.game->modelDir();
    const QByteArray big(2 * 1024 * 1024, 'b');
    for (int i = 0; i < 20; ++i)
        QVERIFY(writeAll(model + QStringLiteral("/big%1.xkm").arg(i, 2, 10, QLatin1Char('0')), big));
    const QStringList arguments = install.backupArguments();
    QVERIFY(!arguments.isEmpty());

    QProcess runner;
    runner.start(QStringLiteral(EDITOR_RUNNER), arguments);
    QVERIFY(runner.waitForReadyRead(30000));   // the total: it has begun
    runner.terminate();
    QVERIFY(runner.waitForFinished(30000));
    const QString output = QString::fromUtf8(runner.readAllStandardOutput());
    const QString backupFolder = install.appDir + QStringLiteral("/1");
    for (const QString &name : filesIn(backupFolder)) {
        QVERIFY2(!name.startsWith(u'.'), qPrintable(name));
        QCOMPARE(readAll(backupFolder + u'/' + name), readAll(model + u'/' + name));
    }
    if (runner.exitCode() != 0)
        QVERIFY2(output.contains(QStringLiteral("复制已停止")), qPrintable(output));
}

// A game copied from a disk that ignores case: its folders ("Media/Data/Model") and a model
// file ("STEM.INI") differ in case from the names the scripts use. The folders are found, and
// the existing file is the one replaced, with no second file of the other case beside it.
void TestRunner::otherCase()
{
    Install install(QStringLiteral("plain"), {.mixedCase = true});
    QVERIFY2(install.isValid(), qPrintable(install.game->errorString()));
    costume::RunnerJob *backup = install.backup();
    QVERIFY(backup);
    QVERIFY2(backup->succeeded(), qPrintable(failuresOf(backup)));
    QCOMPARE(filesIn(install.appDir + QStringLiteral("/1")), filesIn(install.game->modelDir()));

    const QString stem = install.stem();
    const QString upper = install.game->modelFilePath(stem.toUpper() + QStringLiteral(".INI"));
    QVERIFY(QFile::rename(install.game->modelFilePath(stem + QStringLiteral(".ini")), upper));
    const QStringList before = filesIn(install.game->modelDir());
    costume::RunnerJob *job = install.swap(3);
    QVERIFY(job);
    QVERIFY2(job->succeeded(), qPrintable(failuresOf(job)));
    QCOMPARE(readAll(upper), FakeGame::modelFileContent(stem + QStringLiteral("1.ini")));
    QCOMPARE(filesIn(install.game->modelDir()), before);
}

namespace {

// A file's bytes and permission bits, to show that nothing reached it.
struct Seen {
    QByteArray bytes;
    unsigned mode = 0;
    bool operator==(const Seen &) const = default;
};

Seen seen(const QString &path)
{
#ifdef Q_OS_WIN
    return {readAll(path), unsigned(QFile::permissions(path).toInt())};
#else
    struct stat st {};
    const bool found = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    return {readAll(path), found ? unsigned(st.st_mode & 07777) : 0u};
#endif
}

bool makeLink(const QString &target, const QString &link)
{
    if (QFileInfo(link).isDir() && !QFileInfo(link).isSymLink())
        return QDir().rename(link, target) && symbolicLink(target, link);
    return (!QFileInfo::exists(link) || QFile::remove(link)) && symbolicLink(target, link);
}

} // namespace

void TestRunner::linksAndModes_data()
{
    // Paths are relative to the install's base: game/… is the game, editor/… AppDir, and
    // outside/… lies in neither. A link leads a copy out of the folders only when followed.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("backup");           // or a swap to costume 3
    QTest::addColumn<QStringList>("unchanged"); // files whose bytes and mode must stay
    QTest::addColumn<QString>("failed");        // a failure's target ends so; empty: the run succeeds
    QTest::addColumn<QString>("absent");        // a file the run must not make
    QTest::addColumn<int>("mode");              // the mode of the copy at "copy", 0: not checked
    const QString model = QStringLiteral("game/media/data/model/");
    const QString stem = OfficerRoster().at(5).modelStem;
    const QString secret = QStringLiteral("outside/secret.ini");
    QTest::newRow("swap onto a model file linked to a file outside")
        << "target file link" << false << QStringList{secret} << stem + ".ini" << "" << 0;
    QTest::newRow("swap into a model folder linked to a folder outside")
        << "target folder link" << false << QStringList{"outside/model/" + stem + ".ini", "outside/model/" + stem + ".xkm"}
        << stem + ".ini" << "" << 0;
    // Refused too: a copy through the link would change the other file, which may be
    // another officer's, and the player sees why in the copy window.
    QTest::newRow("swap onto a model file linked to a file beside it")
        << "target sibling link" << false << QStringList{model + "other.ini"} << stem + ".ini" << "" << 0;
    QTest::newRow("swap from a backup file linked to a file outside")
        << "source file link" << false << QStringList{secret, model + stem + ".ini"} << stem + ".ini" << "" << 0;
    QTest::newRow("swap from AppDir\\1 linked to a folder outside")
        << "source folder link" << false << QStringList{model + stem + ".ini", model + stem + ".xkm"} << stem + ".ini"
        << "" << 0;
    QTest::newRow("backup of a model file linked to a file outside")
        << "model file link" << true << QStringList{secret} << "linked.ini" << "editor/1/linked.ini" << 0;
    QTest::newRow("backup of a model folder linked to a folder outside")
        << "target folder link" << true << QStringList{"outside/model/" + stem + ".ini"} << "model"
        << "editor/1/" + stem + ".ini" << 0;
    QTest::newRow("backup of a 0600 file") << "0600 source" << true << QStringList{} << "" << "" << 0600;
    QTest::newRow("backup of a 0600 file over a 0644 copy") << "0600 over 0644" << true << QStringList{} << "" << "" << 0600;
    // What both systems keep of a file's protection: a new copy of a read-only file is read-only.
    QTest::newRow("backup of a read-only file") << "read-only source" << true << QStringList{} << "" << "" << 0;
}

// A symbolic link in the game's folders or in AppDir\1 never leads a copy to or from a file
// outside the allowed folders, and a copy is never more open than its source.
void TestRunner::linksAndModes()
{
    QFETCH(QString, fixture);
    QFETCH(bool, backup);
    QFETCH(QStringList, unchanged);
    QFETCH(QString, failed);
    QFETCH(QString, absent);
    QFETCH(int, mode);
    Install install;
    QVERIFY(install.isValid());
    const QString base = install.base + u'/';
    const QString model = install.game->modelDir() + u'/';
    const QString backup1 = install.appDir + QStringLiteral("/1/");
    const QString stem = install.stem();
    const QString secret = base + QStringLiteral("outside/secret.ini");
    QVERIFY(QDir().mkpath(base + QStringLiteral("outside")));
    QVERIFY(writeAll(secret, "the player's own file"));
    QVERIFY(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner));
    for (const char *ending : {"1.ini", "1.xkm", "1.xft"})
        QVERIFY(writeAll(backup1 + stem + QLatin1String(ending), "costume 3 " + QByteArray(ending)));
    const QString copy = backup1 + stem + QStringLiteral(".xkm");

    bool linked = true;
    if (fixture == u"target file link") {
        linked = makeLink(secret, model + stem + QStringLiteral(".ini"));
    } else if (fixture == u"target folder link") {
        linked = makeLink(base + QStringLiteral("outside/model"), install.game->modelDir());
    } else if (fixture == u"target sibling link") {
        QVERIFY(writeAll(model + QStringLiteral("other.ini"), "another officer's file"));
        linked = makeLink(model + QStringLiteral("other.ini"), model + stem + QStringLiteral(".ini"));
    } else if (fixture == u"source file link") {
        linked = makeLink(secret, backup1 + stem + QStringLiteral("1.ini"));
    } else if (fixture == u"source folder link") {
        linked = makeLink(base + QStringLiteral("outside/one"), install.appDir + QStringLiteral("/1"));
    } else if (fixture == u"model file link") {
        linked = makeLink(secret, model + QStringLiteral("linked.ini"));
    } else if (fixture == u"0600 source" || fixture == u"0600 over 0644") {
        QVERIFY(QFile::setPermissions(model + stem + QStringLiteral(".xkm"), QFile::ReadOwner | QFile::WriteOwner));
        if (fixture == u"0600 over 0644") {
            QVERIFY(writeAll(copy, "an older copy"));
            QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        }
    } else if (fixture == u"read-only source") {
        QVERIFY(QFile::setPermissions(model + stem + QStringLiteral(".xkm"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
#ifdef Q_OS_WIN
    if (!linked)
        QSKIP("no symbolic link can be made here: Windows makes one only with a right this test runs without, Wine makes none");
    if (mode != 0)
        QSKIP("Windows keeps no POSIX permission bits");
#endif
    QVERIFY(linked);
    QMap<QString, Seen> before;
    for (const QString &path : unchanged)
        before.insert(path, seen(base + path));

    costume::RunnerJob *job = backup ? install.backup() : install.swap(3);
    QVERIFY(job);
    if (failed.isEmpty()) {
        QVERIFY2(job->succeeded(), qPrintable(failuresOf(job)));
    } else {
        const QList<costume::RunnerJob::Failure> &failures = job->failures();
        QVERIFY2(std::any_of(failures.cbegin(), failures.cend(),
                             [&](const costume::RunnerJob::Failure &f) { return f.what.endsWith(failed); }),
                 qPrintable(failuresOf(job)));
    }
    for (const QString &path : unchanged)
        QVERIFY2(seen(base + path) == before.value(path), qPrintable(path));
    if (!absent.isEmpty())
        QVERIFY2(!QFileInfo::exists(base + absent) && !QFileInfo(base + absent).isSymLink(), qPrintable(absent));
    if (mode != 0) {
        QCOMPARE(readAll(copy), readAll(model + stem + QStringLiteral(".xkm")));
        QCOMPARE(int(seen(copy).mode), mode);
    }
    if (fixture == u"read-only source") {
        QCOMPARE(readAll(copy), readAll(model + stem + QStringLiteral(".xkm")));
        QCOMPARE(QFile::permissions(copy) & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
    }
    // The links are still links: nothing was renamed over them.
    if (fixture.endsWith(u"link") && fixture.startsWith(u"target file"))
        QVERIFY(QFileInfo(model + stem + QStringLiteral(".ini")).isSymLink());
}

QTEST_GUILESS_MAIN(TestRunner)
#include "tst_runner.moc"
