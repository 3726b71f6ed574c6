#include "atomicwriter.h"
#include "atomicwriter_p.h"

#include "fileaccess.h"
#include "sidefiles.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <string>

#include <windows.h>

namespace {

using atomicwriter::stepDone;

HANDLE handleOf(const fileaccess::OpenFile &file)
{
    return static_cast<HANDLE>(file.nativeHandle());
}

// The whole file, read at its offsets through the handle that was opened and checked; nothing
// when a read fails or the file holds more than replaceLimit bytes (it may have grown since).
std::optional<QByteArray> readWhole(HANDLE handle, bool *tooLong)
{
    QByteArray bytes;
    char chunk[64 * 1024];
    for (;;) {
        OVERLAPPED at {};
        at.Offset = DWORD(quint64(bytes.size()) & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD(quint64(bytes.size()) >> 32);
        DWORD n = 0;
        if (!::ReadFile(handle, chunk, DWORD(sizeof chunk), &n, &at))
            return ::GetLastError() == ERROR_HANDLE_EOF ? std::optional<QByteArray>(bytes) : std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(chunk, qsizetype(n));
        if (bytes.size() > replaceLimit) {
            *tooLong = true;
            return std::nullopt;
        }
    }
}

bool writeWhole(HANDLE handle, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        DWORD n = 0;
        if (!::WriteFile(handle, data, DWORD(std::min<qint64>(left, qint64(1) << 30)), &n, nullptr) || n == 0)
            return false;   // a full disk, a quota, an I/O error
        data += n;
        left -= n;
    }
    return true;
}

std::wstring native(const QString &path)
{
    QString text = path;
    text.replace(u'/', u'\\');
    // Long paths: the "\\?\" form lifts the limit of MAX_PATH characters (the path is absolute
    // and clean here: it comes from canonicalFilePath).
    if (text.size() >= MAX_PATH - 12 && !text.startsWith(u"\\\\?\\"))
        text = text.startsWith(u"\\\\") ? QStringLiteral("\\\\?\\UNC\\") + text.sliced(2) : QStringLiteral("\\\\?\\") + text;
    return text.toStdWString();
}

// What changes when a file is written in place: its length, its last write time and its
// change time (which no program sets back). Nothing when the system does not say.
struct ContentStamp {
    qint64 size = 0;
    qint64 written = 0;
    qint64 changed = 0;
    friend bool operator==(const ContentStamp &, const ContentStamp &) = default;
};

std::optional<ContentStamp> contentStamp(HANDLE handle)
{
    FILE_BASIC_INFO basic {};
    LARGE_INTEGER size {};
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) || !::GetFileSizeEx(handle, &size))
        return std::nullopt;
    return ContentStamp{size.QuadPart, basic.LastWriteTime.QuadPart, basic.ChangeTime.QuadPart};
}

fileaccess::FileIdentity identityOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info))
        return {};
    return {quint64(info.dwVolumeSerialNumber), (quint64(info.nFileIndexHigh) << 32) | quint64(info.nFileIndexLow)};
}

