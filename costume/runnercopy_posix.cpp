// The runner's copying on Linux: folders held open by descriptor, files known by device
// and inode, the copy made in the kernel where it can.
#include "runnercopy.h"

#include "fileaccess.h"
#include "paths.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace runner {

namespace {

extern "C" void stopOnSignal(int)
{
    requestStop();
}

fileaccess::FileIdentity identityOf(const struct stat &st)
{
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

fileaccess::FileIdentity identityOfFolder(int folder)
{
    struct stat st;
    return ::fstat(folder, &st) == 0 ? identityOf(st) : fileaccess::FileIdentity{};
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A runner that was killed while copying leaves its temporary file; one that still runs
// (another costume run beside this one) is left alone.
bool leftByEndedRunner(const char *name)
{
    qint64 pid = 0;
    return isTemporaryName(QByteArray(name), &pid) && pid != ::getpid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Where one file goes: a name in an open folder.
struct Destination {
    int folder = -1;
    QByteArray name;
};

// The target as it is now: missing, or a regular file that may be replaced. Fills existing
// when there is one. A link at the target's name is not written through: it could lead the
// copy to any file of the player's. Only a link to the source itself is let be, as there is
// nothing to copy (a model file linked to its own backup).
QString inspectTarget(TargetFolder &folder, const QByteArray &name, const struct stat &source,
                      Destination &destination, struct stat *existing, bool *exists)
{
    destination.folder = folder.handle();
    destination.name = name;
    *exists = false;
    int found = ::fstatat(folder.handle(), name.constData(), existing, AT_SYMLINK_NOFOLLOW);
    if (found != 0 && errno == ENOENT) {
        const QByteArray other = folder.otherCase(name);
        if (other.isEmpty())
            return QString();
        destination.name = other;
        found = ::fstatat(folder.handle(), other.constData(), existing, AT_SYMLINK_NOFOLLOW);
    }
    if (found != 0) {
        if (errno == ENOENT)
            return QString();
        return QStringLiteral("无法查看目标文件：%1").arg(systemError(errno));
    }
    if (S_ISLNK(existing->st_mode)) {
        struct stat led;
        if (::fstatat(folder.handle(), destination.name.constData(), &led, 0) == 0 && led.st_dev == source.st_dev
            && led.st_ino == source.st_ino) {
            *existing = led;
            *exists = true;
            return QString();
        }
        return QStringLiteral("目标是符号链接，没有复制：修改器不通过链接写入（链接可能指向游戏或修改器文件夹以外的文件）");
    }
    // Only a regular file is replaced: renaming over a device, a pipe or a folder would put a
    // model file where something else belongs.
    if (!S_ISREG(existing->st_mode))
        return QStringLiteral("目标不是普通文件");
    // The rename would replace a read-only file; the protection is respected instead.
    if (::faccessat(destination.folder, destination.name.constData(), W_OK, AT_EACCESS) != 0)
        return QStringLiteral("目标文件只读，无法替换");
    *exists = true;
    return QString();
}

// The permissions of a copy: a new one takes the source's (the umask applies when it is
// created), so a file only its owner may read is not copied into one that anyone may read;
// a replaced file keeps its own for its owner and loses what the source does not grant
// others.
mode_t copyMode(const struct stat &source, const struct stat *replaced)
{
    const mode_t from = source.st_mode & 0777;
    if (!replaced)
        return from;
    return mode_t((replaced->st_mode & 0700) | (replaced->st_mode & from & 0077));
}

// A new temporary file beside the target, with the permissions the target will have (less
// the umask).
int makeTemporary(const Destination &destination, mode_t mode, QByteArray *temporary)
{
    static int serial = 0;
    int out = -1;
    for (int attempt = 0; out < 0 && attempt < 100; ++attempt) {
        *temporary = temporaryName(destination.name, ::getpid(), ++serial);
        out = ::openat(destination.folder, temporary->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (out < 0 && errno != EEXIST)
            break;
    }
    return out;
}

// The bytes go from file to file inside the kernel where it can; elsewhere through a buffer.
QString copyContent(int in, int out, qint64 size)
{
    constexpr size_t chunk = 1024 * 1024;
    bool inKernel = true;
    QByteArray buffer;
    qint64 copied = 0;
    // A file of known length is done when that much is copied; one that reports no length
    // (or shrinks meanwhile) when a read gives nothing more.
    while (size == 0 || copied < size) {
        if (stopRequested())
            return QStringLiteral("复制已停止");
        ssize_t got;
        if (inKernel) {
            const size_t ask = size > copied ? size_t(std::min<qint64>(size - copied, qint64(1) << 30)) : chunk;
            got = ::copy_file_range(in, nullptr, out, nullptr, ask, 0);
            if (got < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                inKernel = false;
                continue;
            }
        } else {
            if (buffer.isEmpty())
                buffer.resize(qsizetype(chunk));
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
        if (got < 0)
            return QStringLiteral("复制时出错：%1").arg(systemError(errno));
        if (got == 0)
            break;
        copied += got;
    }
    return QString();
}

// The copy keeps its source's modification time, as the copy command of the game's platform
// does; the access time is the copy's own.
QString keepModificationTime(int out, const struct stat &source)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, source.st_mtim};
    if (::futimens(out, times) != 0)
        return QStringLiteral("无法设置修改时间：%1").arg(systemError(errno));
    return QString();
}

mode_t processUmask()
{
    static const mode_t mask = [] {
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}
} // namespace

TargetFolder::TargetFolder(const QString &programPath, const paths::WinePrefixes &prefixes)
    : m_programPath(programPath)
{
    m_path = paths::plainPath(programPath, prefixes);
    m_handle = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_handle < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        m_path = paths::fsPath(programPath, prefixes);
        m_handle = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (m_handle >= 0)
        readEntries();
}

TargetFolder::~TargetFolder()
{
    if (m_handle >= 0)
        ::close(m_handle);
}

bool TargetFolder::isOpen() const
{
    return m_handle >= 0;
}

void TargetFolder::readEntries()
{
    const int listing = ::dup(m_handle);
    DIR *dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    while (const struct dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (leftByEndedRunner(name)) {
            ::unlinkat(m_handle, name, 0);
            continue;
        }
        m_names.append(QByteArray(name));
    }
    ::closedir(dir);
    m_listed = true;
}

namespace {

// The copy's content and modification time, written into out; a stop asked for meanwhile
// counts as a failure, so the copy is not given its name.
QString fillCopy(const fileaccess::OpenFile &source, int out)
{
    QString problem = copyContent(source.handle(), out, source.size());
    if (problem.isEmpty())
        problem = keepModificationTime(out, source.info());
    if (problem.isEmpty() && stopRequested())
        problem = QStringLiteral("复制已停止");
    return problem;
}

// One copy from the opened source. presumedNew: the folder held no such name when it was
// listed, so the target is not looked at, and the rename refuses to replace anything. When a
// file of that name appeared since (or the file system cannot rename so), the copy is
// abandoned with nothing changed, and *retry says to copy again with the target inspected.
QString copyOnce(const fileaccess::OpenFile &source, TargetFolder &folder, const QByteArray &name, bool presumedNew,
                 bool *retry)
{
    *retry = false;
    Destination destination;
    struct stat existing;
    bool replacing = false;
    if (presumedNew) {
        destination.folder = folder.handle();
        destination.name = name;
    } else if (QString problem = inspectTarget(folder, name, source.info(), destination, &existing, &replacing);
               !problem.isEmpty()) {
        return problem;
    }
    // The same file by device and inode (a backup folder that is the model folder itself, a
    // link to the source): there is nothing to copy.
    if (replacing && existing.st_dev == source.info().st_dev && existing.st_ino == source.info().st_ino)
        return QString();

    const mode_t mode = copyMode(source.info(), replacing ? &existing : nullptr);
    QByteArray temporary;
    const int out = makeTemporary(destination, mode, &temporary);
    if (out < 0)
        return QStringLiteral("无法在目标文件夹中建立临时文件：%1").arg(systemError(errno));

    QString problem;
    // A new file takes the umask like any other; a replaced one gets its mode exactly.
    if (replacing && (mode & processUmask()) != 0 && ::fchmod(out, mode) != 0)
        problem = QStringLiteral("无法设置临时文件的权限：%1").arg(systemError(errno));
    if (problem.isEmpty())
        problem = fillCopy(source, out);
    if (::close(out) != 0 && problem.isEmpty())
        problem = QStringLiteral("写入时出错：%1").arg(systemError(errno));
    if (problem.isEmpty()) {
        const int renamed = presumedNew ? ::renameat2(destination.folder, temporary.constData(), destination.folder,
                                                      destination.name.constData(), RENAME_NOREPLACE)
                                        : ::renameat(destination.folder, temporary.constData(), destination.folder,
                                                     destination.name.constData());
        if (renamed != 0 && presumedNew && (errno == EEXIST || errno == EINVAL || errno == ENOSYS))
            *retry = true;
        else if (renamed != 0)
            problem = QStringLiteral("无法替换目标文件：%1").arg(systemError(errno));
    }
    if (!problem.isEmpty() || *retry)
        ::unlinkat(destination.folder, temporary.constData(), 0);
    return problem;
}

// A new file is written unnamed (O_TMPFILE) and given its name only when it is whole, and
// only while the name is free: a copy cut off leaves nothing behind, not even a temporary
// file. *retry: the name was taken meanwhile; *unsupported: the file system (or a missing
// /proc) does not allow it. In both cases nothing was left, and the copy is to be made again.
QString copyAsNew(const fileaccess::OpenFile &source, int folder, const QByteArray &name, bool *retry,
                  bool *unsupported)
{
    *retry = false;
    *unsupported = false;
    const mode_t mode = copyMode(source.info(), nullptr);
    const int out = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (out < 0) {
        *unsupported = true;
        return QString();
    }
    QString problem = fillCopy(source, out);
    bool named = false;
    if (problem.isEmpty()) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(out);
        named = ::linkat(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) == 0;
        if (!named && errno == EEXIST)
            *retry = true;
        else if (!named && errno == ENOENT)
            *unsupported = true;
        else if (!named)
            problem = QStringLiteral("无法建立目标文件：%1").arg(systemError(errno));
    }
    if (::close(out) != 0 && named) {
        problem = QStringLiteral("写入时出错：%1").arg(systemError(errno));
        ::unlinkat(folder, name.constData(), 0);
    }
    return problem;
}

} // namespace

namespace {

// The source, opened where it really lies: a link (in its name or a folder on the way) is
// followed only to a file directly in an allowed folder. *problem says why it was not opened
// when the status does not.
fileaccess::OpenFile openSource(const QByteArray &path, const AllowedFolders &allowed, QString *problem)
{
    char resolved[PATH_MAX];
    if (!::realpath(path.constData(), resolved)) {
        if (errno != ENOENT && errno != ENOTDIR)
            *problem = QStringLiteral("无法读取源文件：%1：%2").arg(QFile::decodeName(path), systemError(errno));
        return {};
    }
    const QByteArray real(resolved);
    const qsizetype slash = real.lastIndexOf('/');
    const QByteArray dir = slash <= 0 ? QByteArray("/") : real.first(slash);
    const int folder = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        *problem = QStringLiteral("无法读取源文件：%1：%2").arg(QFile::decodeName(path), systemError(errno));
        return {};
    }
    fileaccess::OpenFile file;
    if (allowed.contains(identityOfFolder(folder))) {
        file = fileaccess::openRegularAt(folder, real.sliced(slash + 1), fileaccess::Access::Read);
    } else {
        *problem = QStringLiteral("源文件是符号链接（或在链接的文件夹中），指向允许的文件夹以外的 %1，没有复制")
                       .arg(QFile::decodeName(real));
    }
    ::close(folder);
    return file;
}

} // namespace

QString copyInto(const Source &from, TargetFolder &folder, const QByteArray &name, const AllowedFolders &allowed)
{
    if (stopRequested())
        return QStringLiteral("复制已停止");
    QByteArray sourcePath = from.path;
    QString refused;
    fileaccess::OpenFile source = openSource(sourcePath, allowed, &refused);
    if (refused.isEmpty() && source.status() == fileaccess::OpenStatus::Missing && !from.programPath.isEmpty()) {
        // A path the script names is looked up without regard to case only when it is missing.
        const QByteArray found = QFile::encodeName(paths::fsPath(from.programPath, allowed.prefixes()));
        if (found != sourcePath) {
            sourcePath = found;
            source = openSource(sourcePath, allowed, &refused);
        }
    }
    if (!refused.isEmpty())
        return refused;
    switch (source.status()) {
    case fileaccess::OpenStatus::Ok:
        break;
    case fileaccess::OpenStatus::Missing:
        return QStringLiteral("源文件不存在：%1").arg(QFile::decodeName(sourcePath));
    case fileaccess::OpenStatus::NotRegular:
        return QStringLiteral("源文件不是普通文件：%1").arg(QFile::decodeName(sourcePath));
    case fileaccess::OpenStatus::NoAccess:
        return QStringLiteral("无法读取源文件：%1").arg(QFile::decodeName(sourcePath));
    case fileaccess::OpenStatus::InUse:
        return fileaccess::inUseSentence + QStringLiteral("，无法读取源文件：%1").arg(QFile::decodeName(sourcePath));
    }
    if (!folder.isOpen())
        return QStringLiteral("目标文件夹不存在");
    if (!allowed.contains(folder))
        return QStringLiteral("目标文件夹是符号链接（或在链接的文件夹中），指向允许的文件夹以外，没有复制");

    // A name the folder did not hold: written unnamed, else through a temporary file that is
    // renamed without replacing. When the name was taken meanwhile, or the file system allows
    // neither, the copy is made again with the target inspected.
    const auto rewind = [&source] { return ::lseek(source.handle(), 0, SEEK_SET) == 0; };
    bool presumedNew = folder.listedWithout(name);
    bool retry = false;
    if (presumedNew) {
        bool unsupported = false;
        QString problem = copyAsNew(source, folder.handle(), name, &retry, &unsupported);
        if (!retry && !unsupported)
            return problem;
        if (!rewind())
            return QStringLiteral("读取源文件时出错：%1").arg(systemError(errno));
        presumedNew = !retry;
    }
    QString problem = copyOnce(source, folder, name, presumedNew, &retry);
    if (retry) {
        if (!rewind())
            return QStringLiteral("读取源文件时出错：%1").arg(systemError(errno));
        problem = copyOnce(source, folder, name, false, &retry);
    }
    return problem;
}

AllowedFolders::AllowedFolders(const QStringList &programPaths, const paths::WinePrefixes &prefixes)
    : m_prefixes(prefixes)
{
    for (const QString &path : programPaths) {
        QString link;
        const int fd = fileaccess::openFolderBelow(fileaccess::confinedRoot(path), path, &link, m_prefixes);
        struct stat st;
        if (fd >= 0 && ::fstat(fd, &st) == 0)
            m_folders.append(identityOf(st));
        if (fd >= 0)
            ::close(fd);
    }
}

bool AllowedFolders::contains(const TargetFolder &folder) const
{
    return contains(identityOfFolder(folder.handle()));
}


QString fsText(const QByteArray &fsPath)
{
    return QFile::decodeName(fsPath);
}

QByteArray fsBytes(const QString &text)
{
    return QFile::encodeName(text);
}

QList<QByteArray> commandLine(int argc, char *argv[])
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}

std::optional<QList<QByteArray>> regularFilesIn(const QString &programFolder, const AllowedFolders &allowed,
                                                QByteArray *path, bool *outside)
{
    *outside = false;
    QList<QByteArray> names;
    *path = QFile::encodeName(paths::plainPath(programFolder, allowed.prefixes()));
    int fd = ::open(path->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        *path = QFile::encodeName(paths::fsPath(programFolder, allowed.prefixes()));
        fd = ::open(path->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd >= 0 && !allowed.contains(identityOfFolder(fd))) {
        *outside = true;
        ::close(fd);
        return std::nullopt;
    }
    DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    while (const struct dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            regular = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (regular)
            names.append(QByteArray(entry->d_name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool openScript(const QByteArray &fsPath, QFile &file)
{
    return fileaccess::openRegularFile(fsPath, fileaccess::Access::Read).handTo(file);
}

qint64 readStandardInput(char *buffer, qint64 size)
{
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, size_t(size));
        if (got >= 0 || errno != EINTR)
            return got < 0 ? 0 : qint64(got);
    }
}

void reportBytesAsTheyAre()
{
    // A POSIX stream writes its bytes unchanged.
}

void stopOnRequest()
{
    struct sigaction action {};
    action.sa_handler = stopOnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    startInputWatch();
}

} // namespace runner
