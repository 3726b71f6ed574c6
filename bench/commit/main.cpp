// bench_commit [rounds]: a whole commit of a slot through the editing session (the first write
// of a run: the save is read once, a copy of it is kept in AppDir\backup, a hidden new copy is
// written beside it, flushed and renamed over it) against its floor, the same file work done
// bare with the system's calls: the save read, a kept copy written to a temporary name, flushed
// and renamed, a new copy written, flushed and renamed over the save, its folder flushed.
// Rounds alternate between the two (100 unless told); prints the medians and the ratio.

#include "../common/stats.h"
#include "appdirfixture.h"
#include "editingsession.h"
#include "fakegame.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr double target = 1.2;
constexpr int slot = 1;

QTextStream out(stdout);
QTextStream err(stderr);

// One commit of a new session (its first write, so a copy is kept), in microseconds; false
// when it wrote nothing.
bool timeCommit(const QString &appDir, const QString &saveText, int life, double *us)
{
    EditingSession session(appDir);
    session.changeSavePath(saveText);
    session.chooseSlot(slot);
    session.select(selectors::Life, life);
    QElapsedTimer clock;
    clock.start();
    const WriteOutcome outcome = session.commit();
    *us = elapsedUs(clock);
    return !outcome.message && !outcome.note.isEmpty();
}

bool writeAllTo(int fd, const QByteArray &bytes)
{
    return ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

// A whole file under a temporary name, flushed and renamed to its name.
bool replaceBare(const QByteArray &temporary, const QByteArray &finalName, const QByteArray &bytes)
{
    QByteArray name = temporary;
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = writeAllTo(fd, bytes) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && written && ::rename(name.constData(), finalName.constData()) == 0;
}

// The same file work bare, in microseconds.
bool timeFloor(const QString &save, const QString &keptFolder, int round, double *us)
{
    const QByteArray savePath = QFile::encodeName(save);
    const QByteArray folder = QFile::encodeName(QFileInfo(save).path());
    const QByteArray kept = QFile::encodeName(keptFolder) + "/copy." + QByteArray::number(round % 20);
    QElapsedTimer clock;
    clock.start();
    const int fd = ::open(savePath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    QByteArray bytes(64 * 1024, '\0');
    const ssize_t n = ::read(fd, bytes.data(), size_t(bytes.size()));
    ::close(fd);
    if (n <= 0)
        return false;
    bytes.truncate(n);
    if (!replaceBare(kept + ".XXXXXX", kept, bytes))
        return false;
    bytes[0] = char(round);
    if (!replaceBare(folder + "/.bare.new-XXXXXX", savePath, bytes))
        return false;
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool flushed = dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0)
        ::close(dir);
    *us = elapsedUs(clock);
    return flushed;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const std::optional<int> asked = roundsArgument(app.arguments(), 100);
    if (!asked) {
        err << "usage: bench_commit [rounds]\n";
        return 2;
    }
    const int rounds = *asked;

    QTemporaryDir gameRoot;
    const FakeGame game(gameRoot.path());
    const FakeAppDir appDir;
    // The floor works on a save of its own, of the same bytes, in the same folder.
    const QString bareSave = QFileInfo(game.savePath()).dir().filePath(QStringLiteral("bare.sav"));
    const QString keptFolder = appDir.filePath(QStringLiteral("bare-kept"));
    if (!gameRoot.isValid() || !appDir.isValid() || !QFile::copy(game.savePath(), bareSave) || !QDir().mkpath(keptFolder)) {
        err << "cannot create the fake game and the program folder in a temporary folder\n";
        return 1;
    }
    const QString saveText = QDir::toNativeSeparators(game.savePath());

    QList<double> commitUs, floorUs;
    for (int i = 0; i < rounds; ++i) {
        double c = 0, f = 0;
        if (!timeCommit(appDir.path(), saveText, 1 + i % 200, &c)) {
            err << "a commit wrote nothing\n";
            return 1;
        }
        if (!timeFloor(bareSave, keptFolder, i, &f)) {
            err << "the bare file work failed\n";
            return 1;
        }
        commitUs.append(c);
        floorUs.append(f);
    }

    const double c = median(commitUs), f = median(floorUs);
    out << Qt::fixed;
    out.setRealNumberPrecision(1);
    out << "commit of slot " << slot << " (first write of a run: read, kept copy, new copy, flush, rename), " << rounds
        << " rounds each, alternating\n";
    out << "bare file work  " << qSetFieldWidth(10) << f << qSetFieldWidth(0) << " us (median)\n";
    out << "session commit  " << qSetFieldWidth(10) << c << qSetFieldWidth(0) << " us (median)\n";
    out.setRealNumberPrecision(2);
    out << "ratio commit/bare " << c / f << "x " << verdict(c / f, target) << "\n";
    return 0;
}
