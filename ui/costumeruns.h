#pragma once

#include <QObject>
#include <functional>

class MessageSink;
class QWidget;
class WriteNote;
namespace costume {
class RunnerJob;
class ScriptLauncher;
}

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
    CostumeRuns(QWidget *window, MessageSink &messages, WriteNote *note, Anchors anchors);

    void watch(costume::RunnerJob *job);

    // True when the program may end now (no run copies, or the player stopped them);
    // otherwise `end` runs once the last run has finished.
    bool mayEnd(costume::ScriptLauncher &launcher, std::function<void()> end);

    static constexpr int stopWaitMsecs = 10000;

private:
    void runEnded(costume::RunnerJob *job);

    QWidget *m_window;
    MessageSink &m_messages;
    WriteNote *m_note;
    Anchors m_anchors;
    costume::ScriptLauncher *m_endingLauncher = nullptr;
    std::function<void()> m_endWhenDone;
};
