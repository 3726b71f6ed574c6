#pragma once

#include "scriptlauncher.h"

// A launcher for tests that records the scripts it was asked to start and starts nothing.
class RecordingLauncher : public costume::ScriptLauncher {
public:
    using costume::ScriptLauncher::ScriptLauncher;
    std::optional<Message> start(const QStringList &scriptPaths) override
    {
        started.append(scriptPaths);
        return std::nullopt;
    }
    QList<QStringList> started;
};
