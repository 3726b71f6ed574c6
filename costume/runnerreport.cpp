/*
 * Reads and writes the runner's report lines on its standard output. Each line is a keyword ending
 * in a blank, followed by its payload. The writers and the reader share the same keyword
 * constants, so both sides agree on the prefixes. The writers flatten line breaks so that every
 * report stays one line for a reader that splits on newlines.
 */
#include "runnerreport.h"

namespace costume {

namespace {
const QString totalWord = QStringLiteral("total ");
const QString copiedWord = QStringLiteral("copied ");
const QString failedWord = QStringLiteral("failed ");

// Turns CR and LF into blanks, so a path or reason with a line break cannot end the report early
// and start a second, bogus report.
QString oneLine(QString text)
{
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}
} // namespace

RunnerReport parseReportLine(QStringView line)
{
    RunnerReport report;
    if (line.startsWith(totalWord)) {
        bool ok = false;
        const int total = line.sliced(totalWord.size()).toInt(&ok);
        // A negative or unreadable count, such as "total -3" or "total x", leaves the kind
        // Unknown, and the line is ignored.
        if (ok && total >= 0) {
            report.kind = RunnerReport::Kind::Total;
            report.total = total;
        }
    } else if (line.startsWith(copiedWord)) {
        report.kind = RunnerReport::Kind::Copied;
        report.what = line.sliced(copiedWord.size()).toString();
    } else if (line.startsWith(failedWord)) {
        // The reason is the runner's own text and holds no tab; a path may.
        const QStringView rest = line.sliced(failedWord.size());
        // For "failed a\tb.xkm\tdenied", the last tab splits the payload into what "a\tb.xkm" and
        // why "denied".
        const qsizetype tab = rest.lastIndexOf(u'\t');
        report.kind = RunnerReport::Kind::Failed;
        report.what = (tab < 0 ? rest : rest.first(tab)).toString();
        // With no tab at all, the whole rest is the what and the why stays empty.
        report.why = tab < 0 ? QString() : rest.sliced(tab + 1).toString();
    }
    // Any other start, including a keyword without its blank, stays Unknown.
    return report;
}

QByteArray totalLine(int total)
{
    return (totalWord + QString::number(total) + u'\n').toUtf8();
}

QByteArray copiedLine(const QString &target)
{
    return (copiedWord + oneLine(target) + u'\n').toUtf8();
}

QByteArray failedLine(const QString &what, const QString &why)
{
    // Tabs are blanked only in why, which keeps the reader's last-tab split right.
    return (failedWord + oneLine(what) + u'\t' + oneLine(why).replace(u'\t', u' ') + u'\n').toUtf8();
}

} // namespace costume
