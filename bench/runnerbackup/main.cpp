// bench_runnerbackup [rounds]: the runner carrying out the editor's backup script on a
// game whose model folder holds 2000 files of about 100 KB (200 MB), against cp of the same
// files into an empty folder, in the same run. Each round copies into empty folders, the
// two alternate (5 rounds unless told); prints the medians and the ratio (target 1.3).

#include "../common/stats.h"
#include "scripttext.h"
#include "textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

constexpr int fileCount = 2000;
constexpr int fileLength = 100 * 1024;
constexpr double target = 1.3;

QTextStream out(stdout);
QTextStream err(stderr);

bool makeModelFolder(const QString &folder)
{
    if (!QDir().mkpath(folder + QStringLiteral("/m2")))
        return false;
    QByteArray bytes(fileLength, Qt::Uninitialized);
    for (int i = 0; i < fileCount; ++i) {
        for (int j = 0; j < fileLength; ++j)
            bytes[j] = char((i * 131 + j * 7) & 0xFF);
        QFile file(folder + QStringLiteral("/model%1.xkm").arg(i, 4, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

bool emptyFolder(const QString &folder)
{
    QDir(folder).removeRecursively();
    return QDir().mkpath(folder);
}

// Runs a program to its end, in milliseconds; negative when it failed.
double timeRun(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return elapsedMs(clock);
}

// Empty backup and cp folders, and the backup script the editor writes.
bool prepareRound(const QString &appDir, const QString &gameDir, const QString &cpTarget)
{
    const QString script = appDir + QStringLiteral("\\fuzhuang.bat");
    return emptyFolder(appDir + QStringLiteral("/1")) && emptyFolder(appDir + QStringLiteral("/2"))
           && emptyFolder(cpTarget)
           && textfile::replaceWithLine(script, costume::backupScript(appDir, gameDir, QStringLiteral("\""))
                                                    .join(QStringLiteral("\r\n")))
                  == textfile::WriteResult::Ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const std::optional<int> asked = roundsArgument(args, 5);
    if (!asked) {
        err << "usage: bench_runnerbackup [rounds]\n";
        return 2;
    }
    const int rounds = *asked;
    const QString cp = QStandardPaths::findExecutable(QStringLiteral("cp"));
    QTemporaryDir dir;
    const QString gameDir = dir.path() + QStringLiteral("/game/");
    const QString modelDir = gameDir + QStringLiteral("media/data/model");
    const QString appDir = dir.path() + QStringLiteral("/editor");
    const QString cpTarget = dir.path() + QStringLiteral("/cp");
    if (cp.isEmpty() || !dir.isValid() || !makeModelFolder(modelDir)) {
        err << "cannot create the model folder in a temporary folder (or no cp)\n";
        return 1;
    }
    QStringList sources;
    for (const QString &name : QDir(modelDir).entryList(QDir::Files, QDir::Name))
        sources.append(modelDir + u'/' + name);

    QList<double> runnerMs, cpMs;
    for (int round = 0; round < rounds; ++round) {
        if (!prepareRound(appDir, gameDir, cpTarget)) {
            err << "cannot prepare the round\n";
            return 1;
        }
        const double r = timeRun(QStringLiteral(EDITOR_RUNNER), {appDir + QStringLiteral("/fuzhuang.bat")});
        const double c = timeRun(cp, QStringList{QStringLiteral("-t"), cpTarget} + sources);
        if (r < 0 || c < 0 || QDir(appDir + QStringLiteral("/1")).entryList(QDir::Files).size() != fileCount) {
            err << "a copy failed\n";
            return 1;
        }
        runnerMs.append(r);
        cpMs.append(c);
    }
    const double ratio = median(runnerMs) / median(cpMs);
    out << "backup of " << fileCount << " files (" << (qint64(fileCount) * fileLength >> 20) << " MiB), " << rounds
        << " rounds\n"
        << "runner: " << median(runnerMs) << " ms (median)\n"
        << "cp:     " << median(cpMs) << " ms (median)\n"
        << "ratio runner/cp " << QString::number(ratio, 'f', 2) << "x " << verdict(ratio, target) << "\n";
    return ratio <= target ? 0 : 1;
}
