// The runner's copying on Windows: folders held open by handle, files known by volume serial
// number and file index, links and junctions (reparse points) looked at rather than followed
// at the target, the copy made from the opened source with its modification time set and
// checked.
#include "runnercopy.h"

#include "fileaccess.h"
#include "paths.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

namespace runner {

namespace {

std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

QString systemError(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString message = length > 0 ? QString::fromWCharArray(text, int(length)).trimmed()
                                       : QStringLiteral("系统错误 %1").arg(error);
    if (text)
        LocalFree(text);
    return message;
}

QString lastError()
{
    return systemError(GetLastError());
}

// An open handle that closes itself.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    Handle(Handle &&other) noexcept : m_handle(std::exchange(other.m_handle, INVALID_HANDLE_VALUE)) {}
    Handle &operator=(Handle &&other) noexcept
    {
        if (this != &other) {
            close();
            m_handle = std::exchange(other.m_handle, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { close(); }

    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }
    // Hands the handle over: the caller closes it.
    HANDLE release() { return std::exchange(m_handle, INVALID_HANDLE_VALUE); }
    // False when closing reported a failure (a write that could not be completed).
    bool close()
    {
        if (!isOpen())
            return true;
        return CloseHandle(std::exchange(m_handle, INVALID_HANDLE_VALUE)) != 0;
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A folder held open. Without delete sharing neither it nor a folder above it can be renamed
// or removed while it is held, so its path keeps leading to it: the copies use the path, as
// Windows has no call that creates a file relative to a folder's handle. followLink: a
// folder that is a link or junction is opened where it leads; otherwise the link itself.
HANDLE openFolder(const QString &path, bool followLink)
{
    return CreateFileW(wide(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

struct FileFacts {
    fileaccess::FileIdentity identity;
    DWORD attributes = 0;
    FILETIME written{};
};

std::optional<FileFacts> factsOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    FileFacts facts;
    facts.identity = {quint64(info.dwVolumeSerialNumber), (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    facts.attributes = info.dwFileAttributes;
    facts.written = info.ftLastWriteTime;
    return facts;
}

bool isFolder(const FileFacts &facts)
{
    return (facts.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A symbolic link, a junction or any other reparse point: refused where a link is.
bool isLink(const FileFacts &facts)
{
    return (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

fileaccess::FileIdentity identityOf(HANDLE handle)
{
    const std::optional<FileFacts> facts = factsOf(handle);
    return facts ? facts->identity : fileaccess::FileIdentity{};
}

QString joined(const QString &folder, const QByteArray &name)
{
    return folder + u'\\' + fsText(name);
}

// A runner that was killed while copying leaves its temporary file; one that still runs
// (another costume run beside this one) is left alone.
bool leftByEndedRunner(const QByteArray &name)
{
    qint64 pid = 0;
    if (!isTemporaryName(name, &pid) || pid == qint64(GetCurrentProcessId()) || pid > qint64(MAXDWORD))
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER;   // no process of that number
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return ended;
}

// The path of the open file with every link resolved.
QString finalPath(HANDLE handle)
{
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), DWORD(buffer.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return QString();
        if (length < buffer.size())
            return QString::fromWCharArray(buffer.data(), int(length));
        buffer.resize(length + 1);
    }
}

// The source, opened where it really lies: a link (in its name or a folder on the way) is
// followed only to a file directly in an allowed folder. *problem says why it was not opened.
Handle openSource(const QString &path, const AllowedFolders &allowed, FileFacts *facts, QString *problem)
{
    Handle file(CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.isOpen()) {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(wide(path).c_str());
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
            *problem = QStringLiteral("源文件不存在：%1").arg(path);
        else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            *problem = QStringLiteral("源文件不是普通文件：%1").arg(path);
        else
            *problem = QStringLiteral("无法读取源文件：%1：%2").arg(path, systemError(error));
        return {};
    }
    // A device (a name such as CON or NUL) is no file of the game's.
    const std::optional<FileFacts> opened = GetFileType(file.get()) == FILE_TYPE_DISK ? factsOf(file.get()) : std::nullopt;
    if (!opened || isFolder(*opened)) {
        *problem = QStringLiteral("源文件不是普通文件：%1").arg(path);
        return {};
    }
    const QString real = finalPath(file.get());
    const qsizetype separator = real.lastIndexOf(u'\\');
    Handle folder(separator > 0 ? openFolder(real.first(separator), true) : INVALID_HANDLE_VALUE);
    if (!folder.isOpen() || !allowed.contains(identityOf(folder.get()))) {
        *problem = QStringLiteral("源文件是符号链接（或在链接的文件夹中），指向允许的文件夹以外的 %1，没有复制")
                       .arg(real.isEmpty() ? path : real);
        return {};
    }
    *facts = *opened;
    return file;
}

// The target as it is now: missing, or a regular file that may be replaced. A link or
// junction at the target's name is not written through: it could lead the copy to any file
// of the player's. Only a link to the source itself is let be, as there is nothing to copy
// (*same, as for the source's own file).
QString inspectTarget(TargetFolder &folder, const FileFacts &source, QByteArray *name, bool *replacing, bool *same)
{
    *replacing = false;
    *same = false;
    const auto look = [&folder](const QByteArray &n) {
        return Handle(CreateFileW(wide(joined(folder.path(), n)).c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    };
    Handle target = look(*name);
    if (!target.isOpen() && GetLastError() == ERROR_FILE_NOT_FOUND) {
        // A folder that keeps case apart may hold the name in another case.
        const QByteArray other = folder.otherCase(*name);
        if (other.isEmpty() || other == *name)
            return QString();
        *name = other;
        target = look(other);
    }
    if (!target.isOpen()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return QString();
        return QStringLiteral("无法查看目标文件：%1").arg(systemError(error));
    }
    const std::optional<FileFacts> facts = factsOf(target.get());
    if (!facts)
        return QStringLiteral("无法查看目标文件：%1").arg(lastError());
    if (isLink(*facts)) {
        Handle led(CreateFileW(wide(joined(folder.path(), *name)).c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (led.isOpen() && identityOf(led.get()) == source.identity) {
            *same = true;
            return QString();
        }
        return QStringLiteral("目标是符号链接，没有复制：修改器不通过链接写入（链接可能指向游戏或修改器文件夹以外的文件）");
    }
    // Only a regular file is replaced: renaming over a folder or a device would put a model
    // file where something else belongs.
    if (isFolder(*facts) || GetFileType(target.get()) != FILE_TYPE_DISK)
        return QStringLiteral("目标不是普通文件");
    // The same file (a backup folder that is the model folder itself): nothing to copy.
    if (facts->identity == source.identity) {
        *same = true;
        return QString();
    }
    // The rename would replace a read-only file; the protection is respected instead.
    if (facts->attributes & FILE_ATTRIBUTE_READONLY)
        return QStringLiteral("目标文件只读，无法替换");
    *replacing = true;
    return QString();
}

QString copyContent(HANDLE in, HANDLE out)
{
    std::vector<char> buffer(1024 * 1024);
    for (;;) {
        if (stopRequested())
            return QStringLiteral("复制已停止");
        DWORD got = 0;
        if (!ReadFile(in, buffer.data(), DWORD(buffer.size()), &got, nullptr))
            return QStringLiteral("复制时出错：%1").arg(lastError());
        if (got == 0)
            return QString();
        for (DWORD done = 0; done < got;) {
            DWORD put = 0;
            if (!WriteFile(out, buffer.data() + done, got - done, &put, nullptr))
                return QStringLiteral("复制时出错：%1").arg(lastError());
            done += put;
        }
    }
}

// The copy keeps its source's modification time, as the copy command of the game's platform
// does. It is set after the last write, and read back once the file is closed: a file system
// that keeps no such time, or sets its own at the close, is told apart from a kept time.
QString keepModificationTime(HANDLE out, const FILETIME &written)
{
    if (!SetFileTime(out, nullptr, nullptr, &written))
        return QStringLiteral("无法设置修改时间：%1").arg(lastError());
    return QString();
}

QString checkModificationTime(const QString &path, const FILETIME &written)
{
    Handle file(CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    FILETIME kept{};
    if (!file.isOpen() || !GetFileTime(file.get(), nullptr, nullptr, &kept))
        return QStringLiteral("无法读取修改时间：%1").arg(lastError());
    if (CompareFileTime(&kept, &written) != 0)
        return QStringLiteral("修改时间没有保留下来");
    return QString();
}

// One copy from the opened source. presumedNew: the folder held no such name when it was
// listed, so the target is not looked at, and the rename refuses to replace anything. When a
// file of that name appeared since, the copy is abandoned with nothing changed, and *retry
// says to copy again with the target inspected.
QString copyOnce(HANDLE source, const FileFacts &sourceFacts, TargetFolder &folder, const QByteArray &name,
                 bool presumedNew, bool *retry)
{
    *retry = false;
    QByteArray targetName = name;
    bool replacing = false;
    if (!presumedNew) {
        bool same = false;
        if (QString problem = inspectTarget(folder, sourceFacts, &targetName, &replacing, &same); !problem.isEmpty() || same)
            return problem;
    }

    static int serial = 0;
    QString temporary;
    Handle out;
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; !out.isOpen() && attempt < 100; ++attempt) {
        temporary = joined(folder.path(), temporaryName(targetName, qint64(GetCurrentProcessId()), ++serial));
        out = Handle(CreateFileW(wide(temporary).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        error = out.isOpen() ? ERROR_SUCCESS : GetLastError();
        if (error != ERROR_SUCCESS && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    if (!out.isOpen())
        return QStringLiteral("无法在目标文件夹中建立临时文件：%1").arg(systemError(error));

    QString problem = copyContent(source, out.get());
    if (problem.isEmpty())
        problem = keepModificationTime(out.get(), sourceFacts.written);
    if (problem.isEmpty() && stopRequested())
        problem = QStringLiteral("复制已停止");
    if (!out.close() && problem.isEmpty())
        problem = QStringLiteral("写入时出错：%1").arg(lastError());
    if (problem.isEmpty())
        problem = checkModificationTime(temporary, sourceFacts.written);
    // A new copy of a read-only file is read-only as its source; a replaced file stays as
    // writable as it was.
    if (problem.isEmpty() && !replacing && (sourceFacts.attributes & FILE_ATTRIBUTE_READONLY)
        && !SetFileAttributesW(wide(temporary).c_str(), FILE_ATTRIBUTE_READONLY))
        problem = QStringLiteral("无法设置只读属性：%1").arg(lastError());
    if (problem.isEmpty()) {
        const QString target = joined(folder.path(), targetName);
        if (!MoveFileExW(wide(temporary).c_str(), wide(target).c_str(), presumedNew ? 0 : MOVEFILE_REPLACE_EXISTING)) {
            error = GetLastError();
            if (presumedNew && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
                *retry = true;
            else
                problem = QStringLiteral("无法替换目标文件：%1").arg(systemError(error));
        }
    }
    if (!problem.isEmpty() || *retry) {
        SetFileAttributesW(wide(temporary).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(wide(temporary).c_str());
    }
    return problem;
}

BOOL WINAPI stopOnConsoleEvent(DWORD)
{
    requestStop();
    return TRUE;
}

} // namespace

QString fsText(const QByteArray &fsPath)
{
    return QString::fromUtf8(fsPath);
}

QByteArray fsBytes(const QString &text)
{
    return text.toUtf8();
}

QList<QByteArray> commandLine(int argc, char *argv[])
{
    // The arguments the system was given, not their translation into the code page (which
    // loses every character of a path that the code page lacks).
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    QList<QByteArray> arguments;
    int count = 0;
    wchar_t **given = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!given)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.append(fsBytes(QString::fromWCharArray(given[i])));
    LocalFree(given);
    return arguments;
}

TargetFolder::TargetFolder(const QString &programPath, const paths::WinePrefixes &prefixes)
    : m_programPath(programPath)
    , m_handle(INVALID_HANDLE_VALUE)
    , m_path(paths::fsPath(programPath, prefixes))
{
    Handle folder(openFolder(m_path, true));
    const std::optional<FileFacts> facts = folder.isOpen() ? factsOf(folder.get()) : std::nullopt;
    if (!facts || !isFolder(*facts))
        return;
    m_handle = folder.release();
    readEntries();
}

TargetFolder::~TargetFolder()
{
    if (isOpen())
        CloseHandle(m_handle);
}

bool TargetFolder::isOpen() const
{
    return m_handle != INVALID_HANDLE_VALUE;
}

void TargetFolder::readEntries()
{
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileExW(wide(m_path + QStringLiteral("\\*")).c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const QString text = QString::fromWCharArray(entry.cFileName);
        if (text == u"." || text == u"..")
            continue;
        const QByteArray name = fsBytes(text);
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && leftByEndedRunner(name)) {
            DeleteFileW(wide(joined(m_path, name)).c_str());
            continue;
        }
        m_names.append(name);
    } while (FindNextFileW(find, &entry));
    m_listed = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(find);
}

AllowedFolders::AllowedFolders(const QStringList &programPaths, const paths::WinePrefixes &prefixes)
    : m_prefixes(prefixes)
{
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    for (const QString &path : programPaths) {
        // The root is the player's choice, reached through any link; every folder below it
        // is reached as it is, and a link or junction there allows nothing.
        const QString root = fileaccess::confinedRoot(path);
        if (root.isEmpty() || !path.startsWith(root))
            continue;
        Handle folder(openFolder(paths::fsPath(root, m_prefixes), true));
        QString walked = paths::fsPath(root, m_prefixes);
        bool plain = folder.isOpen();
        for (const QString &part : path.sliced(root.size()).split(separators, Qt::SkipEmptyParts)) {
            if (!plain)
                break;
            walked += u'\\' + part;
            Handle next(openFolder(walked, false));
            const std::optional<FileFacts> facts = next.isOpen() ? factsOf(next.get()) : std::nullopt;
            plain = facts && isFolder(*facts) && !isLink(*facts);
            folder = std::move(next);
        }
        const std::optional<FileFacts> facts = plain ? factsOf(folder.get()) : std::nullopt;
        if (facts && isFolder(*facts))
            m_folders.append(facts->identity);
    }
}

bool AllowedFolders::contains(const TargetFolder &folder) const
{
    return folder.isOpen() && contains(identityOf(folder.handle()));
}

QString copyInto(const Source &from, TargetFolder &folder, const QByteArray &name, const AllowedFolders &allowed)
{
    if (stopRequested())
        return QStringLiteral("复制已停止");
    // Windows takes names without regard to case: the path the script names is the one opened.
    const QString sourcePath = from.programPath.isEmpty() ? fsText(from.path) : paths::fsPath(from.programPath, allowed.prefixes());
    FileFacts sourceFacts;
    QString problem;
    Handle source = openSource(sourcePath, allowed, &sourceFacts, &problem);
    if (!source.isOpen())
        return problem;
    if (!folder.isOpen())
        return QStringLiteral("目标文件夹不存在");
    if (!allowed.contains(folder))
        return QStringLiteral("目标文件夹是符号链接（或在链接的文件夹中），指向允许的文件夹以外，没有复制");

    bool retry = false;
    problem = copyOnce(source.get(), sourceFacts, folder, name, folder.listedWithout(name), &retry);
    if (retry) {
        LARGE_INTEGER start{};
        if (!SetFilePointerEx(source.get(), start, nullptr, FILE_BEGIN))
            return QStringLiteral("读取源文件时出错：%1").arg(lastError());
        problem = copyOnce(source.get(), sourceFacts, folder, name, false, &retry);
    }
    return problem;
}

std::optional<QList<QByteArray>> regularFilesIn(const QString &programFolder, const AllowedFolders &allowed,
                                                QByteArray *path, bool *outside)
{
    *outside = false;
    const QString folderPath = paths::fsPath(programFolder, allowed.prefixes());
    *path = fsBytes(folderPath);
    // Held while it is listed, so the listing is of the folder that was let in.
    Handle folder(openFolder(folderPath, true));
    const std::optional<FileFacts> facts = folder.isOpen() ? factsOf(folder.get()) : std::nullopt;
    if (!facts || !isFolder(*facts))
        return std::nullopt;
    if (!allowed.contains(facts->identity)) {
        *outside = true;
        return std::nullopt;
    }
    QList<QByteArray> names;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileExW(wide(folderPath + QStringLiteral("\\*")).c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? std::optional<QList<QByteArray>>(names) : std::nullopt;
    do {
        const QString name = QString::fromWCharArray(entry.cFileName);
        // The copy command leaves hidden and system files out of "*.*"; a name with a leading
        // dot (a temporary file of ours) is left out as on Linux. A link to a folder carries
        // the folder attribute and goes with the folders; a link to a file is listed, and the
        // copy decides whether it may follow it.
        if (name.startsWith(u'.')
            || (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
            continue;
        names.append(fsBytes(name));
    } while (FindNextFileW(find, &entry));
    const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(find);
    if (!complete)
        return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

bool openScript(const QByteArray &fsPath, QFile &file)
{
    // A file-system path already: on Windows drive letters are the system's own.
    return fileaccess::openRegular(fsText(fsPath), fileaccess::Access::Read, paths::WinePrefixes()).handTo(file);
}

qint64 readStandardInput(char *buffer, qint64 size)
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD got = 0;
    if (input == nullptr || input == INVALID_HANDLE_VALUE || !ReadFile(input, buffer, DWORD(size), &got, nullptr))
        return 0;
    return qint64(got);
}

void reportBytesAsTheyAre()
{
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

void stopOnRequest()
{
    // Ctrl+C, Ctrl+Break or a closed console window, when a player runs it by hand.
    SetConsoleCtrlHandler(stopOnConsoleEvent, TRUE);
    startInputWatch();
}

} // namespace runner
