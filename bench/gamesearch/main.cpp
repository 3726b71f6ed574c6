// bench_gamesearch [rounds]: the search for games (gamesearch::find) in a fake home of
// 100 000 files, against `find` listing the whole tree (every folder read once, nothing
// looked at), in the same run; the two alternate, 3 rounds unless told. Prints the medians,
// the search's time against its own budget, and the ratio to `find`. The fake home puts
// most of its files where the search has to read them.

#include "../common/stats.h"
#include "fakehome.h"
#include "gamesearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

namespace {

constexpr int fileCount = 100'000;
// The search reads only where games are kept, but looks at every name it reads (a
// program's name, a game's layout, a prefix): no slower than find over the whole tree.
constexpr double target = 1.0;

QTextStream out(stdout);
QTextStream err(stderr);

// `find` over the tree, in milliseconds; negative when it failed.
double timeFind(const QString &find, const QString &root)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(find, {root});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const std::optional<int> asked = roundsArgument(app.arguments(), 3);
    if (!asked) {
        err << "usage: bench_gamesearch [rounds]\n";
        return 2;
    }
    const QString find = QStandardPaths::findExecutable(QStringLiteral("find"));
    const FakeHome home(fileCount);
    if (find.isEmpty() || !home.isValid()) {
        err << "cannot build the fake home in a temporary folder (or no find)\n";
        return 1;
    }
    const gamesearch::Limits limits;
    QList<double> searchMs, findMs;
    for (int round = 0; round < *asked; ++round) {
        QElapsedTimer clock;
        clock.start();
        const gamesearch::Result result = gamesearch::find(home.places(), limits);
        searchMs.append(double(clock.nsecsElapsed()) / 1e6);
        if (result.outOfTime || result.games.size() != home.games().size()) {
            err << "the search found " << result.games.size() << " of " << home.games().size() << " games"
                << (result.outOfTime ? " and ran out of time\n" : "\n");
            return 1;
        }
        const double listed = timeFind(find, home.root());
        if (listed < 0) {
            err << "find failed\n";
            return 1;
        }
        findMs.append(listed);
    }
    const double ratio = median(searchMs) / median(findMs);
    out << "game search in a fake home of " << fileCount << " files, " << *asked << " rounds\n"
        << "search: " << median(searchMs) << " ms (median; budget " << limits.budget.count() << " ms)\n"
        << "find:   " << median(findMs) << " ms (median)\n"
        << "ratio search/find " << QString::number(ratio, 'f', 2) << "x " << verdict(ratio, target) << "\n";
    return ratio <= target && median(searchMs) <= double(limits.budget.count()) ? 0 : 1;
}
