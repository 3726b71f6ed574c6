#include "fileaccess.h"
#include "fileaccess_p.h"

#include "paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <string>
#include <utility>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace fileaccess {

namespace {

using detail::runHook;

HANDLE handleOf(void *handle)
{
    return static_cast<HANDLE>(handle);
}

// The game may keep its files open while the editor runs, and the editor must not stop it
// from reading, writing or replacing them: every open shares reading, writing and deleting
// (a save renamed over by the game, or by this program's own all-or-nothing writer).
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The path as Windows' own calls take it: backslashes, and for a long path the "\\?\" form
// ("\\?\UNC\server\share\…" for a share), which lifts the limit of MAX_PATH characters. That
// form takes no "." or ".." and no relative path, so such a path is made absolute and clean
// first. Shorter paths stay as they are: the system resolves them as the player typed them.
std::wstring nativePath(const QString &path)
{
    QString text = QDir::toNativeSeparators(path);
    // A folder's path must leave room for a name of 8.3 characters: the limit is MAX_PATH - 12.
    if (text.size() >= MAX_PATH - 12 && !text.startsWith(u"\\\\?\\")) {
        text = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
        text = text.startsWith(u"\\\\") ? QStringLiteral("\\\\?\\UNC\\") + text.sliced(2) : QStringLiteral("\\\\?\\") + text;
    }
    return text.toStdWString();
}

OpenStatus statusOfError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:      // a name with "?" or "*": no file has it
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:         // a drive without a disc
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return OpenStatus::Missing;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return OpenStatus::InUse;
    default:
        return OpenStatus::NoAccess;
    }
}

HANDLE openHandle(const QString &path, DWORD access, DWORD flags)
{
    // FILE_FLAG_BACKUP_SEMANTICS opens a folder too, so that a folder is refused for what the
    // open shows it to be, as a device or a pipe is.
    return ::CreateFileW(nativePath(path).c_str(), access, shareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

DWORD accessOf(Access access)
{
    return access == Access::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
}

// The attributes of what the path names, its links not followed; INVALID_FILE_ATTRIBUTES when
// nothing is there. Only ever used to name a refusal, never to decide an open.
DWORD attributesAt(const QString &path)
{
    return ::GetFileAttributesW(nativePath(path).c_str());
}

qint64 joined(DWORD high, DWORD low)
{
    return qint64((quint64(high) << 32) | quint64(low));
}

// A whole file's identity by its path: what the path names now, links followed.
FileIdentity identityAt(const QString &path)
{
    const HANDLE handle = openHandle(path, FILE_READ_ATTRIBUTES, 0);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info;
    FileIdentity identity;
    if (::GetFileInformationByHandle(handle, &info))
        identity = {quint64(info.dwVolumeSerialNumber), quint64(joined(info.nFileIndexHigh, info.nFileIndexLow))};
    ::CloseHandle(handle);
    return identity;
}

} // namespace

// What an open gave: the file when it is a regular one. A device, a pipe, a console, a folder
// or a reparse point (a link or junction that was not followed) is closed and refused.
OpenFile openedHandle(void *opened, Access access)
{
    OpenFile file;
    file.m_access = access;
    const HANDLE handle = handleOf(opened);
    if (handle == INVALID_HANDLE_VALUE) {
        file.m_status = statusOfError(::GetLastError());
        return file;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
        ::CloseHandle(handle);
        file.m_status = OpenStatus::NotRegular;
        return file;
    }
    // Windows refuses to open a read-only file for writing; a process with the rights to ignore
    // that (Wine run as root) must not either: the player marked the file so.
    if (access == Access::ReadWrite && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        ::CloseHandle(handle);
        file.m_status = OpenStatus::NoAccess;
        return file;
    }
    file.m_handle = handle;
    file.m_size = joined(info.nFileSizeHigh, info.nFileSizeLow);
    file.m_identity = {quint64(info.dwVolumeSerialNumber), quint64(joined(info.nFileIndexHigh, info.nFileIndexLow))};
    file.m_modified = joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
    file.m_links = quint32(info.nNumberOfLinks);
    file.m_attributes = quint32(info.dwFileAttributes);
    file.m_status = OpenStatus::Ok;
    return file;
}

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
        m_handle = std::exchange(other.m_handle, nullptr);
        m_identity = other.m_identity;
        m_modified = other.m_modified;
        m_links = other.m_links;
        m_attributes = other.m_attributes;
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
    if (m_handle)
        ::CloseHandle(handleOf(m_handle));
    m_handle = nullptr;
}

