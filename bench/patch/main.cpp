// bench_patch [rounds]: PatchArchive writing a 60 KB picture at the new-male background's
// base of a 6.4 MB archive, against the physical floor measured in the same process: a bare
// open, one pwrite of the same bytes at the same offset, and close. Rounds alternate (2000
// unless told); prints the medians and the ratio, `dd conv=notrunc` of the same bytes as a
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
#include <unistd.h>

namespace {

constexpr qint64 archiveLength = qint64(6400) * 1024 * 1024 / 1000;   // 6.4 MiB, as the backgrounds archive
constexpr qint64 pictureLength = 60000;   // fits the new-male background's room of 61040
constexpr double target = 1.5;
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

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The archive the editor patches, a copy for the floor, and the picture as a file for dd.
// Both archives are written out in full (no holes), as the game's are.
struct Files {
    QTemporaryDir dir;
    QString archive = dir.filePath(QStringLiteral("charasel_dds.pd2"));
    QString floorArchive = dir.filePath(QStringLiteral("floor.pd2"));
    QString pictureFile = dir.filePath(QStringLiteral("picture.jpg"));
    QByteArray content = noise(archiveLength, 1);
    QByteArray picture = noise(pictureLength, 2);

    bool create()
    {
        return dir.isValid() && writeFile(archive, content) && writeFile(floorArchive, content)
               && writeFile(pictureFile, picture);
    }
};

struct Rounds {
    QList<double> patchUs, floorUs;
    qint64 patchRcharDelta = 0, patchReadBytesDelta = 0, idleRcharDelta = 0;
};

// Patches and floor writes, alternating; nothing when a write fails.
std::optional<Rounds> timeRounds(const Files &files, qint64 base, int rounds)
{
    const QString archiveText = QDir::toNativeSeparators(files.archive);
    const QByteArray floorPath = QFile::encodeName(files.floorArchive);
    Rounds r;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        const ReadCounters before = readCounters();
        const ReadCounters idle = readCounters();
        clock.start();
        const WriteStatus status = pictures::PatchArchive(archiveText, base, files.picture);
        const double us = elapsedUs(clock);
        const ReadCounters after = readCounters();
        if (status != WriteStatus::Ok) {
            err << "the patch failed\n";
            return std::nullopt;
        }
        // Reading the counters is itself a read; the idle pair measures that share.
        r.idleRcharDelta += idle.rchar - before.rchar;
        r.patchRcharDelta += after.rchar - idle.rchar;
        r.patchReadBytesDelta += after.readBytes - idle.readBytes;
        r.patchUs.append(us);

        clock.start();
        if (!floorWrite(floorPath, base, files.picture)) {
            err << "the floor write failed\n";
            return std::nullopt;
        }
        r.floorUs.append(elapsedUs(clock));
    }
    return r;
}

bool archiveHoldsPicture(const Files &files, qint64 base)
{
    QFile check(files.archive);
    return check.open(QIODevice::ReadOnly) && check.size() == archiveLength
           && check.readAll() == QByteArray(files.content).replace(base, pictureLength, files.picture);
}

// dd of the same bytes, for scale; empty when dd is missing or fails.
QList<double> timeDd(const Files &files, qint64 base)
{
    QList<double> ddUs;
    for (int i = 0; i < ddRounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        QProcess dd;
        dd.start(QStringLiteral("dd"), {"if=" + files.pictureFile, "of=" + files.floorArchive,
                                        "bs=" + QString::number(pictureLength), "seek=" + QString::number(base),
                                        "oflag=seek_bytes", "conv=notrunc", "status=none"});
        if (!dd.waitForFinished() || dd.exitCode() != 0)
            return {};
        ddUs.append(elapsedUs(clock));
    }
    return ddUs;
}

void report(const Rounds &r, const QList<double> &ddUs, qint64 base, int rounds)
{
    const double p = median(r.patchUs), f = median(r.floorUs);
    out << Qt::fixed;
    out.setRealNumberPrecision(1);
    out << "patch of " << pictureLength << " bytes at 0x" << Qt::hex << base << Qt::dec << " of a " << archiveLength
        << "-byte archive, " << rounds << " rounds each, alternating\n";
    out << "PatchArchive             " << qSetFieldWidth(8) << p << qSetFieldWidth(0) << " us (median)\n";
    out << "open + pwrite + close    " << qSetFieldWidth(8) << f << qSetFieldWidth(0) << " us (median)\n";
    if (!ddUs.isEmpty())
        out << "dd conv=notrunc process  " << qSetFieldWidth(8) << median(ddUs) << qSetFieldWidth(0) << " us (median of "
            << ddRounds << ", for scale)\n";
    out.setRealNumberPrecision(2);
    out << "ratio PatchArchive/floor " << p / f << "x " << verdict(p / f, target) << "\n";
    out << "read counters over all patches: rchar +" << r.patchRcharDelta << " bytes (reading the counters: +"
        << r.idleRcharDelta << "), read_bytes +" << r.patchReadBytesDelta << "\n";
    out << "archive bytes read by the patches: " << (r.patchRcharDelta - r.idleRcharDelta) << " ("
        << (r.patchRcharDelta - r.idleRcharDelta <= 0 ? "none" : "SOME") << ")\n";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const std::optional<int> rounds = roundsArgument(app.arguments(), 2000);
    if (!rounds) {
        err << "usage: bench_patch [rounds]\n";
        return 2;
    }

    const qint64 base = pictures::regionOf(pictures::Region::NewMaleBackground).base;
    Files files;
    if (!files.create()) {
        err << "cannot create the archives in a temporary folder\n";
        return 1;
    }
    const std::optional<Rounds> measured = timeRounds(files, base, *rounds);
    if (!measured)
        return 1;
    if (!archiveHoldsPicture(files, base)) {
        err << "the patched archive is not the archive with the picture at its base\n";
        return 1;
    }
    report(*measured, timeDd(files, base), base, *rounds);
    return 0;
}
