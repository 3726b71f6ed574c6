// varnow-runner [--allow FOLDER]... [--] SCRIPT...: carries out the editor's costume scripts,
// on Linux and on Windows alike (the command interpreter would copy wherever a script says).
// It accepts exactly the lines the
// editor writes (copy "source" "target", with "\*.*" for every file of a folder and "%%" for
// "%"), and only within the folders the editor names with --allow; it refuses anything else
// before it copies anything. It maps every path through the program's path seam and reports
// on its standard output in the line protocol of runnerreport.h; a line on its standard input
// stops it (runnercopy.h). Exit code 0 when everything was copied.

#include "codepage.h"
#include "fileaccess.h"
#include "paths.h"
#include "runnercopy.h"
#include "runnerreport.h"
#include "scriptlauncher.h"
#include "scriptline.h"

#include <QFile>
#include <QHash>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

using costume::ScriptLine;

// A script the editor writes is a line or two; anything far larger is no script of ours.
constexpr qint64 scriptByteLimit = 64 * 1024;

// What the runner tells the editor, gathered and written a few times a second: one write per
// file would cost as much as copying a small model file, and the editor's window shows the
// progress no faster than that.
class Reporter {
public:
    void send(const QByteArray &line)
    {
        m_pending += line;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastWrite >= interval)
            flush();
    }
    void fail(const QString &what, const QString &why)
    {
        ++m_failures;
        send(costume::failedLine(what, why));
    }
    void flush()
    {
        m_lastWrite = std::chrono::steady_clock::now();
        std::fwrite(m_pending.constData(), 1, size_t(m_pending.size()), stdout);
        std::fflush(stdout);
        m_pending.clear();
    }
    int failures() const { return m_failures; }

private:
    static constexpr std::chrono::milliseconds interval{100};
    QByteArray m_pending;
    std::chrono::steady_clock::time_point m_lastWrite = std::chrono::steady_clock::now();
    int m_failures = 0;
};

struct Arguments {
    QStringList allowedFolders;   // program paths, as the editor forms them
    QList<QByteArray> scripts;    // file-system paths
};

std::optional<Arguments> parseArguments(const QList<QByteArray> &given)
{
    Arguments arguments;
    const QByteArray allow = runner::fsBytes(costume::runnerAllowOption());
    qsizetype i = 0;
    for (; i < given.size(); ++i) {
        if (given[i] == "--") {
            ++i;
            break;
        }
        if (given[i] != allow)
            break;
        if (i + 1 >= given.size())
            return std::nullopt;
        arguments.allowedFolders.append(runner::fsText(given[++i]));
    }
    for (; i < given.size(); ++i)
        arguments.scripts.append(given[i]);
    if (arguments.scripts.isEmpty())
        return std::nullopt;
    return arguments;
}

// The copy lines of a script, or nothing when the script is refused: one line that is not
// ours, or that reaches outside the allowed folders, refuses the whole script.
std::optional<QList<ScriptLine>> readScript(const QByteArray &path, const QStringList &allowedFolders,
                                            const paths::WinePrefixes &prefixes,
                                            Reporter &reporter)
{
    const QString shown = runner::fsText(path);
    QFile file;
    if (!runner::openScript(path, file)) {
        reporter.fail(shown, QStringLiteral("无法读取脚本文件"));
        return std::nullopt;
    }
    const QByteArray bytes = file.read(scriptByteLimit + 1);
    if (bytes.size() > scriptByteLimit) {
        reporter.fail(shown, QStringLiteral("脚本文件过大，不是修改器写的脚本"));
        return std::nullopt;
    }
    // Line ends are split on the bytes (CR and LF are never part of a GBK character), so each
    // line is decoded on its own and a line with bytes that are no GBK can be named.
    const QStringList rawLines = codepage::lines(QString::fromLatin1(bytes));
    QList<ScriptLine> lines;
    for (qsizetype i = 0; i < rawLines.size(); ++i) {
        const auto refuse = [&](const QString &why) {
            reporter.fail(shown, QStringLiteral("第 %1 行无法执行：%2").arg(i + 1).arg(why));
        };
        const std::optional<QString> text = codepage::decodeExact(rawLines[i].toLatin1());
        if (!text) {
            refuse(QStringLiteral("含有 GBK 编码无法解读的字节"));
            return std::nullopt;
        }
        const ScriptLine line = costume::parseScriptLine(*text);
        if (line.kind == ScriptLine::Kind::Refused) {
            refuse(line.reason);
            return std::nullopt;
        }
        if (line.kind != ScriptLine::Kind::Copy)
            continue;
        if (const std::optional<QString> outside = costume::outsideFolders(line, allowedFolders, prefixes)) {
            refuse(*outside);
            return std::nullopt;
        }
        lines.append(line);
    }
    return lines;
}

// One file to copy, into the folder it is planned under.
struct Copy {
    runner::Source source;
    QByteArray name;   // in the target folder
    QString shown;     // the target as the script names it
};

struct FolderCopies {
    std::unique_ptr<runner::TargetFolder> folder;
    QList<Copy> copies;
};

