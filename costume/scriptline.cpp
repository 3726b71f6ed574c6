#include "scriptline.h"

#include "costumerule.h"
#include "paths.h"
#include "stringview.h"

#include <QDir>

namespace costume {

// Why Windows would take a file name for something other than a file of that name: a device
// ("NUL", "CON.xkm", "COM1"), a stream of another file ("x.xkm:s"), a name it cuts short
// (a trailing dot or blank: "x.xkm." is "x.xkm"), or characters no name may hold. Nothing
// for a plain name. The folders of a line are those the editor allows, so only the name is
// the script's own.
std::optional<QString> unusableFileName(const QString &name)
{
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c == u':' || c == u'<' || c == u'>' || c == u'|')
            return QStringLiteral("文件名中有 Windows 文件名不能有的字符");
    }
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return QStringLiteral("文件名以点或空格结尾，Windows 会把它当作另一个文件");
    // A device name is the device with any extension, and with blanks before it.
    const QString stem = name.first(name.contains(u'.') ? name.indexOf(u'.') : name.size()).trimmed().toUpper();
    static const QStringList devices{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                     QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    const bool numbered = stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT"))
                          && (stem[3].isDigit() || stem[3] == u'¹' || stem[3] == u'²' || stem[3] == u'³');
    if (devices.contains(stem) || numbered)
        return QStringLiteral("文件名是 Windows 的设备名");
    return std::nullopt;
}

namespace {

const QString wildcardName = toQString(allFiles);

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Moves pos past any blanks.
void skipBlanks(QStringView line, qsizetype &pos)
{
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
}

ScriptLine refused(const QString &reason)
{
    ScriptLine line;
    line.kind = ScriptLine::Kind::Refused;
    line.reason = reason;
    return line;
}

// Reads a quoted path at pos; moves pos past the closing quote.
bool readQuoted(QStringView line, qsizetype &pos, QString &raw)
{
    if (pos >= line.size() || line[pos] != u'"')
        return false;
    const qsizetype close = line.indexOf(u'"', pos + 1);
    if (close < 0)
        return false;
    raw = line.sliced(pos + 1, close - pos - 1).toString();
    pos = close + 1;
    return true;
}

// "%%" is one "%"; a lone "%" would start a variable for the command interpreter.
bool unescapePercent(const QString &raw, QString &path)
{
    path.clear();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != u'%') {
            path += raw[i];
            continue;
        }
        if (i + 1 >= raw.size() || raw[i + 1] != u'%')
            return false;
        path += u'%';
        ++i;
    }
    return true;
}

// A path that ends in "\*.*" names every file of its folder; any other wildcard is refused.
bool splitWildcard(const QString &path, QString &folder, bool &wildcard)
{
    wildcard = path.endsWith(u'\\' + wildcardName);
    folder = wildcard ? path.chopped(wildcardName.size() + 1) : path;
    return !folder.contains(u'*') && !folder.contains(u'?') && !folder.isEmpty();
}

// The segments of a path, "/" read as "\\" and empty segments (doubled separators) left out.
QStringList segmentsOf(const QString &path)
{
    QString text = path;
    text.replace(u'/', u'\\');
    return text.split(u'\\', Qt::SkipEmptyParts);
}

bool sameSegments(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

bool startsAtRoot(const QString &path)
{
    return path.startsWith(u'\\') || path.startsWith(u'/');
}

// Names are compared without case, as the game's platform does. On a disk that keeps case
// apart, "app\1" and "App\1" can both exist: the folder is the allowed one only when both
// texts lead to the same folder on disk.
bool sameFolderOnDisk(const QString &folder, const QString &allowed, const paths::WinePrefixes &prefixes)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    Q_UNUSED(allowed);
    Q_UNUSED(prefixes);
    return true;
#else
    return QDir::cleanPath(paths::fsPath(folder, prefixes)) == QDir::cleanPath(paths::fsPath(allowed, prefixes));
#endif
}

