#include "sidefiles.h"

#include "paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <optional>

namespace sidefiles {

namespace {

// The random part of a temporary name: Qt's temporary files take six letters, the system's
// six letters or digits. A word a player puts after a name ("backup", "Backup", "OLD123")
// rarely mixes cases: a leftover to remove must show at least two capitals and two small
// letters, which most random parts do; one that does not is only never offered as a save.
bool looksRandom(QStringView part)
{
    int upper = 0;
    int lower = 0;
    for (const QChar c : part) {
        upper += c >= u'A' && c <= u'Z';
        lower += c >= u'a' && c <= u'z';
    }
    return upper >= 2 && lower >= 2;
}

// A temporary file's name: a name, ".", then six letters or digits. Split by hand, not by a
// regular expression: the game search calls this on its own thread, and a regular expression
// used there leaves a per-thread matching stack that Qt for Windows frees badly at the
// thread's end.
struct TemporaryName {
    QStringView name;   // the file it stands beside
    QStringView part;   // the six random characters
};

std::optional<TemporaryName> temporaryName(QStringView entry)
{
    constexpr qsizetype partLength = 6;
    if (entry.size() < partLength + 2 || entry[entry.size() - partLength - 1] != u'.')
        return std::nullopt;
    const QStringView part = entry.right(partLength);
    const bool plain = std::all_of(part.begin(), part.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    });
    if (!plain)
        return std::nullopt;
    return TemporaryName{entry.chopped(partLength + 1), part};
}

// The endings of the files the program writes whole in its own folders, and the time a kept
// save's name ends with.
bool isProgramFileName(const QString &name)
{
    static const QRegularExpression own(QStringLiteral("\\.(txt|dat|bat|jpg|bmp|undo|\\d{8}-\\d{6}(-\\d{1,9})?)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    return own.match(name).hasMatch();
}

// Last touched: a change of its content or of its times. Either shows a writer still at work
// (a kept copy is given the save's old modification time before it takes its name).
bool untouchedSince(const QFileInfo &file, const QDateTime &since)
{
    QDateTime last = file.lastModified();
    for (const QDateTime &time : {file.metadataChangeTime(), file.birthTime()}) {
        if (time.isValid() && time > last)
            last = time;
    }
    return last.isValid() && last < since;
}

int removeWhere(const QString &folder, const QDateTime &now, const std::function<bool(const QString &)> &isLeftover)
{
    int removed = 0;
    const QDateTime since = now.addSecs(-leftoverAgeSeconds);
    const QDir dir(folder);
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        if (file.isFile() && !file.isSymLink() && isLeftover(file.fileName()) && untouchedSince(file, since)
            && QFile::remove(file.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace

QString nameStem(const QString &fileName)
{
    QString stem = fileName;
    while (stem.toUtf8().size() > nameStemBytes)
        stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
    return stem;
}

QString newCopyPrefix(const QString &fileName)
{
    return u'.' + nameStem(fileName) + QStringLiteral(".new-");
}

bool isTemporary(const QString &folder, const QString &name)
{
    if (name.startsWith(u'.') && name.contains(QStringLiteral(".new-")))
        return true;
    const std::optional<TemporaryName> temporary = temporaryName(name);
    return temporary && QFileInfo::exists(QDir(folder).filePath(temporary->name.toString()));
}

int removeLeftoversOf(const QString &filePath, const QDateTime &now)
{
    const QFileInfo file(filePath);
    const QString prefix = newCopyPrefix(file.fileName());
    const QString name = file.fileName();
    return removeWhere(file.path(), now, [&](const QString &entry) {
        if (entry.startsWith(prefix)) {
            const QStringView part = QStringView(entry).mid(prefix.size());
            return !part.isEmpty() && part.size() <= 6
                   && std::all_of(part.begin(), part.end(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 0x80; });
        }
        const std::optional<TemporaryName> temporary = temporaryName(entry);
        return temporary && temporary->name == name && looksRandom(temporary->part)
               && std::none_of(temporary->part.begin(), temporary->part.end(), [](QChar c) { return c.isDigit(); });
    });
}

int removeProgramLeftovers(const QString &appDir, const QDateTime &now)
{
    const auto isLeftover = [](const QString &entry) {
        const std::optional<TemporaryName> temporary = temporaryName(entry);
        return temporary && isProgramFileName(temporary->name.toString()) && looksRandom(temporary->part);
    };
    const paths::WinePrefixes none;   // AppDir is the executable's own folder: no drive letter
    QStringList folders{paths::fsPath(appDir, none)};
    for (const QString &kept : {QStringLiteral("\\3"), QStringLiteral("\\backup")}) {
        const QDir dir(paths::fsPath(paths::appFile(appDir, kept), none));
        if (!dir.exists())
            continue;
        folders.append(dir.path());
        for (const QString &below : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
            folders.append(dir.filePath(below));
    }
    int removed = 0;
    for (const QString &folder : std::as_const(folders))
        removed += removeWhere(folder, now, isLeftover);
    return removed;
}

} // namespace sidefiles
