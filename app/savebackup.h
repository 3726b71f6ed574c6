#pragma once

#include "message.h"

#include <QSet>
#include <QString>
#include <optional>
#include <utility>

// Keeps a copy of a save file as it was before the editor's first write to it in a run,
// in AppDir\backup\ (never beside the game's files), as "<file name>.<yyyyMMdd-HHmmss>".
// The newest copies per file name are kept; older ones are removed.
class SaveBackups {
public:
    static constexpr int keptPerName = 20;

    explicit SaveBackups(QString appDir);

    // Call before writing to the save file named by the path text. Copies the file the
    // first time it is asked for it in this run; a message means the copy could not be made
    // and nothing may be written. A missing file needs no copy (the write reports it).
    std::optional<Message> beforeWrite(const QString &savePathText);

    // Copies the file now, even when this run copied it before: before a kept copy is put
    // back, the file as it is becomes a kept copy too. A message when it could not be copied.
    std::optional<Message> keepNow(const QString &savePathText);

    QString backupDir() const;

    // The copy the last beforeWrite made, and forgets it: empty when that call made none
    // (the file was copied earlier in this run, or needed no copy).
    QString takeNewCopy() { return std::exchange(m_lastCopy, QString()); }

private:
    std::optional<Message> copy(const QString &savePathText, bool evenIfDone);

    QString m_appDir;
    QSet<QString> m_done;   // canonical paths already copied in this run
    QString m_lastCopy;
};
