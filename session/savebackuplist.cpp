#include "savebackuplist.h"

#include "paths.h"
#include "savebackup.h"
#include "savelayout.h"
#include "textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace savebackuplist {

namespace {

// No save comes near this; a bigger file in the backup folder is no copy of one.
constexpr qint64 readLimit = 64 * 1024 * 1024;

QByteArray slotBytes(const QByteArray &save, int slot)
{
    using namespace savelayout;
    return save.mid(blockBase(slot, Block::Stat), statStride) + '|'
         + save.mid(blockBase(slot, Block::Profile), profileStride);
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

QList<KeptCopy> list(const QString &backupDir, const QString &savePathText)
{
    QList<KeptCopy> copies;
    if (savePathText.isEmpty())
        return copies;
    const QString name = QFileInfo(paths::fsPath(savePathText)).fileName();
    const QByteArray current = textfile::readAll(savePathText, readLimit).value_or(QByteArray());
    // The names SaveBackups gives: "<file name>.<yyyyMMdd-HHmmss>", "-2" and on within a second.
    static const QRegularExpression stamp(QStringLiteral("^\\.(\\d{8}-\\d{6})(?:-(\\d{1,9}))?$"));
    const QDir dir(backupDir);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files, QDir::Name)) {
        if (!info.fileName().startsWith(name))
            continue;
        const QRegularExpressionMatch match = stamp.match(QStringView(info.fileName()).mid(name.size()));
        if (!match.hasMatch())
            continue;
        KeptCopy copy;
        copy.path = info.filePath();
        copy.time = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        copy.size = info.size();
        if (const std::optional<QByteArray> bytes = textfile::readAll(info.filePath(), readLimit))
            copy.differingSlots = differingSlots(*bytes, current);
        copies.append(copy);
    }
    // Newest first; within a second the later number ("-10" after "-2").
    std::stable_sort(copies.begin(), copies.end(), [](const KeptCopy &a, const KeptCopy &b) {
        if (a.time != b.time)
            return a.time > b.time;
        return a.path.size() != b.path.size() ? a.path.size() > b.path.size() : a.path > b.path;
    });
    return copies;
}

Restored restore(const QString &copyPath, const QString &savePathText, SaveBackups &backups)
{
    Restored result;
    const auto fail = [&result](const QString &why) {
        result.message = Message{QStringLiteral("%1，存档没有改动。").arg(why), messages::errorTitle};
        return result;
    };
    if (savePathText.isEmpty()) {
        result.message = messages::emptySavePath;
        return result;
    }
    const std::optional<QByteArray> bytes = textfile::readAll(copyPath, readLimit);
    if (!bytes)
        return fail(QStringLiteral("无法读取备份文件 %1").arg(QDir::toNativeSeparators(copyPath)));
    if (std::optional<Message> refused = backups.keepNow(savePathText)) {
        result.message = refused;
        return result;
    }
    const QString keptNow = backups.takeNewCopy();
    if (textfile::replaceWithBytes(savePathText, *bytes) != textfile::WriteResult::Ok)
        return fail(QStringLiteral("无法写入存档文件 %1").arg(savePathText));
    result.note = QStringLiteral("已用备份 %1 还原存档").arg(QFileInfo(copyPath).fileName());
    if (!keptNow.isEmpty())
        result.note += QStringLiteral("\n还原前的存档已备份到：%1").arg(QDir::toNativeSeparators(keptNow));
    return result;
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
