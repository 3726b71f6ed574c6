#include "fileaccess.h"
#include "fileaccess_p.h"

#include "paths.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

namespace fileaccess {

namespace {

using detail::runHook;

#if defined(__linux__) && defined(SYS_openat2)
// The whole path opened in one call that follows no symbolic link anywhere on it (openat2 with
// RESOLVE_NO_SYMLINKS); -1 when that fails for any reason: a link on the way, a name of
// another case, a kernel without the call.
int openWithoutLinks(const QString &path, int flags)
{
    struct open_how how {};
    how.flags = quint64(flags);
    how.resolve = RESOLVE_NO_SYMLINKS;
    return int(::syscall(SYS_openat2, AT_FDCWD, QFile::encodeName(path).constData(), &how, sizeof how));
}
#else
int openWithoutLinks(const QString &, int)
{
    return -1;
}
#endif

// O_NONBLOCK: opening a pipe that has no writer returns at once instead of waiting for one,
// and a device is opened without waiting for it; both are refused by the fstat that follows.
// On a regular file the flag changes nothing, so the handle is used as it is.
int openFlags(Access access)
{
    return (access == Access::Read ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
}

OpenStatus statusOfErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return OpenStatus::Missing;
    case EISDIR:   // a folder asked for writing
    case ENXIO:    // a pipe with no reader, a device with no driver
    case ENODEV:
        return OpenStatus::NotRegular;
    default:
        return OpenStatus::NoAccess;
    }
}

// The entry of an open folder whose name differs from name only in case; empty when none.
QByteArray otherCaseIn(int folder, const QByteArray &name)
{
    const int listing = ::dup(folder);
    DIR *dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return QByteArray();
    }
    const QString wanted = QFile::decodeName(name).toCaseFolded();
    QByteArray found;
    while (const struct dirent *entry = ::readdir(dir)) {
        if (QFile::decodeName(entry->d_name).toCaseFolded() == wanted) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Opens name in folder with flags, taking an entry of another case when the name is missing
// as written; *opened receives the name that was tried last. -1 with errno on failure.
int openIn(int folder, const QByteArray &name, int flags, QByteArray *opened)
{
    *opened = name;
    int fd = ::openat(folder, name.constData(), flags);
    if (fd < 0 && errno == ENOENT) {
        const QByteArray other = otherCaseIn(folder, name);
        if (!other.isEmpty()) {
            *opened = other;
            fd = ::openat(folder, other.constData(), flags);
        }
        if (fd < 0 && other.isEmpty())
            errno = ENOENT;
    }
    return fd;
}

// Whether the entry is a symbolic link: an open with O_NOFOLLOW that failed on it.
bool isLink(int folder, const QByteArray &name)
{
    struct stat st;
    return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

OpenFile::OpenFile(OpenFile &&other) noexcept
{
    *this = std::move(other);
}

OpenFile &OpenFile::operator=(OpenFile &&other) noexcept
{
    if (this != &other) {
        close();
        m_status = std::exchange(other.m_status, OpenStatus::Missing);
        m_path = std::move(other.m_path);
        m_link = std::move(other.m_link);
        m_size = other.m_size;
        m_fd = std::exchange(other.m_fd, -1);
        m_info = other.m_info;
        m_access = other.m_access;
    }
    return *this;
}

OpenFile::~OpenFile()
{
    close();
}

void OpenFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int OpenFile::release()
{
    return std::exchange(m_fd, -1);
}

FileIdentity OpenFile::identity() const
{
    if (isOpen())
        return {quint64(m_info.st_dev), quint64(m_info.st_ino)};
    return {};
}

QDateTime OpenFile::modified() const
{
    if (!isOpen())
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(qint64(m_info.st_mtim.tv_sec) * 1000 + m_info.st_mtim.tv_nsec / 1000000, Qt::UTC);
}

bool OpenFile::writeAt(qint64 offset, const char *data, qint64 length) const
{
    if (m_fd < 0 || offset < 0)
        return false;
    while (length > 0) {
        const ssize_t n = ::pwrite(m_fd, data, size_t(length), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;   // a full disk, an I/O error
        data += n;
        offset += n;
        length -= n;
    }
    return true;
}

bool OpenFile::finish()
{
    // close reports some write errors late (network file systems); it counts as a failure.
    const int fd = std::exchange(m_fd, -1);
    return fd >= 0 && ::close(fd) == 0;
}

bool OpenFile::handTo(QFile &file)
{
    if (!isOpen())
        return false;
    const int fd = std::exchange(m_fd, -1);
    // Qt reads and writes a regular file with plain calls; the non-blocking flag changes
    // nothing there.
    if (file.open(fd, m_access == Access::Read ? QIODevice::ReadOnly : QIODevice::ReadWrite, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

bool OpenFile::lendTo(QFile &file) const
{
    if (!isOpen())
        return false;
    const QIODevice::OpenMode mode = m_access == Access::Read ? QIODevice::ReadOnly : QIODevice::ReadWrite;
    return file.open(m_fd, mode, QFileDevice::DontCloseHandle);
}

// What an open gave: the file when it is a regular one.
OpenFile openedRegular(int fd, Access access)
{
    OpenFile file;
    file.m_access = access;
    if (fd < 0) {
        file.m_status = statusOfErrno(errno);
        return file;
    }
    if (::fstat(fd, &file.m_info) != 0 || !S_ISREG(file.m_info.st_mode)) {
        ::close(fd);
        file.m_status = OpenStatus::NotRegular;
        return file;
    }
    file.m_fd = fd;
    file.m_size = qint64(file.m_info.st_size);
    file.m_status = OpenStatus::Ok;
    return file;
}

OpenFile openRegularFile(const QByteArray &fsPath, Access access)
{
    return openedRegular(::open(fsPath.constData(), openFlags(access)), access);
}

OpenFile openRegularAt(int folder, const QByteArray &name, Access access)
{
    OpenFile file = openedRegular(::openat(folder, name.constData(), openFlags(access) | O_NOFOLLOW), access);
    if (file.m_status == OpenStatus::NoAccess && isLink(folder, name))
        file.m_status = OpenStatus::NotRegular;
    return file;
}

int openFolderBelow(const QString &rootProgramPath, const QString &programPath, QString *link,
                    const paths::WinePrefixes &prefixes)
{
    link->clear();
    const std::optional<QStringList> names = detail::namesBelow(rootProgramPath, programPath);
    if (!names) {
        errno = EINVAL;
        return -1;
    }
    // The root as the player named it: links there are followed.
    QString path = rootProgramPath.isEmpty() ? QStringLiteral(".") : paths::plainPath(rootProgramPath, prefixes);
    int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        path = paths::fsPath(rootProgramPath, prefixes);
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    for (qsizetype i = 0; fd >= 0 && i < names->size(); ++i) {
        QByteArray name;
        const int next = openIn(fd, QFile::encodeName(names->at(i)), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, &name);
        const int error = errno;
        if (next < 0 && isLink(fd, name))
            *link = path + u'/' + QFile::decodeName(name);
        ::close(fd);
        errno = error;
        fd = next;
        path += u'/' + QFile::decodeName(name);
    }
    return fd;
}

OpenFile openRegular(const QString &programPath, Access access, const paths::WinePrefixes &prefixes)
{
    QString path = paths::plainPath(programPath, prefixes);
    if (path.isEmpty()) {
        OpenFile none;
        none.m_access = access;
        return none;
    }
    runHook(path);
    OpenFile file = openRegularFile(QFile::encodeName(path), access);
    if (file.status() == OpenStatus::Missing) {
        // Only a path that is missing as typed is looked up without regard to case.
        const QString found = paths::fsPath(programPath, prefixes);
        if (found != path) {
            path = found;
            runHook(path);
            file = openRegularFile(QFile::encodeName(path), access);
        }
    }
    file.m_path = path;
    return file;
}

QString sameFileByName(const OpenFile &file)
{
    const QString canonical = QFileInfo(file.path()).canonicalFilePath();
    struct stat st;
    if (canonical.isEmpty() || ::stat(QFile::encodeName(canonical).constData(), &st) != 0
        || st.st_dev != file.info().st_dev || st.st_ino != file.info().st_ino)
        return QString();
    return canonical;
}

bool syncToDisk(QFile &file)
{
    if (!file.flush())
        return false;
    return ::fsync(file.handle()) == 0;
}

OpenFile openRegularBelow(const QString &rootProgramPath, const QString &programPath, Access access,
                          const paths::WinePrefixes &prefixes)
{
    OpenFile file;
    file.m_access = access;
    std::optional<QStringList> names = detail::namesBelow(rootProgramPath, programPath);
    if (!names || names->isEmpty()) {
        file.m_status = OpenStatus::NotRegular;
        return file;
    }
    const QString name = names->takeLast();
    // Most game folders are reached without any link: then one call opens the file, and no
    // link can be on its way. A link anywhere (even above the root, where the player's own
    // links are followed), a name of another case or an older kernel takes the walk below.
    const QString plain = paths::plainPath(programPath, prefixes);
    runHook(plain);
    if (const int fd = openWithoutLinks(plain, openFlags(access) | O_NOFOLLOW); fd >= 0) {
        file = openedRegular(fd, access);
        file.m_path = plain;
        return file;
    }
    QString folderText = rootProgramPath;
    for (const QString &folder : std::as_const(*names))
        folderText += u'/' + folder;
    const int folder = openFolderBelow(rootProgramPath, folderText, &file.m_link, prefixes);
    if (folder < 0) {
        file.m_status = file.m_link.isEmpty() ? statusOfErrno(errno) : OpenStatus::NotRegular;
        return file;
    }
    QByteArray opened;
    const int fd = openIn(folder, QFile::encodeName(name), openFlags(access) | O_NOFOLLOW, &opened);
    const int error = errno;
    const bool link = fd < 0 && isLink(folder, opened);
    ::close(folder);
    errno = error;
    file = openedRegular(fd, access);
    if (link) {
        file.m_status = OpenStatus::NotRegular;
        file.m_link = paths::fsPath(programPath, prefixes);
    }
    file.m_path = paths::fsPath(programPath, prefixes);
    return file;
}

Extent nextData(QFile &file, qint64 from, qint64 size)
{
    const int fd = file.handle();
    const off_t data = fd >= 0 ? ::lseek(fd, off_t(from), SEEK_DATA) : -1;
    if (data < 0)
        return errno == ENXIO ? Extent{size, size} : Extent{from, size};
    const off_t hole = ::lseek(fd, data, SEEK_HOLE);
    return {std::min<qint64>(data, size), hole < 0 ? size : std::min<qint64>(hole, size)};
}

} // namespace fileaccess
