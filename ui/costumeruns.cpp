#include "costumeruns.h"

#include "costumeprogress.h"
#include "message.h"
#include "runsummary.h"
#include "scriptlauncher.h"
#include "writenote.h"

#include <QWidget>

CostumeRuns::CostumeRuns(QWidget *window, MessageSink &messages, WriteNote *note, Anchors anchors)
    : QObject(window)
    , m_window(window)
    , m_messages(messages)
    , m_note(note)
    , m_anchors(anchors)
{
}

void CostumeRuns::watch(costume::RunnerJob *job)
{
    CostumeProgress::watch(job, m_window);
    connect(job, &costume::RunnerJob::finished, this, [this, job] { runEnded(job); });
}

void CostumeRuns::runEnded(costume::RunnerJob *job)
{
    const bool backup = job->run() == costume::RunnerJob::Run::Backup;
    m_note->showNear(backup ? m_anchors.backup : m_anchors.swap, costume::finishedNote(costume::stateOf(*job)));
    if (m_endWhenDone && m_endingLauncher->runningJobs().isEmpty())
        QMetaObject::invokeMethod(this, std::exchange(m_endWhenDone, {}), Qt::QueuedConnection);
}

bool CostumeRuns::mayEnd(costume::ScriptLauncher &launcher, std::function<void()> end)
{
    const QList<costume::RunnerJob *> running = launcher.runningJobs();
    if (running.isEmpty())
        return true;
    const costume::RunState state = costume::stateOf(*running.first());
    const Message question{
        QStringLiteral("%1还没有完成：已复制 %2 / %3 个文件。\n\n"
                       "选“否”继续复制，完成后修改器自动退出。\n"
                       "选“是”停止复制并退出：正在复制的文件保持原样，但%4不完整。\n\n要停止复制吗？")
            .arg(costume::runName(state.run))
            .arg(state.copied)
            .arg(state.total)
            .arg(state.run == costume::RunnerJob::Run::Backup ? QStringLiteral("备份") : QStringLiteral("服装的更换")),
        QStringLiteral("复制服装文件")};
    if (m_messages.ask(question)) {
        launcher.stopJobs(stopWaitMsecs);
        return true;
    }
    // The run may have ended while the question was open: nothing is left to wait for.
    if (launcher.runningJobs().isEmpty())
        return true;
    // The copy windows show what is left; the program ends when the last run is done.
    m_endingLauncher = &launcher;
    m_endWhenDone = std::move(end);
    for (QWidget *progress : m_window->findChildren<CostumeProgress *>()) {
        progress->show();
        progress->raise();
    }
    return false;
}
