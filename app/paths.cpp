#include "paths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <algorithm>

namespace paths {

namespace {

#ifndef Q_OS_WIN
// Drive letters are the system's own on Windows; everything down to withSlashes serves the
// case lookup and the Wine prefixes' drives elsewhere.
QString joined(const QString &dir, const QString &name)
{
    if (dir.isEmpty())
        return name;
    if (dir.endsWith(u'/'))
        return dir + name;
    return dir + u'/' + name;
}

// The entry of dir whose name equals name without regard to case, or name itself.
QString caseInsensitiveEntry(const QString &dir, const QString &name)
{
    const QDir directory(dir.isEmpty() ? QStringLiteral(".") : dir);
    const QStringList entries = directory.entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                    | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return name;
}

// Follows path component by component from its start, taking for each component that
// does not exist with its exact case the entry of another case, where there is one.
QString withFoundCase(const QString &path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const QStringList parts = path.split(u'/');
    QString resolved = path.startsWith(u'/') ? QStringLiteral("/") : QString();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        if (part.isEmpty()) {
            // A doubled or trailing separator stays where it was typed.
            if (i > 0 && !resolved.endsWith(u'/'))
                resolved += u'/';
            continue;
        }
        if (part == u"." || part == u"..") {
            resolved = joined(resolved, part);
            continue;
        }
        QString candidate = joined(resolved, part);
        if (!QFileInfo::exists(candidate))
            candidate = joined(resolved, caseInsensitiveEntry(resolved, part));
        resolved = candidate;
    }
    return resolved;
}

#endif

#ifndef Q_OS_WIN

// "C:", "c:/…" or "C:\…" (backslashes already turned): a drive root or a path from one.
// "C:name" is relative to the drive's current folder, which outside a Windows process is its
// root. Either way a path on a drive, never a folder "C:" of the current folder.
bool hasDriveLetter(const QString &path)
{
    return path.size() >= 2 && path[0].isLetter() && path[0].unicode() < 128 && path[1] == u':';
}

// The path below the drive's root, with "." and ".." taken as Windows takes them, by the text
// alone and before any link is followed: ".." at the drive's root stays there, so no text
// leads above the folder the drive stands for. A trailing separator is kept.
QString belowDriveRoot(const QString &path)
{
    QStringList kept;
    for (const QString &part : path.mid(2).split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..") {
            if (!kept.isEmpty())
                kept.removeLast();
        } else if (part != u".") {
            kept.append(part);
        }
    }
    QString rest = kept.join(u'/');
    if (!rest.isEmpty() && path.endsWith(u'/'))
        rest += u'/';
    return rest;
}

// The folder a prefix's drive link leads to; empty when the prefix has no such drive.
QString driveFolder(const QString &prefix, const QString &drive)
{
    const QString devices = withFoundCase(joined(prefix, QStringLiteral("dosdevices")));
    const QString target = QFileInfo(joined(devices, caseInsensitiveEntry(devices, drive))).canonicalFilePath();
    return QFileInfo(target).isDir() ? target : QString();
}

// The path through the first prefix in which it exists, else through the first that has
// its drive; nothing when no prefix has the drive. Wine names its links "c:", but the
// letter is matched in any case, as every other component is.
std::optional<QString> throughWinePrefix(const QString &path, const WinePrefixes &prefixes)
{
    const QString drive = path.left(2).toLower();
    const QString rest = belowDriveRoot(path);
    std::optional<QString> first;
    for (const QString &prefix : prefixes.folders) {
        const QString target = driveFolder(prefix, drive);
        if (target.isEmpty())
            continue;
        const QString candidate = rest.isEmpty() ? target : withFoundCase(joined(target, rest));
        if (QFileInfo::exists(candidate))
            return candidate;
        if (!first)
            first = candidate;
    }
    return first;
}

// A typed or pasted "~" or "~/…" stands for the home folder, as a shell takes it; "~name"
// and a "~" further in are names like any other.
QString withSlashes(const QString &programPath)
{
    QString path = programPath;
    path.replace(u'\\', u'/');
    if (path == u"~" || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    return path;
}
#endif

// The prefixes go one per line: a folder's name may hold any character but a line end.
QString handedVariable()
{
    return QStringLiteral("VARNOW_WINE_PREFIXES");
}

} // namespace

QString plainPath(const QString &programPath, const WinePrefixes &prefixes)
{
#ifdef Q_OS_WIN
    Q_UNUSED(prefixes);
    return programPath;
#else
    const QString path = withSlashes(programPath);
    // "C:/…" as it stands is a folder "C:" of the current folder, which must never stand in
    // for the drive of a Wine prefix; fsPath walks a path only where it is missing as typed.
    if (hasDriveLetter(path))
        return fsPath(programPath, prefixes);
    return path;
#endif
}

QString fsPath(const QString &programPath, const WinePrefixes &prefixes)
{
#ifdef Q_OS_WIN
    Q_UNUSED(prefixes);
    return programPath;
#else
    const QString path = withSlashes(programPath);
    // A drive no prefix has is nowhere: the empty path opens and creates nothing.
    if (hasDriveLetter(path))
        return throughWinePrefix(path, prefixes).value_or(QString());
    return withFoundCase(path);
#endif
}

std::optional<QString> missingWineDrive(const QString &programPath, const WinePrefixes &prefixes)
{
#ifdef Q_OS_WIN
    Q_UNUSED(programPath);
    Q_UNUSED(prefixes);
    return std::nullopt;
#else
    const QString path = withSlashes(programPath);
    if (!hasDriveLetter(path))
        return std::nullopt;
    const QString drive = path.left(2).toLower();
    if (std::any_of(prefixes.folders.cbegin(), prefixes.folders.cend(),
                    [&](const QString &prefix) { return !driveFolder(prefix, drive).isEmpty(); }))
        return std::nullopt;
    return QStringLiteral("找不到 Wine 的 %1 盘（没有找到含有这个盘的 Wine 前缀）").arg(drive.toUpper());
#endif
}

void handWinePrefixesTo(QProcessEnvironment &environment, const WinePrefixes &prefixes)
{
    environment.insert(handedVariable(), prefixes.folders.join(u'\n'));
}

WinePrefixes handedWinePrefixes(const QProcessEnvironment &environment)
{
    return {environment.value(handedVariable()).split(u'\n', Qt::SkipEmptyParts)};
}

} // namespace paths

std::optional<QString> GameDir(const QString &gameExecutableText)
{
    using gamelayout::executableNameLength;
    if (gameExecutableText.size() < executableNameLength)
        return std::nullopt;
    return gameExecutableText.chopped(executableNameLength);
}
