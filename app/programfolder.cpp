#include "programfolder.h"

#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace programfolder {

namespace {

// The program's settings and backups belong in its own folder and nowhere else. The words
// name the folder as the system does and speak of the backslash in a folder's name: they
// are shown as written, where messages::error would turn every backslash into a "/".
Message cannotStart(const QString &why, const QString &whatToDo = QString())
{
    return Message{why + QStringLiteral("修改器的设置和备份要保存在它所在的文件夹里，所以没有启动。") + whatToDo, messages::errorTitle};
}

// A backslash is a character of a folder's name here, but a separator in the program's paths.
Message backslashInName(const QString &folder)
{
    return cannotStart(QStringLiteral("修改器所在文件夹的路径中有反斜杠“\\”，在修改器的路径里它是分隔符，会指向别的文件夹：\n%1\n")
                           .arg(QDir::toNativeSeparators(folder)),
                       QStringLiteral("请把路径中文件夹名里的“\\”去掉后再启动。"));
}

#ifdef Q_OS_LINUX
// The executable's real path as the kernel gives it: every byte of every name, links resolved.
std::optional<QByteArray> executablePath()
{
    QByteArray buffer(1024, Qt::Uninitialized);
    while (buffer.size() <= 1024 * 1024) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), size_t(buffer.size()));
        if (n < 0)
            return std::nullopt;
        if (n < buffer.size())   // readlink cuts a longer path silently: only a shorter one is whole
            return buffer.left(n);
        buffer.resize(buffer.size() * 2);
    }
    return std::nullopt;
}
#endif

} // namespace

std::optional<QString> appDirOf(const QByteArray &executablePath)
{
    const qsizetype slash = executablePath.lastIndexOf('/');
    if (slash < 0 || !executablePath.startsWith('/'))
        return std::nullopt;
    const QByteArray folder = slash == 0 ? QByteArray("/") : executablePath.left(slash);
    // The program forms its file paths as AppDir + "\\name", and file access takes every
    // backslash for a separator: a backslash in the folder's own name would lead elsewhere.
    if (folder.contains('\\'))
        return std::nullopt;
    const QString text = QFile::decodeName(folder);
    // File access encodes the text again: only a text that gives back the same bytes opens
    // files in this folder and not in another one with similar looking name.
    if (QFile::encodeName(text) != folder)
        return std::nullopt;
    return text;
}

Found programFolder()
{
#ifdef Q_OS_LINUX
    const std::optional<QByteArray> executable = executablePath();
    if (!executable)
        return {{}, cannotStart(QStringLiteral("无法确定修改器所在的文件夹（读不到 /proc/self/exe）。"))};
    if (const std::optional<QString> appDir = appDirOf(*executable))
        return {*appDir, std::nullopt};
    const QByteArray folder = executable->left(std::max<qsizetype>(executable->lastIndexOf('/'), 1));
    if (folder.contains('\\'))
        return {{}, backslashInName(QFile::decodeName(folder))};
    return {{},
            cannotStart(QStringLiteral("修改器所在文件夹的名字不是本系统的文字编码（常见于解压中文压缩包后）：\n%1\n")
                            .arg(QDir::toNativeSeparators(QFile::decodeName(folder))),
                        QStringLiteral("请把这个文件夹改成只含中文、字母和数字的名字后再启动。"))};
#else
    // Elsewhere Qt asks the system for the program's path in Unicode.
    const QString appDir = QCoreApplication::applicationDirPath();
    if (appDir.isEmpty() || !QDir::isAbsolutePath(appDir))
        return {{}, cannotStart(QStringLiteral("无法确定修改器所在的文件夹。"))};
    if (QDir::separator() == u'/' && appDir.contains(u'\\'))
        return {{}, backslashInName(appDir)};
    return {QDir::toNativeSeparators(appDir), std::nullopt};
#endif
}

bool canWrite(const QString &appDir)
{
    // AppDir is the executable's own folder: no drive letter.
    QTemporaryFile probe(paths::fsPath(paths::appFile(appDir, QStringLiteral("\\.write-check-XXXXXX")), paths::WinePrefixes()));
    return probe.open();
}

namespace {

// The files a program folder delivers for the program's own use.
const QString deliveredFile = QStringLiteral("mingzi.txt");
const QStringList deliveredFolders = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};

// Beside the executable of an installed system package: its folder is not the player's to
// write, and the player's files live in the player's data folder.
const QString packageMarker = QStringLiteral("\\system-install");

// Copies `from` to `to` unless `to` exists; says whether `to` is there afterwards.
bool deliver(const QString &from, const QString &to)
{
    return QFileInfo::exists(to) || QFile::copy(from, to);
}

} // namespace

Found stateFolder(const QString &programDir, const QString &dataFolder)
{
    const QString program = QDir::fromNativeSeparators(programDir);
    if (canWrite(programDir))
        return {programDir, std::nullopt};
    const QString data = QDir::fromNativeSeparators(dataFolder);
    if (QDir::separator() == u'/' && dataFolder.contains(u'\\'))
        return {{}, backslashInName(dataFolder)};
    const auto cannotDeliver = [&](const QString &why) {
        return Found{{}, messages::error(QStringLiteral("修改器所在的文件夹不能写入，它的设置和备份要保存在：\n%1\n但无法在那里建立修改器的文件（%2）。")
                                             .arg(QDir::toNativeSeparators(data), why))};
    };
    if (!QDir().mkpath(data))
        return cannotDeliver(QStringLiteral("建立文件夹失败"));
    bool delivered = QFileInfo::exists(program + u'/' + deliveredFile)
                         ? deliver(program + u'/' + deliveredFile, data + u'/' + deliveredFile)
                         : true;
    for (const QString &folder : deliveredFolders) {
        const QString source = program + u'/' + folder;
        delivered = QDir().mkpath(data + u'/' + folder) && delivered;
        QDirIterator files(source, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString target = data + u'/' + folder + u'/' + QDir(source).relativeFilePath(file);
            delivered = QDir().mkpath(QFileInfo(target).path()) && deliver(file, target) && delivered;
        }
    }
    if (!delivered)
        return cannotDeliver(QStringLiteral("复制文件失败"));
    return {QDir::toNativeSeparators(data), std::nullopt};
}

QString playerDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/varnow-editor");
}

Found appDir()
{
    const Found program = programFolder();
    if (program.problem)
        return program;
    // A folder the player unpacked keeps the files beside the program, as the player expects
    // (and its 使用说明 says); one that cannot be written is said at start instead.
    if (!QFileInfo::exists(paths::fsPath(paths::appFile(program.appDir, packageMarker), paths::WinePrefixes())))
        return program;
    return stateFolder(program.appDir, playerDataFolder());
}

std::optional<Message> unwritableAtStart(const QString &appDir)
{
    if (canWrite(appDir))
        return std::nullopt;
    return messages::error(QStringLiteral("修改器所在的文件夹 %1 不能写入，设置、存档的备份和脚本都无法保存，"
                                          "请把整个修改器文件夹移到可以写入的地方（例如桌面或“文档”）后再启动。")
                               .arg(appDir));
}

std::optional<QString> unwritableCause(const QString &appDir)
{
    if (canWrite(appDir))
        return std::nullopt;
    return QStringLiteral("修改器所在的文件夹 %1 不能写入，请把整个文件夹移到桌面或“文档”等可以写入的地方").arg(appDir);
}

} // namespace programfolder