FileIdentity OpenFile::identity() const
{
    return isOpen() ? m_identity : FileIdentity{};
}

QDateTime OpenFile::modified() const
{
    if (!isOpen())
        return QDateTime();
    // FILETIME counts 100 ns from 1601-01-01; the Unix epoch is 11644473600 s later.
    constexpr qint64 epoch = Q_INT64_C(116444736000000000);
    return QDateTime::fromMSecsSinceEpoch((m_modified - epoch) / 10000, Qt::UTC);
}

bool OpenFile::writeAt(qint64 offset, const char *data, qint64 length) const
{
    if (!m_handle || offset < 0)
        return false;
    while (length > 0) {
        // Each call at its own offset: the handle's position is not used, nor changed.
        OVERLAPPED at {};
        at.Offset = DWORD(quint64(offset) & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD(quint64(offset) >> 32);
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<qint64>(length, qint64(1) << 30));
        if (!::WriteFile(handleOf(m_handle), data, chunk, &written, &at) || written == 0)
            return false;   // a full disk, a region another program has locked, an I/O error
        data += written;
        offset += written;
        length -= written;
    }
    return true;
}

bool OpenFile::finish()
{
    const HANDLE handle = handleOf(std::exchange(m_handle, nullptr));
    if (!handle)
        return false;
    // Through to the disk before the write counts as done, as the game's own saves are.
    const bool flushed = m_access == Access::Read || ::FlushFileBuffers(handle);
    const bool closed = ::CloseHandle(handle);
    return flushed && closed;
}

namespace {

// A C runtime descriptor of the handle for a QFile; the descriptor owns the handle.
int descriptorOf(HANDLE handle, Access access)
{
    return ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), access == Access::Read ? _O_RDONLY : 0);
}

QIODevice::OpenMode modeOf(Access access)
{
    return access == Access::Read ? QIODevice::ReadOnly : QIODevice::ReadWrite;
}

} // namespace

bool OpenFile::handTo(QFile &file)
{
    if (!isOpen() || !m_handle)
        return false;
    const HANDLE handle = handleOf(std::exchange(m_handle, nullptr));
    const int fd = descriptorOf(handle, m_access);
    if (fd < 0) {
        ::CloseHandle(handle);
        return false;
    }
    if (file.open(fd, modeOf(m_access), QFileDevice::AutoCloseHandle))
        return true;
    ::_close(fd);
    return false;
}

bool OpenFile::lendTo(QFile &file) const
{
    if (!isOpen() || !m_handle)
        return false;
    // A second handle of the same open file (it shares the position), which the QFile closes;
    // this file's own handle stays open.
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), handleOf(m_handle), ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        return false;
    const int fd = descriptorOf(copy, m_access);
    if (fd < 0) {
        ::CloseHandle(copy);
        return false;
    }
    if (file.open(fd, modeOf(m_access), QFileDevice::AutoCloseHandle))
        return true;
    ::_close(fd);
    return false;
}

