#pragma once

#include "scriptlauncher.h"

// A launcher for tests that records the scripts it was asked to start, and the folders they
// were allowed to copy in, and starts nothing.
class RecordingLauncher : public costume::ScriptLauncher {
public:
    using costume::ScriptLauncher::ScriptLauncher;
    std::optional<Message> start(const QStringList &scriptPaths) override
    {
        started.append(scriptPaths);
        return std::nullopt;
    }
    std::optional<Message> startCopying(const QStringList &scriptPaths, const QStringList &folders) override
    {
        allowedFolders.append(folders);
        return start(scriptPaths);
    }
    QList<QStringList> started;
    QList<QStringList> allowedFolders;
};
