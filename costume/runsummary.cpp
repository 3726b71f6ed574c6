/*
 * Composes the texts the player sees about one run from a RunState snapshot. stateOf copies the
 * job's counters and flags into that snapshot. runName picks the run's label, and the other
 * functions build sentences around the label and the figures. finishedNote reuses failureSummary's
 * heading whenever anything went wrong. busyMessage describes a run that is still under way, read
 * from the launcher's running jobs.
 */
#include "runsummary.h"

namespace costume {

RunState stateOf(const RunnerJob &job)
{
    // The braces fill RunState in its declared order: run, total, copied, failures, stopped,
    // cutOff.
    return {job.run(), job.total(), job.copied(), job.failures(), job.stopWasAsked(), job.wasCutOff()};
}

QString runName(RunnerJob::Run run)
{
    return run == RunnerJob::Run::Backup ? QStringLiteral("备份服装文件") : QStringLiteral("更换服装");
}

QString progressText(const RunState &state)
{
    return QStringLiteral("正在%1：已复制 %2 / %3 个文件").arg(runName(state.run)).arg(state.copied).arg(state.total);
}

QString failureSummary(const RunState &state)
{
    const QString name = runName(state.run);
    const qsizetype failed = state.failures.size();
    // A cut-off run is checked first and wins over stopped, because its copied count may lack the
    // last files.
    if (state.cutOff) {
        const QString known = QStringLiteral("%1被中断：复制程序被强行结束，已确认复制 %2 / %3 个文件（最后几个文件可能也已复制，但没有来得及报告）")
                                  .arg(name)
                                  .arg(state.copied)
                                  .arg(state.total);
        if (state.run == RunnerJob::Run::Backup)
            return known + QStringLiteral("；以下 %1 项，备份不完整（缺少的服装文件无法用来更换服装），请重新备份：").arg(failed);
        return known + QStringLiteral("；以下 %1 项，没有确认的文件可能已更换，也可能在游戏中保持原样：").arg(failed);
    }
    // A stop asked by the player reads as stopped; any other failure reads as not finished.
    const QString head = state.stopped ? QStringLiteral("%1已停止").arg(name) : QStringLiteral("%1没有完成").arg(name);
    if (state.run == RunnerJob::Run::Backup) {
        return QStringLiteral("%1：已复制 %2 个文件，以下 %3 项没有复制，备份不完整（缺少的服装文件无法用来更换服装）：")
            .arg(head)
            .arg(state.copied)
            .arg(failed);
    }
    return QStringLiteral("%1：已复制 %2 / %3 个文件；以下 %4 项没有复制，这些文件在游戏中保持原样：")
        .arg(head)
        .arg(state.copied)
        .arg(state.total)
        .arg(failed);
}

QString finishedNote(const RunState &state)
{
    // Failures, a stop or a cut-off each take this path, even if no failure was listed.
    if (!state.failures.isEmpty() || state.stopped || state.cutOff)
        return failureSummary(state).chopped(1) + QStringLiteral("（详见复制窗口）");
    if (state.run == RunnerJob::Run::Backup)
        return QStringLiteral("服装文件已备份：已复制 %1 个文件到修改器的文件夹 1 和 2").arg(state.copied);
    return QStringLiteral("服装已更换：已复制 %1 个模型文件").arg(state.copied);
}

std::optional<Message> busyMessage(const ScriptLauncher &launcher, const QString &what)
{
    const QList<RunnerJob *> running = launcher.runningJobs();
    // With nothing running, no message is returned, so the caller may go ahead.
    if (running.isEmpty())
        return std::nullopt;
    // Only the first running job is described, even when several run.
    const RunState state = stateOf(*running.first());
    return messages::error(QStringLiteral("%1还在进行（已复制 %2 / %3 个文件），%4。\n请等复制窗口显示完成后再试一次。")
                               .arg(runName(state.run))
                               .arg(state.copied)
                               .arg(state.total)
                               .arg(what));
}

} // namespace costume
