#pragma once

#include <QObject>
#include <functional>

class CopyRuns;
class MessageSink;
class QWidget;
class WriteNote;
struct RunShow;

// The main window's side of the runner's runs: each run gets its copy window and, when it
// ends, a note beside the button that started it; at exit, a run that still copies is named
// and the player chooses to wait for it or to stop it, never to lose it unseen.
class CostumeRuns : public QObject {
    Q_OBJECT
public:
    struct Anchors {
        const QWidget *backup = nullptr;   // the note of a backup stands beside this button
        const QWidget *swap = nullptr;     // and that of a swap beside the commit button
    };
    CostumeRuns(QWidget *window, CopyRuns &runs, MessageSink &messages, WriteNote *note, Anchors anchors);

    // True when the program may end now (no run copies, or the player stopped them);
    // otherwise `end` runs once the last run has finished.
    bool mayEnd(std::function<void()> end);

private:
    void runEnded(const RunShow &run);

    QWidget *m_window;
    CopyRuns &m_runs;
    MessageSink &m_messages;
    WriteNote *m_note;
    Anchors m_anchors;
    std::function<void()> m_endWhenDone;
};
