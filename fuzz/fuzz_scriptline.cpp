// The script lines the runner reads (any code page 936 text) and the report lines the editor
// reads back from the runner. A line is a copy, blank or refused; a copy written back the way
// the program writes it reads the same again, and a report line round-trips.

#include "codepage.h"
#include "fuzzinput.h"
#include "runnerreport.h"
#include "scriptline.h"

#include <algorithm>

namespace {

// A path as a script line quotes it: "%" doubled for the command interpreter.
QString quoted(const QString &path, bool wildcard)
{
    QString escaped = path;
    escaped.replace(u'%', QStringLiteral("%%"));
    return u'"' + escaped + (wildcard ? QStringLiteral("\\*.*") : QString()) + u'"';
}

// The folder a path names: itself for a "*.*" line, else all before its last separator.
QString folderOf(const QString &path, bool wildcard)
{
    if (wildcard)
        return path;
    const qsizetype slash = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    // "\\x" lies in the root folder "\\".
    return slash < 0 ? QString() : path.first(std::max<qsizetype>(slash, 1));
}

QStringList segmentsOf(const QString &path)
{
    QString text = path;
    text.replace(u'/', u'\\');
    return text.split(u'\\', Qt::SkipEmptyParts);
}

bool hasDotSegment(const QString &path)
{
    const QStringList segments = segmentsOf(path);
    return segments.contains(QStringLiteral(".")) || segments.contains(QStringLiteral(".."));
}

// A file line whose path ends in a separator (or is only separators) names no file; one
// whose name Windows reads as another file names none the line can mean.
bool namesNoFile(const QString &path)
{
    if (path.endsWith(u'\\') || path.endsWith(u'/') || segmentsOf(path).isEmpty())
        return true;
    return costume::unusableFileName(segmentsOf(path).last()).has_value();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The program's scripts are a few lines; longer inputs only repeat lines and slow the run.
    if (size > 1024)
        return 0;
    FuzzInput input(data, size);
    const QString text = codepage::decode(input.rest());
    for (const QString &line : codepage::lines(text)) {
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));
        const costume::ScriptLine parsed = costume::parseScriptLine(line);
        switch (parsed.kind) {
        case costume::ScriptLine::Kind::Blank:
            FUZZ_CHECK(line.trimmed().isEmpty());
            break;
        case costume::ScriptLine::Kind::Refused:
            FUZZ_CHECK(!parsed.reason.isEmpty());
            break;
        case costume::ScriptLine::Kind::Copy: {
            FUZZ_CHECK(!parsed.source.contains(u'"') && !parsed.target.contains(u'"'));
            const QString again = QStringLiteral("copy ") + quoted(parsed.source, parsed.wildcard) + u' '
                                  + quoted(parsed.target, parsed.wildcard);
            const costume::ScriptLine reread = costume::parseScriptLine(again);
            FUZZ_CHECK(reread.kind == costume::ScriptLine::Kind::Copy);
            FUZZ_CHECK(reread.source == parsed.source && reread.target == parsed.target);
            FUZZ_CHECK(reread.wildcard == parsed.wildcard);
            // Held to the folders the line names itself, a line is refused only for a "." or
            // ".." segment, or a file line without a usable file name; never one with a NUL.
            FUZZ_CHECK(!parsed.source.contains(QChar(0)) && !parsed.target.contains(QChar(0)));
            const QStringList folders = {folderOf(parsed.source, parsed.wildcard), folderOf(parsed.target, parsed.wildcard)};
            const bool outside = costume::outsideFolders(parsed, folders, paths::WinePrefixes()).has_value();
            FUZZ_CHECK(outside == (hasDotSegment(parsed.source) || hasDotSegment(parsed.target)
                                   || (!parsed.wildcard && (namesNoFile(parsed.source) || namesNoFile(parsed.target)))));
            FUZZ_CHECK(costume::outsideFolders(parsed, {}, paths::WinePrefixes()).has_value());
            break;
        }
        }
        // The runner's report of a failed line comes back to the editor as it was sent; a tab
        // in the line stays with the line, the reason after the last tab.
        const QString why = parsed.reason.isEmpty() ? QStringLiteral("reason") : parsed.reason;
        QString sent = QString::fromUtf8(costume::failedLine(line, why));
        FUZZ_CHECK(sent.endsWith(u'\n'));
        sent.chop(1);
        const costume::RunnerReport report = costume::parseReportLine(sent);
        FUZZ_CHECK(report.kind == costume::RunnerReport::Kind::Failed);
        FUZZ_CHECK(report.what == line && report.why == why);
    }
    return 0;
}
