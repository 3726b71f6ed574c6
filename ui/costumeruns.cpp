#include "costumeruns.h"

#include "copyruns.h"
#include "costumeprogress.h"
#include "message.h"
#include "writenote.h"

#include <QWidget>

CostumeRuns::CostumeRuns(QWidget *window, CopyRuns &runs, MessageSink &messages, WriteNote *note, Anchors anchors)
    : QObject(window)
    , m_window(window)
    , m_runs(runs)
    , m_messages(messages)
    , m_note(note)
    , m_anchors(anchors)
{
    connect(&runs, &CopyRuns::runStarted, this,
            [this](const RunShow &run) { CostumeProgress::watch(m_runs, run, m_window); });
    connect(&runs, &CopyRuns::runChanged, this, [this](const RunShow &run) {
        if (!run.running)
            runEnded(run);
    });
}

void CostumeRuns::runEnded(const RunShow &run)
{
    m_note->showNear(run.backup ? m_anchors.backup : m_anchors.swap, run.note);
    if (m_endWhenDone && !m_runs.isCopying())
        QMetaObject::invokeMethod(this, std::exchange(m_endWhenDone, {}), Qt::QueuedConnection);
}

bool CostumeRuns::mayEnd(std::function<void()> end)
{
    const std::optional<Message> question = m_runs.endQuestion();
    if (!question)
        return true;
    if (m_messages.ask(*question)) {
        m_runs.stopAll();
        return true;
    }
    // The run may have ended while the question was open: nothing is left to wait for.
    if (!m_runs.isCopying())
        return true;
    // The copy windows show what is left; the program ends when the last run is done.
    m_endWhenDone = std::move(end);
    for (QWidget *progress : m_window->findChildren<CostumeProgress *>()) {
        progress->show();
        progress->raise();
    }
    return false;
}
