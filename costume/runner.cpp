// varnow-runner SCRIPT...: carries out the editor's costume scripts where the game's command
// interpreter does not exist. It accepts exactly the lines the editor writes (copy "source"
// "target", with "\*.*" for every file of a folder and "%%" for "%"), refuses anything else,
// maps every path through the program's path seam, and reports on its standard output in
// the line protocol of runnerreport.h. Exit code 0 when everything was copied.

#include "codepage.h"
#include "paths.h"
#include "runnerreport.h"
#include "scriptline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using costume::ScriptLine;

// A script the editor writes is a line or two; anything far larger is no script of ours.
constexpr qint64 scriptByteLimit = 64 * 1024;
constexpr qint64 copyChunk = 1024 * 1024;

int failures = 0;

// Asked to stop (the editor sends SIGTERM; SIGINT and SIGHUP count too): the copy under way
// is abandoned and its temporary file removed, no further copy starts, and a partial copy is
// never renamed over its target. Without this a stop would leave the temporary behind.
volatile std::sig_atomic_t stopAsked = 0;

extern "C" void askStop(int)
{
    stopAsked = 1;
}

void stopOnSignals()
{
#ifdef Q_OS_UNIX
    struct sigaction action {};
    action.sa_handler = askStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;   // no restart: a copy blocked in the kernel returns and sees the stop
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
#else
    for (int signal : {SIGTERM, SIGINT})
        std::signal(signal, askStop);
#endif
}

void report(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

void fail(const QString &what, const QString &why)
{
    ++failures;
    report(costume::failedLine(what, why));
}

struct Copy {
    QString source;    // file-system paths
    QString target;
    QString shown;     // the target as the script names it
};

std::optional<QList<ScriptLine>> readScript(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        fail(path, QStringLiteral("无法读取脚本文件"));
        return std::nullopt;
    }
    const QByteArray bytes = file.read(scriptByteLimit + 1);
    if (bytes.size() > scriptByteLimit) {
        fail(path, QStringLiteral("脚本文件过大，不是修改器写的脚本"));
        return std::nullopt;
    }
    QList<ScriptLine> lines;
    const QStringList texts = codepage::lines(codepage::decode(bytes));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const ScriptLine line = costume::parseScriptLine(texts[i]);
        // One line that is not ours stops the whole script before it copies anything.
        if (line.kind == ScriptLine::Kind::Refused) {
            fail(path, QStringLiteral("第 %1 行无法执行：%2").arg(i + 1).arg(line.reason));
            return std::nullopt;
        }
        if (line.kind == ScriptLine::Kind::Copy)
            lines.append(line);
    }
    return lines;
}

