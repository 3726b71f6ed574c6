#pragma once

#include "paths.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

class QFile;

// Opening a file the program reads or changes: open first, then check what was opened.
// A check made on the path before the open can be out of date by the time of the open
// (the path swapped for a pipe, a device or a link to one); a check of the open file
// cannot. Every reader and writer of the program's and the game's files opens them here.
namespace fileaccess {

enum class OpenStatus {
    Ok,
    Missing,      // no file at that path (or a folder of the path is missing)
    NotRegular,   // a folder, device, pipe or socket (or a link to one): never read or written
    NoAccess,     // a regular file (or something) that refuses the access asked
    InUse,        // another program holds the file open without sharing it (Windows)
};

// What the player is told of a file that another program holds without sharing it: nothing
// was read from it or written to it.
inline const QString inUseSentence = QStringLiteral("另一个程序正在使用这个文件");

// What the player is asked before a write in place into a file that has other names (hard
// links): the file itself is written, so what each of its other names shows changes too.
inline QString otherNamesSentence(quint32 otherNames)
{
    return QStringLiteral("这个文件还有另外 %1 个名字（硬链接），修改会写入文件本身：通过其他名字看到的文件也会一起改变。").arg(otherNames);
}

enum class Access { Read, ReadWrite };

// What tells one file from another while both exist: the device and the file's number on it
// (on Windows the volume's serial number and the file's index there).
// Both zero where the system does not say; such identities prove nothing either way.
struct FileIdentity {
    quint64 device = 0;
    quint64 file = 0;
    bool known() const { return device != 0 || file != 0; }
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// One open regular file; closed when it goes, unless handed on.
class OpenFile {
public:
    OpenFile() = default;
    OpenFile(OpenFile &&other) noexcept;
    OpenFile &operator=(OpenFile &&other) noexcept;
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    ~OpenFile();

