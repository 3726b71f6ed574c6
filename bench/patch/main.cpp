// bench_patch [rounds]: PatchArchive writing a 60 KB picture at the new-male background's
// base of a 6.4 MB archive, against the floor of a safe write measured in the same process:
// open, the one fstat that checks what was opened (a write must never reach a device or a
// pipe), one pwrite of the same bytes at the same offset, and close. For reference the same
// without the fstat: on a virtual machine a system call is dear, and that one call alone can
// cost a fifth of the bare floor. Rounds rotate the order (2000 unless told);
// prints the medians and the ratios, `dd conv=notrunc` of the same bytes as a
// process for scale, and the process's read counters across the patches, which show that no
// byte of the archive was read.

#include "../common/stats.h"
#include "pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 archiveLength = qint64(6400) * 1024 * 1024 / 1000;   // 6.4 MiB, as the backgrounds archive
constexpr qint64 pictureLength = 60000;   // fits the new-male background's room of 61040
constexpr double target = 1.2;
constexpr int ddRounds = 20;

QTextStream out(stdout);
QTextStream err(stderr);

QByteArray noise(qint64 size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// rchar (bytes that read calls returned) and read_bytes (bytes fetched from the disk).
struct ReadCounters {
    qint64 rchar = -1;
    qint64 readBytes = -1;
};

ReadCounters readCounters()
{
    ReadCounters counters;
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return counters;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            counters.rchar = line.mid(6).trimmed().toLongLong();
        else if (line.startsWith("read_bytes:"))
            counters.readBytes = line.mid(11).trimmed().toLongLong();
    }
    return counters;
}

bool floorWrite(const QByteArray &path, qint64 offset, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_RDWR);
    if (fd < 0)
        return false;
    const bool written = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), offset) == bytes.size();
    return ::close(fd) == 0 && written;
}

