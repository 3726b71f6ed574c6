#include "savebackuplist.h"

#include "fileaccess.h"
#include "savebackup.h"
#include "savelayout.h"
#include "sessiontexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace savebackuplist {

namespace {

// The bytes the comparison looks at end with the last slot's profile block: only the head of
// a save is read, however long the file (a sparse gigabyte is compared by its first 2 KiB).
constexpr qint64 compareLength = std::max(savelayout::blockBase(savelayout::slotCount, savelayout::Block::Stat) + savelayout::statStride,
                                          savelayout::blockBase(savelayout::slotCount, savelayout::Block::Profile) + savelayout::profileStride);

QByteArray slotBytes(const QByteArray &save, int slot)
{
    using namespace savelayout;
    return save.mid(blockBase(slot, Block::Stat), statStride) + '|'
         + save.mid(blockBase(slot, Block::Profile), profileStride);
}

struct Head {
    qint64 size = 0;
    QByteArray bytes;   // up to compareLength
};

// A file's length and head, read through a file opened already, from its start; nothing when
// it did not open or cannot be read.
std::optional<Head> readHead(const fileaccess::OpenFile &opened)
{
    QFile file;
    if (!opened.lendTo(file) || !file.seek(0))
        return std::nullopt;
    Head head{opened.size(), file.read(compareLength)};
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return head;
}

// The same from an open that never waits (a copy or a save swapped for a pipe is refused, not
// waited on).
std::optional<Head> readHead(const QString &path, const paths::WinePrefixes &prefixes)
{
    return readHead(fileaccess::openRegular(path, fileaccess::Access::Read, prefixes));
}

QString unusable(const std::optional<Head> &head, bool knownOrigin, qint64 currentSize)
{
    if (!head)
        return QStringLiteral("无法读取");
    if (head->size == 0)
        return QStringLiteral("空文件");
    // An earlier version wrote its copies straight under their final names: one cut short by a
    // run that was stopped looks like any other copy but for its length.
    if (!knownOrigin && head->size < currentSize)
        return QStringLiteral("比当前存档短，可能不完整");
    return QString();
}

bool samePath(const QString &a, const QString &b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

QList<int> differingSlots(const QByteArray &a, const QByteArray &b)
{
    QList<int> differing;
    for (int slot = 1; slot <= savelayout::slotCount; ++slot) {
        if (slotBytes(a, slot) != slotBytes(b, slot))
            differing.append(slot);
    }
    return differing;
}

namespace {

// The copies of the save, compared with the save's head as read.
QList<KeptCopy> listAgainst(const SaveBackups &backups, const QString &savePathText, const paths::WinePrefixes &prefixes,
                            const std::optional<Head> &current)
{
    QList<KeptCopy> copies;
    for (const SaveBackups::Kept &kept : backups.copiesOf(savePathText, prefixes)) {
        // A kept copy is in AppDir, the executable's own folder: no drive letter to resolve.
        const std::optional<Head> head = readHead(kept.path, paths::WinePrefixes());
        KeptCopy copy;
        copy.path = kept.path;
        copy.time = kept.time;
        copy.knownOrigin = kept.knownOrigin;
        copy.size = head ? head->size : 0;
        copy.unusable = unusable(head, kept.knownOrigin, current ? current->size : 0);
        if (head)
            copy.differingSlots = differingSlots(head->bytes, current ? current->bytes : QByteArray());
        copies.append(copy);
    }
    return copies;
}

} // namespace

QList<KeptCopy> list(const SaveBackups &backups, const QString &savePathText, const paths::WinePrefixes &prefixes)
{
    if (savePathText.isEmpty())
        return {};
    return listAgainst(backups, savePathText, prefixes, readHead(savePathText, prefixes));
}

QString ownerOf(const QString &savePathText, const paths::WinePrefixes &prefixes)
{
    return SaveBackups::ownerOf(savePathText, prefixes);
}

int keptPerSave()
{
    return SaveBackups::keptPerSave;
}

std::optional<Message> restore(const QString &copyPath, const QString &savePathText, const paths::WinePrefixes &prefixes,
                               SaveBackups &backups, QString *keptNow)
{
    return restore(copyPath, savePathText, prefixes,
                   fileaccess::openRegular(savePathText, fileaccess::Access::ReadWrite, prefixes), backups, keptNow);
}

std::optional<Message> restore(const QString &copyPath, const QString &savePathText, const paths::WinePrefixes &prefixes,
                               fileaccess::OpenFile save, SaveBackups &backups, QString *keptNow)
{
    if (savePathText.isEmpty())
        return messages::emptySavePath;
    const QString copyName = QDir::toNativeSeparators(copyPath);
    const QList<KeptCopy> copies = listAgainst(backups, savePathText, prefixes, readHead(save));
    const auto chosen = std::find_if(copies.begin(), copies.end(), [&](const KeptCopy &c) { return samePath(c.path, copyPath); });
    if (chosen == copies.end())
        return messages::error(sessiontexts::copyNotOfThisSave.arg(copyName));
    if (!chosen->unusable.isEmpty())
        return messages::error(sessiontexts::copyUnusable.arg(copyName, chosen->unusable));

    // The copy stays open from here on: what goes into the save is the file that was checked.
    fileaccess::OpenFile opened = fileaccess::openRegular(copyPath, fileaccess::Access::Read, paths::WinePrefixes());
    const qint64 length = opened.size();
    QFile source;
    if (!opened.handTo(source) || length != chosen->size)
        return messages::error(sessiontexts::copyUnreadable.arg(copyName));
    if (std::optional<Message> refused = backups.keepNow(save))
        return refused;
    // A save that keepNow could not open for writing cannot be written either.
    const QString kept = backups.takeNewCopy();
    if (kept.isEmpty())
        return messages::error(sessiontexts::saveUnwritable.arg(savePathText));
    if (const QString problem = savecopy::replaceSave(source, length, std::move(save), kept); !problem.isEmpty())
        return messages::error(sessiontexts::saveUnwritableBecause.arg(savePathText, problem));
    // Only now that the save holds the copy may older copies go; neither the one read from
    // nor the one just kept.
    backups.prune(savePathText, {kept, copyPath}, prefixes);
    if (keptNow)
        *keptNow = kept;
    return std::nullopt;
}

QString describe(const QList<int> &differing)
{
    if (differing.isEmpty())
        return QStringLiteral("与当前存档相同");
    QStringList numbers;
    for (const int slot : differing)
        numbers.append(QString::number(slot));
    return QStringLiteral("自建武将%1 不同").arg(numbers.join(u'、'));
}

} // namespace savebackuplist
