// bench_runnerbackup [rounds]: the runner carrying out the editor's backup script on a
// game whose model folder holds 2000 files of about 100 KB (200 MB), against cp of the same
// files into an empty folder, in the same run. Each round copies into empty folders, the
// two alternate (5 rounds unless told); prints the medians and the ratio (target 1.2), and
// for reference cp keeping the modification times, as the runner does.

#include "../common/stats.h"
#include "scriptlauncher.h"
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

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int fileCount = 2000;
constexpr int fileLength = 100 * 1024;
constexpr double target = 1.2;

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

// The processor time (user and system) of the children that have ended, in milliseconds.
double childrenCpuMs()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const struct timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// One run of a program: its wall time and, less disturbed by other work on a busy machine,
// the processor time it used. Negative when it failed.
struct Run {
    double wallMs = -1;
    double cpuMs = -1;
};

Run timeRun(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    const double cpuBefore = childrenCpuMs();
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return {double(clock.nsecsElapsed()) / 1e6, childrenCpuMs() - cpuBefore};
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
    const QString script = appDir + QStringLiteral("\\fuzhuang.bat");
    QStringList sources;
    for (const QString &name : QDir(modelDir).entryList(QDir::Files, QDir::Name))
        sources.append(modelDir + u'/' + name);

    QStringList runnerArguments;
    for (const QString &folder : costume::copyFolders(appDir, gameDir))
        runnerArguments << costume::runnerAllowOption() << folder;
    runnerArguments << QStringLiteral("--") << appDir + QStringLiteral("/fuzhuang.bat");
    const QStringList cpArguments = QStringList{QStringLiteral("-t"), cpTarget} + sources;
    const QStringList cpKeepArguments = QStringList{QStringLiteral("--preserve=timestamps")} + cpArguments;

    // Each run starts with the dirty pages of the runs before it written out (sync), into
    // empty folders, and which one goes first alternates: the one after a deletion or after
    // 200 MB of fresh writes would otherwise pay for the other's write-back.
    QList<double> runnerMs, cpMs, cpKeepMs, runnerCpuMs, cpCpuMs;
    const auto timed = [](const QString &program, const QStringList &arguments, const QString &folder) {
        if (!emptyFolder(folder))
            return Run{};
        ::sync();
        return timeRun(program, arguments);
    };
    for (int round = 0; round < rounds; ++round) {
        if (!emptyFolder(appDir + QStringLiteral("/2"))
            || textfile::replaceWithLine(script, costume::backupScript(appDir, gameDir)
                                                     .join(QStringLiteral("\r\n")))
                   != textfile::WriteResult::Ok) {
            err << "cannot prepare the round\n";
            return 1;
        }
        Run r, c;
        const auto runRunner = [&] { r = timed(QStringLiteral(EDITOR_RUNNER), runnerArguments, appDir + QStringLiteral("/1")); };
        const auto runCp = [&] { c = timed(cp, cpArguments, cpTarget); };
        if (round % 2) {
            runCp();
            runRunner();
        } else {
            runRunner();
            runCp();
        }
        const Run k = timed(cp, cpKeepArguments, cpTarget);
        if (r.wallMs < 0 || c.wallMs < 0 || k.wallMs < 0 || QDir(appDir + QStringLiteral("/1")).entryList(QDir::Files).size() != fileCount) {
            err << "a copy failed\n";
            return 1;
        }
        runnerMs.append(r.wallMs);
        cpMs.append(c.wallMs);
        cpKeepMs.append(k.wallMs);
        runnerCpuMs.append(r.cpuMs);
        cpCpuMs.append(c.cpuMs);
    }
    const double ratio = median(runnerMs) / median(cpMs);
    out << "backup of " << fileCount << " files (" << (qint64(fileCount) * fileLength >> 20) << " MiB), " << rounds
        << " rounds\n"
        << "runner: " << median(runnerMs) << " ms (median)\n"
        << "cp:     " << median(cpMs) << " ms (median)\n"
        << "cp --preserve=timestamps: " << median(cpKeepMs)
        << " ms (median; the runner keeps the modification time too)\n"
        << "ratio runner/cp " << QString::number(ratio, 'f', 2) << "x " << verdict(ratio, target) << "\n"
        << "ratio runner/cp --preserve=timestamps " << QString::number(median(runnerMs) / median(cpKeepMs), 'f', 2)
        << "x (reference: the same work as the runner)\n"
        << "ratio of processor time runner/cp " << QString::number(median(runnerCpuMs) / median(cpCpuMs), 'f', 2)
        << "x (reference: " << median(runnerCpuMs) << " / " << median(cpCpuMs) << " ms user+system)\n";
    // A miss is in the verdict; the exit code says only whether the benchmark ran.
    return 0;
}