// Every copy, by target folder: each folder is opened once, in the order the scripts first
// name it, and its copies keep the scripts' order.
class Plan {
public:
    // The folder's drive letter goes through the prefixes.
    FolderCopies &into(const QString &folderText, const paths::WinePrefixes &prefixes)
    {
        auto found = m_index.constFind(folderText);
        if (found != m_index.cend())
            return m_folders[*found];
        m_index.insert(folderText, m_folders.size());
        m_folders.push_back({std::make_unique<runner::TargetFolder>(folderText, prefixes), {}});
        return m_folders.back();
    }
    int fileCount() const
    {
        int count = 0;
        for (const FolderCopies &folder : m_folders)
            count += int(folder.copies.size());
        return count;
    }
    std::vector<FolderCopies> &folders() { return m_folders; }

private:
    std::vector<FolderCopies> m_folders;
    QHash<QString, size_t> m_index;
};

QString linkedOutside()
{
    return QStringLiteral("文件夹是符号链接（或在链接的文件夹中），指向允许的文件夹以外，没有复制");
}

// A "*.*" line: every regular file directly in the source folder, onto the file of the same
// name in the target folder.
void planFolder(const ScriptLine &line, const runner::AllowedFolders &allowed, Plan &plan, Reporter &reporter)
{
    QByteArray sourceFolder;
    bool outside = false;
    const std::optional<QList<QByteArray>> names = runner::regularFilesIn(line.source, allowed, &sourceFolder, &outside);
    if (!names) {
        reporter.fail(line.source, outside ? linkedOutside() : QStringLiteral("源文件夹不存在"));
        return;
    }
    FolderCopies &target = plan.into(line.target, allowed.prefixes());
    if (!target.folder->isOpen()) {
        reporter.fail(line.target, QStringLiteral("目标文件夹不存在"));
        return;
    }
    if (!allowed.contains(*target.folder)) {
        reporter.fail(line.target, linkedOutside());
        return;
    }
    for (const QByteArray &name : *names) {
        target.copies.append({{sourceFolder + '/' + name, QString()},
                              name,
                              line.target + u'\\' + runner::fsText(name)});
    }
}

// A file line: the one file onto the target, whose folder is opened with the others.
void planFile(const ScriptLine &line, const paths::WinePrefixes &prefixes, Plan &plan)
{
    const qsizetype slash = std::max(line.target.lastIndexOf(u'\\'), line.target.lastIndexOf(u'/'));
    const QString folderText = slash < 0 ? QStringLiteral(".") : line.target.first(std::max<qsizetype>(slash, 1));
    FolderCopies &target = plan.into(folderText, prefixes);
    const QByteArray name = runner::fsBytes(line.target.sliced(slash + 1));
    target.copies.append({{runner::fsBytes(paths::plainPath(line.source, prefixes)), line.source},
                          name,
                          line.target});
}

void copyAll(Plan &plan, const runner::AllowedFolders &allowed, Reporter &reporter)
{
    int left = plan.fileCount();
    for (FolderCopies &folder : plan.folders()) {
        for (const Copy &copy : std::as_const(folder.copies)) {
            if (runner::stopRequested()) {
                reporter.fail(copy.shown, QStringLiteral("复制已停止，这个文件和其后的 %1 个文件都没有复制").arg(left - 1));
                return;
            }
            const QString problem = runner::copyInto(copy.source, *folder.folder, copy.name, allowed);
            if (problem.isEmpty())
                reporter.send(costume::copiedLine(copy.shown));
            else
                reporter.fail(copy.shown, problem);
            --left;
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    const std::optional<Arguments> arguments = parseArguments(runner::commandLine(argc, argv));
    if (!arguments) {
        std::fputs("usage: varnow-runner [--allow FOLDER]... [--] SCRIPT...\n", stderr);
        return 2;
    }
    // Drive letters in the scripts name folders of the Wine prefixes the editor knows (on
    // Windows they are the system's own, and the paths are taken as they stand).
    const paths::WinePrefixes prefixes = paths::handedWinePrefixes(QProcessEnvironment::systemEnvironment());
    runner::reportBytesAsTheyAre();
    runner::stopOnRequest();
#ifdef SIGPIPE
    // An editor that went away must not cut a copy short: the reports are then only lost.
    std::signal(SIGPIPE, SIG_IGN);
#endif

    // Every script is read and checked first: a refused one stops the whole run before
    // anything is copied.
    Reporter reporter;
    QList<ScriptLine> lines;
    for (const QByteArray &script : arguments->scripts) {
        const std::optional<QList<ScriptLine>> scriptLines = readScript(script, arguments->allowedFolders, prefixes, reporter);
        if (scriptLines)
            lines += *scriptLines;
    }
    if (reporter.failures() > 0) {
        reporter.send(costume::totalLine(0));
        reporter.flush();
        return 1;
    }

    // Everything is planned next, so the editor learns how many files there are to copy.
    const runner::AllowedFolders allowed(arguments->allowedFolders, prefixes);
    Plan plan;
    for (const ScriptLine &line : std::as_const(lines)) {
        if (line.wildcard)
            planFolder(line, allowed, plan, reporter);
        else
            planFile(line, prefixes, plan);
    }
    reporter.send(costume::totalLine(plan.fileCount()));
    reporter.flush();
    copyAll(plan, allowed, reporter);
    reporter.flush();
    return reporter.failures() == 0 ? 0 : 1;
}