// Every regular file directly in the source folder, onto the file of the same name in the
// target folder; an existing target whose name differs only in case is the one replaced.
void planFolder(const ScriptLine &line, QList<Copy> &plan)
{
    const QString sourceDir = paths::fsPath(line.source);
    const QString targetDir = paths::fsPath(line.target);
    if (!QFileInfo(sourceDir).isDir()) {
        fail(line.source, QStringLiteral("源文件夹不存在"));
        return;
    }
    if (!QFileInfo(targetDir).isDir()) {
        fail(line.target, QStringLiteral("目标文件夹不存在"));
        return;
    }
    QHash<QString, QString> existing;
    const QDir target(targetDir);
    for (const QString &name : target.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        existing.insert(name.toCaseFolded(), name);

    const QDir source(sourceDir);
    for (const QString &name : source.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString targetName = existing.value(name.toCaseFolded(), name);
        plan.append({source.filePath(name), target.filePath(targetName), line.target + u'\\' + name});
    }
}

#ifdef Q_OS_UNIX
// The temporary file is made with the permissions the target will have, and the bytes go
// from file to file inside the kernel where it can, so a backup of thousands of model files
// costs about what cp costs.
QString copyToTemporary(const QString &sourcePath, const QFileInfo &target, const QFileInfo &source)
{
    const QByteArray from = QFile::encodeName(sourcePath);
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return QStringLiteral("无法读取源文件：%1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    // A replaced file keeps its permissions; a new one gets the usual ones (less the umask),
    // read-only when the source is.
    struct stat existing;
    const bool replacing = ::stat(QFile::encodeName(target.filePath()).constData(), &existing) == 0;
    const mode_t mode = replacing ? 0600 : (source.permissions() & QFileDevice::WriteOwner ? 0666 : 0444);
    QByteArray temporary;
    int out = -1;
    static int serial = 0;
    for (int attempt = 0; out < 0 && attempt < 100; ++attempt) {
        temporary = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                                      + QStringLiteral(".%1-%2.tmp").arg(::getpid()).arg(++serial));
        out = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (out < 0 && errno != EEXIST)
            break;
    }
    if (out < 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        ::close(in);
        return QStringLiteral("无法在目标文件夹中建立临时文件：%1").arg(why);
    }

    QString problem;
    if (replacing && ::fchmod(out, existing.st_mode & 07777) != 0)
        problem = QStringLiteral("无法设置临时文件的权限：%1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    bool inKernel = problem.isEmpty();
    QByteArray buffer;
    while (problem.isEmpty()) {
        if (stopAsked) {
            problem = QStringLiteral("复制已停止");
            break;
        }
        ssize_t got;
        if (inKernel) {
            got = ::copy_file_range(in, nullptr, out, nullptr, copyChunk, 0);
            if (got < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                inKernel = false;
                continue;
            }
        } else {
            if (buffer.isEmpty())
                buffer.resize(copyChunk);
            got = ::read(in, buffer.data(), size_t(buffer.size()));
            for (ssize_t done = 0; got > 0 && done < got;) {
                const ssize_t put = ::write(out, buffer.constData() + done, size_t(got - done));
                if (put < 0) {
                    if (errno == EINTR)
                        continue;
                    got = -1;
                    break;
                }
                done += put;
            }
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            problem = QStringLiteral("复制时出错：%1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            break;
        }
        if (got == 0)
            break;
    }
    ::close(in);
    if (::close(out) != 0 && problem.isEmpty())
        problem = QStringLiteral("写入时出错：%1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (problem.isEmpty() && ::rename(temporary.constData(), QFile::encodeName(target.filePath()).constData()) != 0)
        problem = QStringLiteral("无法替换目标文件：%1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (!problem.isEmpty())
        ::unlink(temporary.constData());
    return problem;
}
#else
QString copyToTemporary(const QString &sourcePath, const QFileInfo &target, const QFileInfo &source)
{
    QFile in(sourcePath);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取源文件：%1").arg(in.errorString());
    QTemporaryFile out(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!out.open())
        return QStringLiteral("无法在目标文件夹中建立临时文件：%1").arg(out.errorString());
    QByteArray buffer(copyChunk, Qt::Uninitialized);
    for (;;) {
        if (stopAsked)
            return QStringLiteral("复制已停止");
        const qint64 got = in.read(buffer.data(), copyChunk);
        if (got < 0)
            return QStringLiteral("读取源文件时出错：%1").arg(in.errorString());
        if (got == 0)
            break;
        if (out.write(buffer.constData(), got) != got)
            return QStringLiteral("写入时出错：%1").arg(out.errorString());
    }
    if (!out.flush())
        return QStringLiteral("写入时出错：%1").arg(out.errorString());
    out.setPermissions(target.exists() ? target.permissions() : source.permissions());
    out.close();
    if (out.error() != QFileDevice::NoError)
        return QStringLiteral("写入时出错：%1").arg(out.errorString());

    std::error_code error;
    std::filesystem::rename(std::filesystem::path(out.fileName().toStdU16String()),
                            std::filesystem::path(target.filePath().toStdU16String()), error);
    if (error)
        return QStringLiteral("无法替换目标文件：%1").arg(QString::fromLocal8Bit(error.message()));
    out.setAutoRemove(false);
    return QString();
}
#endif

QString copyOver(const QString &sourcePath, QString targetPath)
{
    const QFileInfo source(sourcePath);
    if (!source.exists())
        return QStringLiteral("源文件不存在：%1").arg(sourcePath);
    if (!source.isFile())
        return QStringLiteral("源文件不是普通文件：%1").arg(sourcePath);

    QFileInfo target(targetPath);
    if (target.exists()) {
        // Only a regular file is replaced; a link to one is followed and its file replaced.
        if (!target.isFile())
            return QStringLiteral("目标不是普通文件");
        if (target.isSymLink()) {
            targetPath = target.canonicalFilePath();
            target = QFileInfo(targetPath);
        }
        if (!target.isWritable())
            return QStringLiteral("目标文件只读，无法替换");
        if (target.canonicalFilePath() == source.canonicalFilePath())
            return QString();
    } else if (!QFileInfo(target.absolutePath()).isDir()) {
        return QStringLiteral("目标文件夹不存在");
    }

    // The copy goes to a temporary file beside the target and is renamed over it, so a
    // failed or cut-off copy never leaves a half-written model file.
    return copyToTemporary(sourcePath, target, source);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList scripts = app.arguments().mid(1);
    if (scripts.isEmpty()) {
        std::fputs("usage: varnow-runner SCRIPT...\n", stderr);
        return 2;
    }
    stopOnSignals();

    // Everything is planned first, so the editor learns how many files there are to copy.
    QList<Copy> plan;
    for (const QString &script : scripts) {
        const std::optional<QList<ScriptLine>> lines = readScript(script);
        if (!lines)
            continue;
        for (const ScriptLine &line : *lines) {
            if (line.wildcard)
                planFolder(line, plan);
            else
                plan.append({paths::fsPath(line.source), paths::fsPath(line.target), line.target});
        }
    }
    report(costume::totalLine(int(plan.size())));
    for (qsizetype i = 0; i < plan.size(); ++i) {
        const Copy &copy = plan[i];
        if (stopAsked) {
            fail(copy.shown, QStringLiteral("复制已停止，这个文件和其后的 %1 个文件都没有复制").arg(plan.size() - i - 1));
            break;
        }
        const QString problem = copyOver(copy.source, copy.target);
        if (problem.isEmpty())
            report(costume::copiedLine(copy.shown));
        else
            fail(copy.shown, problem);
    }
    return failures == 0 ? 0 : 1;
}
