#pragma once

#include "message.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace costume {
class RunnerJob;
class ScriptLauncher;
}

// What the windows show of one run of the runner (a costume backup or swap): the copy
// window's title and figures, the failures, and the note once it has ended.
struct RunShow {
    struct Failure {
        QString what;
        QString why;
    };
    int id = 0;                // tells the session's runs apart
    bool backup = false;       // a backup's note stands beside the backup button, a swap's beside the commit button
    QString title;             // "备份服装文件" or "更换服装"
    bool running = true;
    bool succeeded = false;    // ended with everything copied
    int total = 0;
    int copied = 0;
    QList<Failure> failures;
    // While it copies, the progress; after a run that did not copy everything, what is missing.
    QString status;
    QString note;              // after the run (empty while it copies)
};

// The session's script launcher and the runs it started, told as data: the windows see the
// figures of each run, never the runner, and when the editor is closed during a copy the
// session says what to ask and carries out the answer.
class CopyRuns : public QObject {
    Q_OBJECT
public:
    // Takes the launcher.
    explicit CopyRuns(costume::ScriptLauncher *launcher);
    ~CopyRuns() override;

    // Another launcher in place of the one held (tests give the runner they built); takes it.
    void useLauncher(costume::ScriptLauncher *launcher);
    costume::ScriptLauncher &launcher() const { return *m_launcher; }

    bool isCopying() const;
    // The question to ask when the player ends the editor while a run copies; nothing when
    // none does. "Yes" stops the copies (stopAll), "no" lets them finish.
    std::optional<Message> endQuestion() const;
    // Stops every run and waits a bounded time for them; true when none copies any more.
    bool stopAll();

    static constexpr int stopWaitMsecs = 10000;

signals:
    void runStarted(const RunShow &run);
    // The run copied a file, or failed one, or ended (run.running is then false).
    void runChanged(const RunShow &run);

private:
    void watch(costume::RunnerJob *job);
    static RunShow showOf(int id, const costume::RunnerJob &job);

    costume::ScriptLauncher *m_launcher = nullptr;
    int m_lastId = 0;
};
