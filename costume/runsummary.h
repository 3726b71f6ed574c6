#pragma once

#include "message.h"
#include "scriptlauncher.h"

#include <QList>
#include <QString>
#include <optional>

// What the player is told of a run of the runner: while it copies, when it ended, and when
// another costume operation would race it. Plain functions of the run's figures, so they are
// the same in the copy window, in the notes and in the tests.
namespace costume {

struct RunState {
    RunnerJob::Run run = RunnerJob::Run::Swap;
    int total = 0;     // files the runner planned to copy
    int copied = 0;
    QList<RunnerJob::Failure> failures;
    bool stopped = false;   // the player stopped it
    bool cutOff = false;    // the runner was killed: copied counts the files known to be copied
};

RunState stateOf(const RunnerJob &job);

// "备份服装文件" or "更换服装".
QString runName(RunnerJob::Run run);
// While it copies: "正在备份服装文件：已复制 3 / 8 个文件".
QString progressText(const RunState &state);
// The copy window's heading after a run that did not copy everything. A backup with any
// failure (a whole folder included, whose files were never counted) is incomplete; a swap
// leaves the files it did not copy as the game had them. A run cut off says so and gives
// the files known to be copied, as the last ones may not have been reported.
QString failureSummary(const RunState &state);
// The note after a run, successful or not.
QString finishedNote(const RunState &state);

// The refusal of a costume operation (`what`) while a run still copies: two runs would copy
// over each other, or a fix would be overwritten by the copy still under way.
std::optional<Message> busyMessage(const ScriptLauncher &launcher, const QString &what);

} // namespace costume
