#pragma once

#include "message.h"
#include "paths.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

class QProcess;

namespace costume {

// One run of the program's runner on a set of scripts, watched while it copies.
class RunnerJob : public QObject {
    Q_OBJECT
public:
    struct Failure {
        QString what;
        QString why;
    };
    // What the run does: it names the run in the copy window and in the notes.
    enum class Run { Swap, Backup };

    RunnerJob(QProcess *process, Run run, QObject *parent);

    bool isRunning() const { return m_running; }
    bool succeeded() const { return !m_running && m_failures.isEmpty(); }
    int total() const { return m_total; }
    int copied() const { return m_copied; }
    const QList<Failure> &failures() const { return m_failures; }
    QProcess *process() const { return m_process; }
    Run run() const { return m_run; }
    // Asks the runner to stop (it ends the copy in progress without replacing its target);
    // the run then ends as a failure.
    void stop();
    bool stopWasAsked() const { return m_stopAsked; }
    // The runner was killed or crashed: it gathers its reports and writes them a few times a
    // second, so files it copied last may be missing from copied(), which then counts the
    // files known to be copied.
    bool wasCutOff() const { return m_cutOff; }

signals:
    void progressed();
    void finished();

private:
    void readOutput();
    void processEnded(int exitCode, bool crashed);

    QProcess *m_process;
    QByteArray m_pending;
    bool m_running = true;
    int m_total = 0;
    int m_copied = 0;
    QList<Failure> m_failures;
    const Run m_run;
    bool m_stopAsked = false;
    bool m_cutOff = false;
};

// Starts the generated scripts beside the editor, which never waits for them.
class ScriptLauncher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts the scripts (AppDir paths as the program forms them), one right after the
    // other, for the run named: nothing when they run, a message when they could not be
    // started.
    virtual std::optional<Message> start(const QStringList &scriptPaths, RunnerJob::Run run) = 0;

    // The runs that still copy.
    virtual QList<RunnerJob *> runningJobs() const { return {}; }
    // Stops every running job and waits up to msecs in all for them to end; true when none
    // runs any more.
    bool stopJobs(int msecs);

    // The same, for scripts that may copy only from and into the given folders (program
    // paths, see copyFolders), whose drive letters go through the prefixes. A launcher that
    // cannot hold its scripts to them (one of the tests) starts them as start() does.
    virtual std::optional<Message> startCopying(const QStringList &scriptPaths, const QStringList &allowedFolders,
                                                RunnerJob::Run run, const paths::WinePrefixes &prefixes)
    {
        Q_UNUSED(allowedFolders);
        Q_UNUSED(prefixes);
        return start(scriptPaths, run);
    }

signals:
    // A run the editor watches.
    void jobStarted(costume::RunnerJob *job);
};

// The program's own runner, installed beside the editor, carries the scripts out on every
// system: the scripts stay batch files a player can run by hand, but the editor never hands
// them to the command interpreter, which would copy outside the game's and the program's
// folders, through links, and without a report of what failed.
class RunnerLauncher : public ScriptLauncher {
    Q_OBJECT
public:
    RunnerLauncher(QString runnerPath, QObject *parent);
    // Lets running copies finish (a bounded wait) so that none is cut off at exit.
    ~RunnerLauncher() override;

    // The runner copies nothing without allowed folders: it refuses every line.
    std::optional<Message> start(const QStringList &scriptPaths, RunnerJob::Run run) override;
    // The runner takes the prefixes from its environment.
    std::optional<Message> startCopying(const QStringList &scriptPaths, const QStringList &allowedFolders,
                                        RunnerJob::Run run, const paths::WinePrefixes &prefixes) override;
    // Waits up to msecs in all for the running jobs; true when none runs any more.
    bool waitForJobs(int msecs);
    QList<RunnerJob *> runningJobs() const override;

    static constexpr int exitWaitMsecs = 60000;

private:
    QString m_runnerPath;
    QList<QPointer<RunnerJob>> m_jobs;
};

// The runner's command line: varnow-runner [--allow FOLDER]... [--] SCRIPT...
QString runnerAllowOption();
// What the editor writes, as a line, to the runner's standard input to stop it: a signal
// would do on Linux, but a console program on Windows gets none that it can catch.
QByteArray runnerStopLine();
// The runner's file name and the runner installed beside the running program.
QString runnerFileName();
QString installedRunnerPath();

// The launcher of the runner installed beside the running program.
ScriptLauncher *makeScriptLauncher(QObject *parent);

} // namespace costume
