#pragma once

#include "message.h"
#include "paths.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class SaveBackups;

namespace fileaccess {
class OpenFile;
}

// The kept copies of a save in AppDir\backup, as a player chooses one to put back.
namespace savebackuplist {

struct KeptCopy {
    QString path;            // the copy's file
    QDateTime time;          // when it was kept, from its name
    qint64 size = 0;
    QList<int> differingSlots;   // slots 1..4 whose bytes differ from the current save
    // False for a copy an earlier version kept by the file name alone: it may be another
    // save's of the same name.
    bool knownOrigin = true;
    // Why it cannot be put back (unreadable, empty, shorter than the save); empty when it can.
    QString unusable;
};

// The copies of the save named by the path text, newest first; empty when there are none.
QList<KeptCopy> list(const SaveBackups &backups, const QString &savePathText, const paths::WinePrefixes &prefixes);

// The full path the save's copies belong to (links resolved); empty when the path names no file.
QString ownerOf(const QString &savePathText, const paths::WinePrefixes &prefixes);

// How many copies of one save are kept: a write that succeeded removes the oldest beyond them.
int keptPerSave();

// The slots whose stat or profile bytes differ between two saves (a slot one of them is too
// short for differs when the other holds it).
QList<int> differingSlots(const QByteArray &a, const QByteArray &b);

// Puts the copy back: the save as it is now is kept as a copy first, then the whole save is
// replaced by the copy's bytes. Only a copy the list offers for this save is put back.
// Nothing on success, and `keptNow` (when given) names the copy of the save as it was; a
// message on failure, and then the save is as it was and the chosen copy still there.
std::optional<Message> restore(const QString &copyPath, const QString &savePathText, const paths::WinePrefixes &prefixes,
                               SaveBackups &backups, QString *keptNow = nullptr);

// The same through the save opened already for ReadWrite (openRegular of the path text): the
// save compared with the copy, kept and replaced is that one file, whatever the path names by then.
std::optional<Message> restore(const QString &copyPath, const QString &savePathText, const paths::WinePrefixes &prefixes,
                               fileaccess::OpenFile save, SaveBackups &backups, QString *keptNow = nullptr);

// The differing slots as text for the list: "自建武将1、3 不同", "与当前存档相同".
QString describe(const QList<int> &differing);

} // namespace savebackuplist