// The floor of a write that checks what it opened: the same, with the one fstat the open file
// needs (regular file?). Its distance to the bare floor is the check's own cost on this machine.
bool checkedFloorWrite(const QByteArray &path, qint64 offset, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool written = regular && ::pwrite(fd, bytes.constData(), size_t(bytes.size()), offset) == bytes.size();
    return ::close(fd) == 0 && written;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const std::optional<int> asked = roundsArgument(args, 2000);
    if (!asked) {
        err << "usage: bench_patch [rounds]\n";
        return 2;
    }
    const int rounds = *asked;

    const pictures::PictureRegion &region = pictures::regionOf(pictures::Region::NewMaleBackground);
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("charasel_dds.pd2"));
    const QString floorArchive = dir.filePath(QStringLiteral("floor.pd2"));
    const QString pictureFile = dir.filePath(QStringLiteral("picture.jpg"));
    const QByteArray content = noise(archiveLength, 1);
    const QByteArray picture = noise(pictureLength, 2);
    const auto writeFile = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // Both archives are written out in full (no holes), as the game's are.
    if (!dir.isValid() || !writeFile(archive, content) || !writeFile(floorArchive, content)
        || !writeFile(pictureFile, picture)) {
        err << "cannot create the archives in a temporary folder\n";
        return 1;
    }
    const QString archiveText = QDir::toNativeSeparators(archive);
    const QByteArray floorPath = QFile::encodeName(floorArchive);

    QList<double> patchUs, floorUs, checkedUs;
    qint64 patchRcharDelta = 0, patchReadBytesDelta = 0, idleRcharDelta = 0;
    // Both are timed the same way, the counters read before and after each, and which goes
    // first alternates, so neither gains from running in the other's warm caches.
    const auto timePatch = [&] {
        QElapsedTimer clock;
        const ReadCounters before = readCounters();
        const ReadCounters idle = readCounters();
        clock.start();
        const WriteStatus status = pictures::PatchArchive(archiveText, region.base, picture, paths::WinePrefixes());
        const double us = double(clock.nsecsElapsed()) / 1e3;
        const ReadCounters after = readCounters();
        // Reading the counters is itself a read; the idle pair measures that share.
        idleRcharDelta += idle.rchar - before.rchar;
        patchRcharDelta += after.rchar - idle.rchar;
        patchReadBytesDelta += after.readBytes - idle.readBytes;
        patchUs.append(us);
        return status == WriteStatus::Ok;
    };
    // A floor write, timed as the patch is, counters read the same number of times.
    const auto timeFloorWrite = [&](bool (*write)(const QByteArray &, qint64, const QByteArray &), QList<double> &us) {
        QElapsedTimer clock;
        readCounters();
        readCounters();
        clock.start();
        const bool written = write(floorPath, region.base, picture);
        us.append(double(clock.nsecsElapsed()) / 1e3);
        readCounters();
        return written;
    };
    const auto timeFloor = [&] { return timeFloorWrite(floorWrite, floorUs); };
    const auto timeChecked = [&] { return timeFloorWrite(checkedFloorWrite, checkedUs); };
    for (int i = 0; i < rounds; ++i) {
        bool done = false;
        switch (i % 3) {
        case 0:
            done = timePatch() && timeFloor() && timeChecked();
            break;
        case 1:
            done = timeFloor() && timeChecked() && timePatch();
            break;
        default:
            done = timeChecked() && timePatch() && timeFloor();
            break;
        }
        if (!done) {
            err << "a write failed\n";
            return 1;
        }
    }

    QFile check(archive);
    if (!check.open(QIODevice::ReadOnly) || check.size() != archiveLength
        || check.readAll() != QByteArray(content).replace(region.base, pictureLength, picture)) {
        err << "the patched archive is not the archive with the picture at its base\n";
        return 1;
    }

    QList<double> ddUs;
    for (int i = 0; i < ddRounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        QProcess dd;
        dd.start(QStringLiteral("dd"), {"if=" + pictureFile, "of=" + floorArchive, "bs=" + QString::number(pictureLength),
                                        "seek=" + QString::number(region.base), "oflag=seek_bytes", "conv=notrunc",
                                        "status=none"});
        if (!dd.waitForFinished() || dd.exitCode() != 0) {
            ddUs.clear();
            break;
        }
        ddUs.append(double(clock.nsecsElapsed()) / 1e3);
    }

    const double p = median(patchUs), f = median(floorUs), c = median(checkedUs);
    out << Qt::fixed;
    out.setRealNumberPrecision(1);
    out << "patch of " << pictureLength << " bytes at 0x" << Qt::hex << region.base << Qt::dec << " of a "
        << archiveLength << "-byte archive, " << rounds << " rounds each, alternating\n";
    out << "PatchArchive                         " << qSetFieldWidth(8) << p << qSetFieldWidth(0) << " us (median)\n";
    out << "floor: open + fstat + pwrite + close " << qSetFieldWidth(8) << c << qSetFieldWidth(0) << " us (median)\n";
    out << "bare:  open + pwrite + close         " << qSetFieldWidth(8) << f << qSetFieldWidth(0) << " us (median)\n";
    if (!ddUs.isEmpty())
        out << "dd conv=notrunc process              " << qSetFieldWidth(8) << median(ddUs) << qSetFieldWidth(0) << " us (median of "
            << ddRounds << ", for scale)\n";
    out.setRealNumberPrecision(2);
    out << "ratio PatchArchive/floor " << p / c << "x " << verdict(p / c, target) << "\n";
    out << "ratio PatchArchive/bare floor " << p / f << "x (reference: against a write that checks nothing)\n";
    out << "ratio floor/bare floor " << c / f << "x (reference: what the fstat alone costs here)\n";
    out << "read counters over all patches: rchar +" << patchRcharDelta << " bytes (reading the counters: +"
        << idleRcharDelta << "), read_bytes +" << patchReadBytesDelta << "\n";
    out << "archive bytes read by the patches: " << (patchRcharDelta - idleRcharDelta) << " ("
        << (patchRcharDelta - idleRcharDelta <= 0 ? "none" : "SOME") << ")\n";
    return 0;
}
