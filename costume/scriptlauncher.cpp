#include "scriptlauncher.h"

#include "paths.h"
#include "runnerreport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace costume {

RunnerJob::RunnerJob(QProcess *process, Run run, QObject *parent)
    : QObject(parent)
    , m_process(process)
    , m_run(run)
{
    process->setParent(this);
    connect(process, &QProcess::readyReadStandardOutput, this, &RunnerJob::readOutput);
    connect(process, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus status) { processEnded(exitCode, status == QProcess::CrashExit); });
}

void RunnerJob::readOutput()
{
    m_pending += m_process->readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const RunnerReport report = parseReportLine(QString::fromUtf8(m_pending.first(end)));
        m_pending.remove(0, end + 1);
        switch (report.kind) {
        case RunnerReport::Kind::Total:
            m_total += report.total;
            break;
        case RunnerReport::Kind::Copied:
            ++m_copied;
            break;
        case RunnerReport::Kind::Failed:
            m_failures.append({report.what, report.why});
            break;
        case RunnerReport::Kind::Unknown:
            break;
        }
    }
    emit progressed();
}

void RunnerJob::stop()
{
    if (!m_running)
        return;
    m_stopAsked = true;
    m_process->write(runnerStopLine() + '\n');
    m_process->waitForBytesWritten(1000);
    // Where there are signals, one stops it too, should the line not get through; on Windows
    // this only posts a close message, which a console program never reads.
    m_process->terminate();
}

void RunnerJob::processEnded(int exitCode, bool crashed)
{
    // What the runner wrote before it ended is read to the end first, so the counts are all
    // it reported; a runner that ended on its own (or stopped when asked) reported everything.
    readOutput();
    m_cutOff = crashed;
    if (crashed) {
        m_failures.append({runnerFileName(), QStringLiteral("复制程序被强行结束或异常结束：它最后复制的几个文件可能已经复制，但没有来得及报告")});
    } else if (exitCode != 0 && m_failures.isEmpty()) {
        // A runner that ended badly without saying why still counts as a failure.
        m_failures.append({runnerFileName(), QStringLiteral("复制程序以错误码 %1 结束").arg(exitCode)});
    }
    m_running = false;
    emit finished();
}

RunnerLauncher::RunnerLauncher(QString runnerPath, QObject *parent)
    : ScriptLauncher(parent)
    , m_runnerPath(std::move(runnerPath))
{
}

RunnerLauncher::~RunnerLauncher()
{
    // The windows that watch the jobs are going too; only the copies matter now.
    for (const QPointer<RunnerJob> &job : std::as_const(m_jobs)) {
        if (job)
            job->blockSignals(true);
    }
    waitForJobs(exitWaitMsecs);
}

std::optional<Message> RunnerLauncher::start(const QStringList &scriptPaths, RunnerJob::Run run)
{
    // Without allowed folders the runner copies nothing, whatever drive a line names.
    return startCopying(scriptPaths, {}, run, paths::WinePrefixes());
}

std::optional<Message> RunnerLauncher::startCopying(const QStringList &scriptPaths, const QStringList &allowedFolders,
                                                    RunnerJob::Run run, const paths::WinePrefixes &prefixes)
{
    const QFileInfo runner(m_runnerPath);
    if (!runner.isFile() || !runner.isExecutable()) {
        return messages::error(QStringLiteral("找不到复制服装文件的程序 %1。请把它与修改器放在同一个文件夹中"
                                              "（重新安装修改器即可），再试一次。")
                                   .arg(QDir::toNativeSeparators(m_runnerPath)));
    }
    // The folders come from the editor, never from the scripts, which are files anyone who
    // can write AppDir can change.
    QStringList arguments;
    for (const QString &folder : allowedFolders)
        arguments << runnerAllowOption() << folder;
    arguments.append(QStringLiteral("--"));
    for (const QString &script : scriptPaths)
        arguments.append(paths::fsPath(script, prefixes));

    auto *process = new QProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    paths::handWinePrefixesTo(environment, prefixes);
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // Standard input stays a pipe from the editor: it carries the request to stop.
    process->setStandardErrorFile(QProcess::nullDevice());
    auto *job = new RunnerJob(process, run, this);
    process->start(m_runnerPath, arguments);
    if (!process->waitForStarted()) {
        const QString why = process->errorString();
        delete job;
        return messages::error(
            QStringLiteral("无法启动复制服装文件的程序 %1：%2").arg(QDir::toNativeSeparators(m_runnerPath), why));
    }
    m_jobs.append(job);
    // A finished run is let go once its watchers have read its outcome.
    connect(job, &RunnerJob::finished, job, &QObject::deleteLater, Qt::QueuedConnection);
    emit jobStarted(job);
    return std::nullopt;
}

bool RunnerLauncher::waitForJobs(int msecs)
{
    const QDeadlineTimer deadline(msecs);
    bool allDone = true;
    for (const QPointer<RunnerJob> &job : std::as_const(m_jobs)) {
        if (!job || !job->isRunning())
            continue;
        if (!job->process()->waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 1))))
            allDone = false;
    }
    m_jobs.removeIf([](const QPointer<RunnerJob> &job) { return !job || !job->isRunning(); });
    return allDone;
}

QList<RunnerJob *> RunnerLauncher::runningJobs() const
{
    QList<RunnerJob *> running;
    for (const QPointer<RunnerJob> &job : m_jobs) {
        if (job && job->isRunning())
            running.append(job);
    }
    return running;
}

bool ScriptLauncher::stopJobs(int msecs)
{
    const QList<RunnerJob *> running = runningJobs();
    for (RunnerJob *job : running)
        job->stop();
    const QDeadlineTimer deadline(msecs);
    bool allDone = true;
    for (RunnerJob *job : running) {
        if (!job->process()->waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 1))))
            allDone = false;
    }
    return allDone;
}

QString runnerAllowOption()
{
    return QStringLiteral("--allow");
}

QByteArray runnerStopLine()
{
    return QByteArrayLiteral("stop");
}

QString runnerFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("varnow-runner.exe");
#else
    return QStringLiteral("varnow-runner");
#endif
}

QString installedRunnerPath()
{
    return QCoreApplication::applicationDirPath() + u'/' + runnerFileName();
}

ScriptLauncher *makeScriptLauncher(QObject *parent)
{
    return new RunnerLauncher(installedRunnerPath(), parent);
}

} // namespace costume
