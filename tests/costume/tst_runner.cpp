// The runner carried out for real on the fake game install: the scripts the editor writes,
// started through the launcher the editor uses, watched through the runner's own reports.

#include "costumeops.h"
#include "fakegame.h"
#include "fakeprefix.h"
#include "paths.h"
#include "roster.h"
#include "scriptlauncher.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString quote = QStringLiteral("\"");

// A game install and an AppDir with its folders 1 and 2, under a folder whose name can
// hold blanks, Chinese characters and "%".
struct Install {
    explicit Install(const QString &folderName = QStringLiteral("plain"))
    {
        base = dir.path() + u'/' + folderName;
        appDir = base + QStringLiteral("/editor");
        QDir().mkpath(appDir + QStringLiteral("/1"));
        QDir().mkpath(appDir + QStringLiteral("/2"));
        game = std::make_unique<FakeGame>(base + QStringLiteral("/game"));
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
    costume::RunnerJob *backup() { return run(CostumeBackup(appDir, quote, game->executablePath(), launcher)); }
    costume::RunnerJob *swap(int costume, int appearance = 5)
    {
        return run(CostumeSwap(appDir, quote, game->executablePath(), appearance, stem(appearance), costume, launcher));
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
    void foreignScriptIsRefused();
    void wineDriveGamePath();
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
    costume::RunnerJob *backup = install.backup();
    QVERIFY(backup && backup->succeeded());

    // Costume 1 would put the backed-up files back unchanged: mark the live ones first.
    const QString stem = install.stem();
    for (const Expected &file : swapped(stem, costume))
        QVERIFY(writeAll(install.game->modelFilePath(file.target), "live " + file.target.toUtf8()));

    costume::RunnerJob *job = install.swap(costume);
    QVERIFY(job);
    QVERIFY2(job->succeeded(), qPrintable(failuresOf(job)));
    QCOMPARE(job->total(), 3);
    for (const Expected &file : swapped(stem, costume))
        QCOMPARE(readAll(install.game->modelFilePath(file.target)), FakeGame::modelFileContent(file.source));
    // No temporary file is left beside the targets.
    QCOMPARE(filesIn(install.game->modelDir()), filesIn(install.appDir + QStringLiteral("/1")));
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
    paths::setWinePrefixes({prefix.root()});
    const auto noPrefixes = qScopeGuard([] { paths::setWinePrefixes({}); });
    const QString gamePath = QStringLiteral("G:\\GAME\\") + FakeGame::executableName;

    costume::RunnerJob *backup = install.run(CostumeBackup(install.appDir, quote, gamePath, install.launcher));
    QVERIFY(backup);
    QVERIFY2(backup->succeeded(), qPrintable(failuresOf(backup)));
    QCOMPARE(filesIn(install.appDir + QStringLiteral("/1")), filesIn(install.game->modelDir()));

    const QString stem = install.stem();
    costume::RunnerJob *job = install.run(CostumeSwap(install.appDir, quote, gamePath, 5, stem, 3, install.launcher));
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
    QVERIFY(install.backup());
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

void TestRunner::foreignScriptIsRefused()
{
    Install install;
    QVERIFY(install.isValid());
    const QString target = install.game->modelFilePath(install.stem() + QStringLiteral(".ini"));
    const QByteArray before = readAll(target);
    // A script with one line the editor never writes is refused whole, before it copies.
    const QString script = install.appDir + QStringLiteral("/other.bat");
    QVERIFY(writeAll(script, "copy \"" + install.game->executablePath().toUtf8() + "\" \"" + target.toUtf8()
                                 + "\"\r\ndel \"" + target.toUtf8() + "\"\r\n"));
    QProcess runner;
    runner.start(QStringLiteral(EDITOR_RUNNER), {script});
    QVERIFY(runner.waitForFinished(30000));
    QCOMPARE(runner.exitCode(), 1);
    const QString output = QString::fromUtf8(runner.readAllStandardOutput());
    QVERIFY2(output.contains(QStringLiteral("第 2 行")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("total 0")), qPrintable(output));
    QCOMPARE(readAll(target), before);
}

QTEST_GUILESS_MAIN(TestRunner)
#include "tst_runner.moc"