    OpenStatus status() const { return m_status; }
    bool isOpen() const { return m_status == OpenStatus::Ok; }
    // The file-system path that was opened (after the case lookup, when it was needed).
    const QString &path() const { return m_path; }
    // The file's length when it was opened.
    qint64 size() const { return m_size; }
    // Which file was opened (device and inode), for telling later whether a path still names it.
    FileIdentity identity() const;
    // The file's last modification time when it was opened.
    QDateTime modified() const;
    // Writes the bytes at the offset, through this open file, all of them or fail; a write past
    // the end lengthens the file.
    bool writeAt(qint64 offset, const char *data, qint64 length) const;
    // Ends a write: the file is closed (on Windows flushed to the disk first), and a failure
    // that the system reports only then counts.
    bool finish();
#ifdef Q_OS_WIN
    // The Windows handle (a HANDLE), still owned by this file.
    void *nativeHandle() const { return m_handle; }
    // How many names (hard links) the file has, and its attributes, when it was opened.
    quint32 linkCount() const { return m_links; }
    quint32 attributes() const { return m_attributes; }
#else
    int handle() const { return m_fd; }
    quint32 linkCount() const { return quint32(m_info.st_nlink); }
    // What fstat said of the open file: its identity (device and inode tell whether a path
    // names the same file), mode and times.
    const struct stat &info() const { return m_info; }
    // Takes the handle over: the caller closes it (and learns what close reports).
    int release();
#endif
    // Gives the open file to a QFile, for the access it was opened with; the QFile closes
    // it. False (and the file closed) when Qt would not take it.
    bool handTo(QFile &file);
    // Lets a QFile read (and write, as opened) through this same open file; this keeps the
    // file open and closes it itself. The QFile shares the file's position.
    bool lendTo(QFile &file) const;
    void close();
    // For a file opened below a root: the symbolic link (or junction) met below the root,
    // as a file-system path, when that was why the file was refused (NotRegular).
    const QString &refusedLink() const { return m_link; }

private:
    friend OpenFile openRegular(const QString &, Access, const paths::WinePrefixes &);
    friend OpenFile openRegularBelow(const QString &, const QString &, Access, const paths::WinePrefixes &);
#ifndef Q_OS_WIN
    friend OpenFile openRegularFile(const QByteArray &, Access);
    friend OpenFile openRegularAt(int, const QByteArray &, Access);
    friend OpenFile openedRegular(int, Access);
#endif
    OpenStatus m_status = OpenStatus::Missing;
    QString m_path;
    QString m_link;
    qint64 m_size = 0;
#ifndef Q_OS_WIN
    int m_fd = -1;
    struct stat m_info {};
#else
    void *m_handle = nullptr;
    FileIdentity m_identity;
    qint64 m_modified = 0;   // FILETIME: 100 ns since 1601
    quint32 m_links = 0;
    quint32 m_attributes = 0;
    friend OpenFile openedHandle(void *, Access);
#endif
    Access m_access = Access::Read;
};

// Opens an existing regular file (a link to one is followed), never creating or cutting it.
// The path is the program's text: its exact file-system form is opened first, and the
// case-insensitive lookup of paths::fsPath runs only when that is missing. The open never
// waits: a pipe with no writer or a device is opened without blocking and then refused.
// A drive letter goes through the prefixes.
OpenFile openRegular(const QString &programPath, Access access, const paths::WinePrefixes &prefixes);

#ifndef Q_OS_WIN
// The same for a file-system path taken as it is, byte for byte (a name read from a folder).
OpenFile openRegularFile(const QByteArray &fsPath, Access access);
#endif

// The path, without links, of the file that was opened: the name to rename new content to.
// Empty when that name no longer leads to the same file.
QString sameFileByName(const OpenFile &file);

// Writes what the open file holds through to the disk (fsync): a file renamed into place
// after this holds its whole content even if the machine stops right after.
bool syncToDisk(QFile &file);

// Where the program's walk to a file of the game or of AppDir starts: the folder the player
// chose. For a path under the game's data folder (GameDir + gamelayout::dataFolder) that is GameDir;
// for any other path the folder that holds it (AppDir for AppDir\1). A link up to there is
// the player's own and is followed; every name below it is one the program forms, and a link
// there could lead a write out of the game or of AppDir.
QString confinedRoot(const QString &programPath);

// openRegular for a file below root (a program path that programPath begins with): no
// symbolic link (nor junction) below root is followed, neither a folder on the way nor the
// file itself. Such a link is refused as NotRegular and named by refusedLink(). A name that
// is missing as written is looked up without regard to case, one folder at a time.
OpenFile openRegularBelow(const QString &rootProgramPath, const QString &programPath, Access access,
                          const paths::WinePrefixes &prefixes);

#ifndef Q_OS_WIN
// A regular file in an open folder, by its name there, byte for byte; a link is not followed.
OpenFile openRegularAt(int folder, const QByteArray &name, Access access);

// The folder programPath, below root as for openRegularBelow: its handle (the caller closes
// it), or -1 with *link naming a link met on the way (empty when something else failed).
int openFolderBelow(const QString &rootProgramPath, const QString &programPath, QString *link,
                    const paths::WinePrefixes &prefixes);
#endif

// Whether the path names a Windows device rather than a file: a reserved name (CON, PRN, AUX,
// NUL, COM1-9, LPT1-9, CONIN$, CONOUT$) as the last component, with any extension or ending
// ("CON.txt", "nul "), or a path in the device namespace ("\\.\…", "\\?\GLOBALROOT…").
// Windows opens such a name as the device wherever it stands, and opening a serial port can
// wait for the port: the name is refused before any open.
bool namesWindowsDevice(const QString &path);

// Tests only: runs with the file-system path after the program has decided to open it and
// just before the open, so a test can swap the path for a pipe, a device or a link to one.
void setBeforeOpenHook(std::function<void(const QString &fsPath)> hook);

// The next stretch of an open file that holds data, at or after from: [begin, end). A hole
// of a sparse file reads as zeros and need not be read. begin == size: no data after from.
// Where holes cannot be asked for, the rest of the file is one stretch.
struct Extent {
    qint64 begin = 0;
    qint64 end = 0;
};
Extent nextData(QFile &file, qint64 from, qint64 size);

} // namespace fileaccess
