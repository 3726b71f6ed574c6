#include "paths.h"

#include <QDir>
#include <QFileInfo>

namespace paths {

namespace {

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

} // namespace

QString plainPath(const QString &programPath)
{
#ifdef Q_OS_WIN
    return programPath;
#else
    QString path = programPath;
    path.replace(u'\\', u'/');
    return path;
#endif
}

QString fsPath(const QString &programPath)
{
#ifdef Q_OS_WIN
    return programPath;
#else
    const QString path = plainPath(programPath);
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
#endif
}

} // namespace paths

std::optional<QString> GameDir(const QString &gameExecutableText)
{
    constexpr qsizetype executableNameLength = 23;
    if (gameExecutableText.size() < executableNameLength)
        return std::nullopt;
    return gameExecutableText.chopped(executableNameLength);
}