// What the path names now (links followed): its volume and file index.
fileaccess::FileIdentity identityAt(const QString &path)
{
    const HANDLE handle = ::CreateFileW(native(path).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    const fileaccess::FileIdentity identity = identityOf(handle);
    ::CloseHandle(handle);
    return identity;
}

// A new file beside the target, under a name no file has (CREATE_NEW), with the
// target's own attributes. INVALID_HANDLE_VALUE when the folder refuses new files.
HANDLE createCopy(const QFileInfo &target, quint32 attributes, QString *copyPath)
{
    // The attributes a new file may carry, as the save has them: the copy takes its place with
    // them already set, so no step after the rename is left for a kill to cut off.
    const DWORD kept = attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
                                     | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    for (int attempt = 0; attempt < 16; ++attempt) {
        *copyPath = target.path() + u'/' + sidefiles::newCopyPrefix(target.fileName())
                    + QString::number(QRandomGenerator::global()->generate() & 0xFFFFFFu, 16);
        const HANDLE copy = ::CreateFileW(native(*copyPath).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                          kept ? kept : FILE_ATTRIBUTE_NORMAL, nullptr);
        if (copy != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return copy;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

// As on other systems: a complete new copy beside the save, flushed, then put in the save's
// place by one rename (MoveFileExW, written through), which either happened or did not. The
// copy is a new file: it takes the folder's permissions, which on a game's folder are the
// save's own; a save with other permissions than its folder's is rare enough to accept that.
WriteStatus writeAllOrNothing(const QString &programPath, fileaccess::OpenFile file, const QList<ByteRun> &runs,
                              const paths::WinePrefixes &prefixes, fileaccess::FileIdentity *written)
{
    if (const std::optional<WriteStatus> refused = writeRefusal(file.status()))
        return *refused;
    const fileaccess::FileIdentity opened = file.identity();
    const auto inPlace = [&] {
        file.close();
        const WriteStatus status = writeInPlace(programPath, runs, prefixes);
        if (status == WriteStatus::Ok && written)
            *written = opened;
        return status;
    };

    qint64 end = file.size();
    for (const ByteRun &run : runs) {
        if (run.offset < 0)
            return WriteStatus::Failed;
        end = std::max(end, run.offset + run.bytes.size());
    }
    // A file with several names would be parted from the others by a copy.
    if (file.linkCount() != 1 || end > replaceLimit)
        return inPlace();
    // The file as it is read: a write of the game's after this shows in its stamp.
    const std::optional<ContentStamp> read = contentStamp(handleOf(file));
    if (!read)
        return WriteStatus::Failed;
    bool tooLong = false;
    std::optional<QByteArray> bytes = readWhole(handleOf(file), &tooLong);
    if (!bytes)
        return tooLong ? inPlace() : WriteStatus::Failed;
    for (const ByteRun &run : runs) {
        if (run.offset + run.bytes.size() > bytes->size())
            bytes->resize(run.offset + run.bytes.size(), '\0');
        bytes->replace(run.offset, run.bytes.size(), run.bytes);
    }

    // The copy goes beside the file itself, not beside a link to it.
    const QString targetPath = fileaccess::sameFileByName(file);
    if (targetPath.isEmpty())
        return WriteStatus::ChangedMeanwhile;
    const QFileInfo target(targetPath);
    QString copyPath;
    const HANDLE copy = createCopy(target, file.attributes(), &copyPath);
    if (copy == INVALID_HANDLE_VALUE)
        return inPlace();   // the folder refuses new files
    stepDone("copy created");
    const auto discard = [&] {
        ::CloseHandle(copy);
        ::DeleteFileW(native(copyPath).c_str());
        return inPlace();
    };
    if (!writeWhole(copy, *bytes))
        return discard();
    stepDone("copy written");
    // On the disk before it takes the old file's place.
    const fileaccess::FileIdentity copied = identityOf(copy);
    if (!::FlushFileBuffers(copy))
        return discard();
    if (!::CloseHandle(copy)) {
        ::DeleteFileW(native(copyPath).c_str());
        return inPlace();
    }
    stepDone("copy flushed");

    // The name must still lead to the file that was read, unchanged: a file put in its place
    // since is not replaced by the copy of another, and bytes the game wrote into it meanwhile
    // are not thrown away with it.
    if (identityAt(targetPath) != opened || contentStamp(handleOf(file)) != read) {
        ::DeleteFileW(native(copyPath).c_str());
        return WriteStatus::ChangedMeanwhile;
    }
    // The editor's own handle goes first; a game that holds the save without sharing its
    // deletion makes the rename fail, and the runs are then written in place.
    file.close();
    if (!::MoveFileExW(native(copyPath).c_str(), native(targetPath).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileW(native(copyPath).c_str());
        return inPlace();
    }
    stepDone("renamed");
    if (written)
        *written = copied;
    return WriteStatus::Ok;
}

ReplaceStatus replaceThroughCopy(fileaccess::OpenFile &file, const std::function<QString(QFileDevice &copy)> &fill, QString *problem)
{
    if (!file.isOpen() || file.linkCount() != 1)
        return ReplaceStatus::CannotReplace;
    const QString target = fileaccess::sameFileByName(file);
    if (target.isEmpty())
        return ReplaceStatus::ChangedMeanwhile;
    // The system's own replace of a whole file: the new content under a temporary name,
    // flushed, then moved over the file.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return ReplaceStatus::CannotReplace;
    // Windows renames nothing over a file that is open, even by this program.
    file.close();
    QString why = fill(out);
    if (why.isEmpty() && !out.commit())
        why = out.errorString();
    if (why.isEmpty())
        return ReplaceStatus::Ok;
    if (problem)
        *problem = why;
    return ReplaceStatus::Failed;
}
