#pragma once

#include "scriptlauncher.h"

// A launcher for tests that records the scripts it was asked to start, the folders they
// were allowed to copy in and the kind of run, and starts nothing.
class RecordingLauncher : public costume::ScriptLauncher {
public:
    using costume::ScriptLauncher::ScriptLauncher;
    std::optional<Message> start(const QStringList &scriptPaths, costume::RunnerJob::Run run) override
    {
        started.append(scriptPaths);
        runs.append(run);
        return std::nullopt;
    }
    std::optional<Message> startCopying(const QStringList &scriptPaths, const QStringList &folders,
                                        costume::RunnerJob::Run run, const paths::WinePrefixes &prefixes) override
    {
        allowedFolders.append(folders);
        handedPrefixes.append(prefixes);
        return start(scriptPaths, run);
    }
    QList<QStringList> started;
    QList<QStringList> allowedFolders;
    QList<paths::WinePrefixes> handedPrefixes;   // what each run would hand the runner
    QList<costume::RunnerJob::Run> runs;   // what each start was for
};
