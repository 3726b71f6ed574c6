// bench_gamesearch [rounds]: the search for games (gamesearch::find) in a fake home of
// 100 000 files, against a plain recursive listing of the whole tree (every folder read
// once, nothing looked at), in the same run; the two alternate, 3 rounds unless told.
// Prints the medians, the search's time against its own budget, and the ratio to the
// listing. The fake home puts most of its files where the search has to read them.

#include "../common/stats.h"
#include "fakehome.h"
#include "gamesearch.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTextStream>

namespace {

constexpr int fileCount = 100'000;
// The search looks at every name it reads (a program's name, a game's layout, a prefix),
// where the listing only reads them.
constexpr double target = 1.5;

QTextStream out(stdout);
QTextStream err(stderr);

qint64 listEverything(const QString &root)
{
    qint64 entries = 0;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++entries;
    }
    return entries;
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
    const FakeHome home(fileCount);
    if (!home.isValid()) {
        err << "cannot build the fake home in a temporary folder\n";
        return 1;
    }
    const gamesearch::Limits limits;
    QList<double> searchMs, listMs;
    qint64 listed = 0;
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
        clock.restart();
        listed = listEverything(home.root());
        listMs.append(double(clock.nsecsElapsed()) / 1e6);
    }
    const double ratio = median(searchMs) / median(listMs);
    out << "game search in a fake home of " << listed << " entries, " << *asked << " rounds\n"
        << "search:  " << median(searchMs) << " ms (median; budget " << limits.budget.count() << " ms)\n"
        << "listing: " << median(listMs) << " ms (median)\n"
        << "ratio search/listing " << QString::number(ratio, 'f', 2) << "x " << verdict(ratio, target) << "\n";
    return ratio <= target && median(searchMs) <= double(limits.budget.count()) ? 0 : 1;
}
