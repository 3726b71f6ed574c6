// bench_loadslot [rounds]: a slot load (read the save, take the slot's values) from a
// 1 GiB save against the same load from the 2 KiB save. Loading reads only the head of
// the file, so the size of the file should not show. Rounds alternate between the two
// files (2000 unless told); prints the medians and the ratio.

#include "../common/stats.h"
#include "fakegame.h"
#include "saveslot.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr qint64 largeLength = qint64(1) << 30;
constexpr double target = 1.2;
constexpr int slot = 4;   // the last slot lies furthest into the file

QTextStream out(stdout);
QTextStream err(stderr);

bool writeSave(const QString &path, qint64 length)
{
    QFile file(path);
    const QByteArray bytes = FakeGame::defaultSaveBytes();
    // Resizing leaves a hole: the large file takes no more disk than the small one.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
           && (length == bytes.size() || file.resize(length));
}

// One slot load, in microseconds; false when the values are not the slot's.
bool timeLoad(const QString &pathText, double *us)
{
    QElapsedTimer clock;
    clock.start();
    const std::optional<SaveBuffer> buffer = saveslot::read(pathText, paths::WinePrefixes());
    const std::optional<SlotValues> values = buffer ? saveslot::values(*buffer, slot) : std::nullopt;
    *us = elapsedUs(clock);
    return values && *values == FakeGame::slotValues(slot);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const std::optional<int> asked = roundsArgument(args, 2000);
    if (!asked) {
        err << "usage: bench_loadslot [rounds]\n";
        return 2;
    }
    const int rounds = *asked;

    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.sav"));
    const QString large = dir.filePath(QStringLiteral("large.sav"));
    if (!dir.isValid() || !writeSave(small, FakeGame::saveLength) || !writeSave(large, largeLength)) {
        err << "cannot create the two save files in a temporary folder\n";
        return 1;
    }
    // The program's path texts use the platform's separators.
    const QString smallText = QDir::toNativeSeparators(small);
    const QString largeText = QDir::toNativeSeparators(large);

    QList<double> smallUs, largeUs;
    for (int i = 0; i < rounds; ++i) {
        double s = 0, l = 0;
        if (!timeLoad(smallText, &s) || !timeLoad(largeText, &l)) {
            err << "a load did not give slot " << slot << "'s values\n";
            return 1;
        }
        smallUs.append(s);
        largeUs.append(l);
    }

    const double s = median(smallUs), l = median(largeUs);
    out << Qt::fixed;
    out.setRealNumberPrecision(1);
    out << "slot load (read + values of slot " << slot << "), " << rounds << " rounds each, alternating\n";
    out << "2 KiB save  " << qSetFieldWidth(8) << s << qSetFieldWidth(0) << " us (median)\n";
    out << "1 GiB save  " << qSetFieldWidth(8) << l << qSetFieldWidth(0) << " us (median)\n";
    out.setRealNumberPrecision(2);
    out << "ratio 1 GiB/2 KiB " << l / s << "x " << verdict(l / s, target) << "\n";
    return 0;
}
