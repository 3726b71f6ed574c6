#include "fakegame.h"
#include "settings.h"
#include "testfiles.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs `cmake --install` of this build into `prefix`; the output when it fails.
QString install(const QString &prefix)
{
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(EDITOR_CMAKE_COMMAND),
                {QStringLiteral("--install"), QStringLiteral(EDITOR_BUILD_DIR), QStringLiteral("--prefix"), prefix});
    if (!cmake.waitForFinished(120000))
        return QStringLiteral("cmake --install did not finish");
    const QString output = QString::fromLocal8Bit(cmake.readAll());
    return cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0 ? QString() : output;
}

// The program files as the system names them.
#ifdef Q_OS_WIN
const QString editorName = QStringLiteral("varnow-editor.exe");
const QString runnerName = QStringLiteral("varnow-runner.exe");
#else
const QString editorName = QStringLiteral("varnow-editor");
const QString runnerName = QStringLiteral("varnow-runner");
#endif

const QDateTime longAgo = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);

// Marks the file as not read since long ago.
bool markUnread(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(longAgo, QFileDevice::FileAccessTime);
}

bool wasRead(const QString &path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileAccessTime) > longAgo.addSecs(60);
}

// The files a player makes or changes in an installed program folder.
const QStringList playerFiles = {
    QStringLiteral("lu.dat"), QStringLiteral("mingzi.txt"), QStringLiteral("roster.txt"),
    QStringLiteral("1/VARNOW_A.ini"), QStringLiteral("2/VARNOW_B.xkm"), QStringLiteral("3/a.bmp"),
    QStringLiteral("backup/VARNOW00.SAV.20260101-120000"),
};

} // namespace

class TestInstall : public QObject {
    Q_OBJECT
private slots:
    void installedFolderStartsAndKeepsPlayerFiles();
};

void TestInstall::installedFolderStartsAndKeepsPlayerFiles()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // A folder name with Chinese characters and a blank, as a player's may have.
#ifdef EDITOR_INSTALLED_DIR
    // Installed before the test by the build machine's cmake (see CMakeLists.txt).
    const QString prefix = QFileInfo(QStringLiteral(EDITOR_INSTALLED_DIR)).absoluteFilePath();
#else
    const QString prefix = root.filePath(QStringLiteral("变身 工具"));
    const QString failure = install(prefix);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
#endif

    const QDir appDir(prefix);
    QVERIFY(QFileInfo(appDir.filePath(editorName)).isExecutable());
    // The costume copies need the runner beside the editor.
    QVERIFY(QFileInfo(appDir.filePath(runnerName)).isExecutable());
    QCOMPARE(readAll(appDir.filePath("mingzi.txt")), readAll(QStringLiteral(EDITOR_SOURCE_DIR "/data/mingzi.txt")));
    for (const char *folder : {"1", "2", "3"})
        QVERIFY2(QFileInfo(appDir.filePath(folder)).isDir(), folder);
#ifdef EDITOR_QT_ZH_CATALOGUE
    // Qt's own Chinese button texts travel with the folder: the editor looks beside itself first.
    QCOMPARE(readAll(appDir.filePath("qtbase_zh_CN.qm")), readAll(QStringLiteral(EDITOR_QT_ZH_CATALOGUE)));
#endif
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString icon = appDir.filePath("share/icons/hicolor/256x256/apps/varnow-editor.png");
    QCOMPARE(QImage(icon).size(), QSize(256, 256));
    const QString entry = QString::fromUtf8(readAll(appDir.filePath("share/applications/varnow-editor.desktop")));
    QVERIFY2(entry.startsWith(QStringLiteral("[Desktop Entry]\n")), qPrintable(entry));
    QVERIFY2(entry.contains(QStringLiteral("\nExec=\"%1/varnow-editor\"\n").arg(prefix)), qPrintable(entry));
    QVERIFY2(entry.contains(QStringLiteral("\nIcon=%1\n").arg(icon)), qPrintable(entry));
    QVERIFY(entry.contains(QStringLiteral("\nName=Varnow自建武将修改器\n")));
#endif

    // Started from there, the editor reads its lu.dat and loads the save that it names.
    const FakeGame game(root.filePath(QStringLiteral("游戏 目录")));
    QVERIFY2(game.isValid(), qPrintable(game.errorString()));
    QVERIFY(!settings::write(QDir::toNativeSeparators(prefix), game.savePath(), game.executablePath()));
    const QString luDat = appDir.filePath("lu.dat");
    QVERIFY(markUnread(luDat) && markUnread(game.savePath()));
    const QString probe = root.filePath("probe");
    QVERIFY(writeAll(probe, "x") && markUnread(probe));
    readAll(probe);
    const bool accessTimesKept = wasRead(probe);   // a file system mounted noatime keeps none

    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
#ifdef Q_OS_WIN
    // The program folder carries only the Windows platform: the offscreen one comes from
    // beside this test.
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QCoreApplication::applicationDirPath());
#endif
    editor.setProcessEnvironment(env);
    editor.setWorkingDirectory(root.path());   // not its own folder: it must find its files anyway
    editor.start(appDir.filePath(editorName), {});
    QVERIFY2(editor.waitForStarted(), qPrintable(editor.errorString()));
    if (accessTimesKept) {
        QElapsedTimer waited;
        waited.start();
        while (!(wasRead(luDat) && wasRead(game.savePath())) && editor.state() == QProcess::Running && waited.elapsed() < 30000)
            editor.waitForFinished(100);
        QVERIFY2(wasRead(luDat), "the installed editor did not read its lu.dat");
        QVERIFY2(wasRead(game.savePath()), "the installed editor did not load the save named in lu.dat");
    }
    // It keeps running with its window up.
    QVERIFY2(!editor.waitForFinished(1000), qPrintable(QString::fromLocal8Bit(editor.readAllStandardError())));
    editor.kill();
    editor.waitForFinished();

#ifdef EDITOR_INSTALLED_DIR
    QSKIP("the folder was installed before the test, which cannot install again: the build machine's cmake does not "
          "run under the emulator");
#endif
    // The player's own files survive an install of a newer build over the folder.
    QVERIFY(QDir(prefix).mkpath("backup"));
    for (const QString &name : playerFiles) {
        if (name != QLatin1String("lu.dat"))
            QVERIFY(writeAll(appDir.filePath(name), "the player's " + name.toUtf8() + "\r\n"));
    }
    QMap<QString, QByteArray> before;
    for (const QString &name : playerFiles)
        before[name] = readAll(appDir.filePath(name));
    const QString again = install(prefix);
    QVERIFY2(again.isEmpty(), qPrintable(again));
    for (const QString &name : playerFiles)
        QVERIFY2(readAll(appDir.filePath(name)) == before[name], qPrintable(name));
    QVERIFY(QFileInfo(appDir.filePath(editorName)).isExecutable());
    // The costume copies need the runner beside the editor.
    QVERIFY(QFileInfo(appDir.filePath(runnerName)).isExecutable());

    if (!accessTimesKept)
        QSKIP("access times are not kept here: the installed editor started, but what it read is unknown");
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