// Whether the folder of segments (rooted or not) is one of the allowed ones.
bool isAllowedFolder(const QStringList &folder, bool rooted, const QStringList &allowedFolders,
                     const paths::WinePrefixes &prefixes)
{
    const QString folderText = (rooted ? QStringLiteral("\\") : QString()) + folder.join(u'\\');
    for (const QString &allowed : allowedFolders) {
        if (startsAtRoot(allowed) == rooted && sameSegments(folder, segmentsOf(allowed))
            && sameFolderOnDisk(folderText, allowed, prefixes))
            return true;
    }
    return false;
}

std::optional<QString> pathOutside(const QString &path, bool wildcard, const QStringList &allowedFolders,
                                   const paths::WinePrefixes &prefixes)
{
    QStringList segments = segmentsOf(path);
    for (const QString &segment : segments) {
        if (segment == u"." || segment == u"..")
            return QStringLiteral("路径中不能有 . 或 .. ：%1").arg(path);
    }
    // A file line names a file in the folder; a "*.*" line names the folder itself.
    if (!wildcard) {
        if (segments.isEmpty() || path.endsWith(u'\\') || path.endsWith(u'/'))
            return QStringLiteral("路径没有文件名：%1").arg(path);
        if (const std::optional<QString> unusable = unusableFileName(segments.last()))
            return QStringLiteral("%1：%2").arg(*unusable, path);
        segments.removeLast();
    }
    if (!isAllowedFolder(segments, startsAtRoot(path), allowedFolders, prefixes))
        return QStringLiteral("不在修改器的备份文件夹或游戏的模型文件夹中：%1").arg(path);
    return std::nullopt;
}

} // namespace

std::optional<QString> outsideFolders(const ScriptLine &line, const QStringList &allowedFolders,
                                      const paths::WinePrefixes &prefixes)
{
    if (allowedFolders.isEmpty())
        return QStringLiteral("修改器没有给出可以复制的文件夹");
    if (auto problem = pathOutside(line.source, line.wildcard, allowedFolders, prefixes))
        return problem;
    return pathOutside(line.target, line.wildcard, allowedFolders, prefixes);
}

ScriptLine parseScriptLine(QStringView line)
{
    qsizetype pos = 0;
    skipBlanks(line, pos);
    if (pos == line.size())
        return {};

    static const QString command = QStringLiteral("copy");
    if (!line.sliced(pos).startsWith(command, Qt::CaseInsensitive) || pos + command.size() >= line.size()
        || !isBlank(line[pos + command.size()]))
        return refused(QStringLiteral("只能执行 copy 命令"));
    pos += command.size();
    skipBlanks(line, pos);

    QString rawSource, rawTarget;
    if (!readQuoted(line, pos, rawSource))
        return refused(QStringLiteral("源路径必须写在一对双引号中"));
    if (pos >= line.size() || !isBlank(line[pos]))
        return refused(QStringLiteral("源路径与目标路径之间必须有空格"));
    skipBlanks(line, pos);
    if (!readQuoted(line, pos, rawTarget))
        return refused(QStringLiteral("目标路径必须写在一对双引号中"));
    skipBlanks(line, pos);
    if (pos != line.size())
        return refused(QStringLiteral("目标路径之后不能再有内容"));

    QString source, target;
    if (!unescapePercent(rawSource, source) || !unescapePercent(rawTarget, target))
        return refused(QStringLiteral("路径中的 % 必须写作 %%"));
    // The file system would end the path at a NUL and copy another file than the one named.
    if (source.contains(QChar(0)) || target.contains(QChar(0)))
        return refused(QStringLiteral("路径中含有空字符（NUL）"));

    ScriptLine result;
    result.kind = ScriptLine::Kind::Copy;
    bool targetWildcard = false;
    if (!splitWildcard(source, result.source, result.wildcard) || !splitWildcard(target, result.target, targetWildcard))
        return refused(QStringLiteral("路径为空，或通配符不是写在末尾的 \\*.*"));
    if (result.wildcard != targetWildcard)
        return refused(QStringLiteral("源路径与目标路径必须同时以 \\*.* 结尾"));
    return result;
}

} // namespace costume
