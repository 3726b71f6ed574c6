#include "fileaccess.h"
#include "fileaccess_p.h"

#include "gamelayout.h"
#include "stringview.h"

#include <algorithm>
#include <utility>

namespace fileaccess {

namespace {

std::function<void(const QString &)> &beforeOpenHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

} // namespace

namespace detail {

void runHook(const QString &path)
{
    if (const auto &hook = beforeOpenHook())
        hook(path);
}

std::optional<QStringList> namesBelow(const QString &root, const QString &programPath)
{
    if (!programPath.startsWith(root))
        return std::nullopt;
    QString rest = programPath.sliced(root.size());
    rest.replace(u'\\', u'/');
    QStringList names = rest.split(u'/', Qt::SkipEmptyParts);
    names.removeAll(QStringLiteral("."));
    if (names.contains(QStringLiteral("..")))
        return std::nullopt;
    return names;
}

} // namespace detail

void setBeforeOpenHook(std::function<void(const QString &fsPath)> hook)
{
    beforeOpenHook() = std::move(hook);
}

QString confinedRoot(const QString &programPath)
{
    QString text = programPath;
    text.replace(u'/', u'\\');
    const QString data = u'\\' + toQString(gamelayout::dataFolder);
    const qsizetype game = text.lastIndexOf(data, -1, Qt::CaseInsensitive);
    if (game >= 0)
        return programPath.first(game + 1);
    // Not in the game: the folder that holds the path.
    const qsizetype separator = text.lastIndexOf(u'\\');
    return separator < 0 ? QString() : programPath.first(separator);
}

bool namesWindowsDevice(const QString &path)
{
    QString text = path;
    text.replace(u'/', u'\\');
    // The device namespace: "\\.\COM1", "\\.\pipe\…", "\\?\GLOBALROOT\Device\…". A long path
    // ("\\?\C:\…") or a share ("\\?\UNC\…") is a file's path like any other.
    if (text.startsWith(u"\\\\.\\") || text.startsWith(u"\\\\?\\GLOBALROOT", Qt::CaseInsensitive))
        return true;
    QString name = text.sliced(text.lastIndexOf(u'\\') + 1);
    if (name.size() >= 2 && name[1] == u':' && name[0].isLetter())
        name.remove(0, 2);   // "C:CON" is CON on the drive's current folder
    // Windows takes "CON.txt", "nul ", "COM1.tar.gz" and "aux:stream" for the device itself:
    // the name up to its first dot or colon, trailing spaces dropped.
    for (const QChar end : {QChar(u'.'), QChar(u':')}) {
        if (const qsizetype at = name.indexOf(end); at >= 0)
            name.truncate(at);
    }
    while (name.endsWith(u' '))
        name.chop(1);
    name = name.toUpper();
    static const QStringList reserved{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                      QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (reserved.contains(name))
        return true;
    // COM1-COM9 and LPT1-LPT9, also with the superscript digits ¹ ² ³ that Windows counts too.
    if (name.size() == 4 && (name.startsWith(u"COM") || name.startsWith(u"LPT"))) {
        const QChar digit = name[3];
        return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
    }
    return false;
}

} // namespace fileaccess