OpenFile openRegular(const QString &programPath, Access access, const paths::WinePrefixes &prefixes)
{
    // Drive letters and backslashes are the system's own: the text is the path.
    const QString path = paths::fsPath(programPath, prefixes);
    OpenFile file;
    if (path.isEmpty()) {
        file.m_access = access;
        return file;
    }
    // A device name opens the device wherever it stands, and opening a serial port can wait for
    // it: refused by its name, never opened.
    if (namesWindowsDevice(path)) {
        file.m_access = access;
        file.m_status = OpenStatus::NotRegular;
        file.m_path = path;
        return file;
    }
    runHook(path);
    file = openedHandle(openHandle(path, accessOf(access), 0), access);
    // A folder asked for writing refuses the access before it could be looked at: named for
    // what it is all the same.
    if (file.status() == OpenStatus::NoAccess) {
        const DWORD attributes = attributesAt(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            file.m_status = OpenStatus::NotRegular;
    }
    file.m_path = path;
    return file;
}

QString sameFileByName(const OpenFile &file)
{
    if (!file.isOpen())
        return QString();
    const QString canonical = QFileInfo(file.path()).canonicalFilePath();
    if (canonical.isEmpty() || !file.identity().known() || identityAt(canonical) != file.identity())
        return QString();
    return canonical;
}

bool syncToDisk(QFile &file)
{
    if (!file.flush())
        return false;
    const intptr_t handle = ::_get_osfhandle(file.handle());
    return handle != -1 && ::FlushFileBuffers(reinterpret_cast<HANDLE>(handle));
}

OpenFile openRegularBelow(const QString &rootProgramPath, const QString &programPath, Access access,
                          const paths::WinePrefixes &prefixes)
{
    OpenFile file;
    file.m_access = access;
    const std::optional<QStringList> names = detail::namesBelow(rootProgramPath, programPath);
    if (!names || names->isEmpty()) {
        file.m_status = OpenStatus::NotRegular;
        return file;
    }
    const QString target = paths::fsPath(programPath, prefixes);
    if (namesWindowsDevice(target)) {
        file.m_status = OpenStatus::NotRegular;
        file.m_path = target;
        return file;
    }
    // Each folder below the root is opened as it stands (a link or junction is not followed but
    // refused) and held open without sharing deletion until the file is open: none of them can
    // be renamed, removed or swapped for a link meanwhile. The root itself is the player's.
    QList<HANDLE> held;
    const auto release = [&held] {
        for (const HANDLE handle : std::as_const(held))
            ::CloseHandle(handle);
    };
    QString path = paths::fsPath(rootProgramPath, prefixes);
    while (path.endsWith(u'\\') || path.endsWith(u'/'))
        path.chop(1);
    for (qsizetype i = 0; i < names->size(); ++i) {
        path += u'\\' + names->at(i);
        const bool last = i + 1 == names->size();
        if (last) {
            runHook(path);
            file = openedHandle(openHandle(path, accessOf(access), FILE_FLAG_OPEN_REPARSE_POINT), access);
        } else {
            const HANDLE folder = ::CreateFileW(nativePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            if (folder == INVALID_HANDLE_VALUE) {
                file.m_status = statusOfError(::GetLastError());
                break;
            }
            held.append(folder);
            BY_HANDLE_FILE_INFORMATION info;
            if (!::GetFileInformationByHandle(folder, &info)) {
                file.m_status = OpenStatus::NoAccess;
                break;
            }
            if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                file.m_status = OpenStatus::NotRegular;
                file.m_link = path;
                break;
            }
            if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                file.m_status = OpenStatus::Missing;
                break;
            }
            continue;
        }
        // The file itself: a link or junction there is named as the link it is.
        if (file.status() == OpenStatus::NotRegular) {
            const DWORD attributes = attributesAt(path);
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                file.m_link = path;
        } else if (file.status() == OpenStatus::NoAccess) {
            const DWORD attributes = attributesAt(path);
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
                file.m_status = OpenStatus::NotRegular;
        }
    }
    release();
    file.m_path = target;
    return file;
}

Extent nextData(QFile &, qint64 from, qint64 size)
{
    // The rest of the file is one stretch: a save or a kept copy is small, and the game's
    // archives are not sparse on Windows.
    return {from, size};
}

} // namespace fileaccess
