/*
 * Holds the script launcher and turns each job it starts into RunShow snapshots carried by
 * signals. useLauncher connects jobStarted to watch, which numbers the job and emits a fresh
 * snapshot from showOf on every progress and on finish. isCopying, endQuestion and stopAll ask
 * whichever launcher is held now.
 */
#include "copyruns.h"

#include "runsummary.h"
#include "scriptlauncher.h"
#include "sessiontexts.h"

CopyRuns::CopyRuns(costume::ScriptLauncher *launcher)
{
    useLauncher(launcher);
}

// The launcher is a child: it lets running copies finish as it goes.
CopyRuns::~CopyRuns() = default;

void CopyRuns::useLauncher(costume::ScriptLauncher *launcher)
{
    // Deletes the launcher held before; at construction that is null.
    delete m_launcher;
    m_launcher = launcher;
    m_launcher->setParent(this);
    connect(m_launcher, &costume::ScriptLauncher::jobStarted, this, &CopyRuns::watch);
}

void CopyRuns::watch(costume::RunnerJob *job)
{
    // Ids start at 1, so the RunShow default of 0 never names a run; replacing the launcher does
    // not reset them.
    const int id = ++m_lastId;
    connect(job, &costume::RunnerJob::progressed, this, [this, id, job] { emit runChanged(showOf(id, *job)); });
    connect(job, &costume::RunnerJob::finished, this, [this, id, job] { emit runChanged(showOf(id, *job)); });
    emit runStarted(showOf(id, *job));
}

RunShow CopyRuns::showOf(int id, const costume::RunnerJob &job)
{
    const costume::RunState state = costume::stateOf(job);
    RunShow shown;
    shown.id = id;
    shown.backup = state.run == costume::RunnerJob::Run::Backup;
    shown.title = costume::runName(state.run);
    shown.running = job.isRunning();
    shown.succeeded = job.succeeded();
    shown.total = state.total;
    shown.copied = state.copied;
    for (const costume::RunnerJob::Failure &failure : state.failures)
        shown.failures.append({failure.what, failure.why});
    // While running or after success the status shows progress; after a failure it summarises what
    // is missing.
    shown.status = shown.running || shown.succeeded ? costume::progressText(state) : costume::failureSummary(state);
    if (!shown.running)
        shown.note = costume::finishedNote(state);
    return shown;
}

bool CopyRuns::isCopying() const
{
    return !m_launcher->runningJobs().isEmpty();
}

std::optional<Message> CopyRuns::endQuestion() const
{
    const QList<costume::RunnerJob *> running = m_launcher->runningJobs();
    if (running.isEmpty())
        return std::nullopt;
    // Only the first running job's figures go into the question.
    const costume::RunState state = costume::stateOf(*running.first());
    const bool backup = state.run == costume::RunnerJob::Run::Backup;
    return Message{sessiontexts::endDuringCopy.arg(costume::runName(state.run))
                       .arg(state.copied)
                       .arg(state.total)
                       .arg(backup ? sessiontexts::backupLeftIncomplete : sessiontexts::swapLeftIncomplete),
                   sessiontexts::endDuringCopyTitle};
}

bool CopyRuns::stopAll()
{
    // Waits at most stopWaitMsecs, 10 seconds, and passes on the launcher's answer.
    return m_launcher->stopJobs(stopWaitMsecs);
}
