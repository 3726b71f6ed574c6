#pragma once

#include "message.h"
#include "paths.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class QFile;
class QFileDevice;

namespace fileaccess {
class OpenFile;
}

// Keeps a copy of a save file as it was before the editor's first write to it in a run,
// in AppDir\backup\ (never beside the game's files). Each save has a folder of its own there,
// named from its file name and a short hash of its full path, with the full path written in
// it (存档路径.txt): two saves of one name (the same game in two Wine prefixes) never share
// copies. A copy is "<file name>.<yyyyMMdd-HHmmss>" in that folder, written under a temporary
// name, flushed to disk and only then renamed to that name, so a name always holds a whole copy.
// It keeps the save's modification time.
// Copies an earlier version made directly in backup\, named by the file name alone, may be any
// save's of that name: they are listed as of unknown origin and never removed here.
class SaveBackups {
public:
    static constexpr int keptPerSave = 20;
    // The file in a save's folder that names the save by its full path.
    static inline const QString ownerFileName = QStringLiteral("存档路径.txt");

    explicit SaveBackups(QString appDir);

    // Call before writing to the save file named by the path text. Copies the file the
    // first time it is asked for it in this run; a message means the copy could not be made
    // and nothing may be written. A missing file needs no copy (the write reports it).
    std::optional<Message> beforeWrite(const QString &savePathText, const paths::WinePrefixes &prefixes);
    // The same for the save opened for the write (ReadWrite): the copy is read through that
    // file, the path is not opened again.
    std::optional<Message> beforeWrite(const fileaccess::OpenFile &save);

    // Copies the file now, even when this run copied it before: before a kept copy is put
    // back, the file as it is becomes a kept copy too. A message when it could not be copied.
    std::optional<Message> keepNow(const QString &savePathText, const paths::WinePrefixes &prefixes);
    // The same for the save opened for the restore (ReadWrite): the copy is read through that file.
    std::optional<Message> keepNow(const fileaccess::OpenFile &save);

    // Call once a write into the save has succeeded: removes the save's oldest copies beyond
    // keptPerSave, never one of `keep` (the copy just made, the copy a restore read from), and
    // the leftovers of stopped writes beside the save (sidefiles::removeLeftoversOf).
    // Copying never removes anything, so a write that fails finds every copy still there.
    void prune(const QString &savePathText, const QStringList &keep, const paths::WinePrefixes &prefixes);

    QString backupDir() const;

    // The full path the save's copies belong to (links resolved); empty when the path names
    // no file.
    static QString ownerOf(const QString &savePathText, const paths::WinePrefixes &prefixes);

    struct Kept {
        QString path;
        QDateTime time;          // from the name
        bool knownOrigin = true; // false: an earlier version's copy, kept by file name alone
    };
    // The save's copies, newest first: those of its own folder, then those of unknown origin.
    QList<Kept> copiesOf(const QString &savePathText, const paths::WinePrefixes &prefixes) const;

    // The copy the last beforeWrite or keepNow made, and forgets it: empty when that call made
    // none (the file was copied earlier in this run, or needed no copy).
    QString takeNewCopy() { return std::exchange(m_lastCopy, QString()); }

private:
    std::optional<Message> copy(const fileaccess::OpenFile &opened, bool evenIfDone);
    // The folder of the save's copies (it may not exist yet); empty when no owner.
    QString folderOf(const QString &owner) const;

    QString m_appDir;
    QSet<QString> m_done;   // canonical paths already copied in this run
    QString m_lastCopy;
};

namespace savecopy {

// Copies the open file's bytes into out, from the start, and sets out's length to the source's
// length as it was when opened (`length`). The holes of a sparse file stay holes: only its data
// is read and written. A source that ends early fails the copy. Empty when copied, else why not.
QString copyData(QFile &source, qint64 length, QFileDevice &out);

// Replaces the whole save with the open copy's bytes, holes kept, never loading it whole. The
// new content takes the save's place as a commit's does (replaceThroughCopy: the save's owner,
// mode, attributes and ACL, renamed over the save only while the name leads to it, unchanged),
// so a failure leaves the save as it was; only a regular file (or a link to one) is replaced,
// the one that was checked. Where no copy can take its place (the folder refuses new files,
// the save has other names, or what it has cannot be given to a copy), a writable save is
// rewritten in place, and on a failure put back from `previous` (a whole copy of the save as it
// was). Empty when done, else why not.
QString replaceSave(QFile &copy, qint64 length, const QString &savePathText, const QString &previous,
                    const paths::WinePrefixes &prefixes);

// The same for the save opened already for ReadWrite (openRegular of the path text): the file
// checked and kept before is the one replaced; the path is not opened again.
QString replaceSave(QFile &copy, qint64 length, fileaccess::OpenFile existing, const QString &previous);

} // namespace savecopy
