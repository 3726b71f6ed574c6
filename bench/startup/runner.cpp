// bench_startup [runs]: start-up of the editor from process start to the first shown frame,
// against two floors: a bare window with one Chinese label, and the content twin, the same
// window as plain widgets with none of the editor's logic (built from the editor's own
// description of its first frame). Runs the three probes in turn (30 times each unless told),
// after one unrecorded warm-up run of each, and prints the medians and the ratios.
// Needs a display: a real X server (DISPLAY) or QT_QPA_PLATFORM=offscreen.

#include "../common/stats.h"
#include "appdirfixture.h"
#include "fakegame.h"
#include "settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Against the twin the editor pays only for its own logic: the twin is its floor. Against the
// one-label window it pays for its whole window too; that ratio is shown for reference.
constexpr double twinTarget = 1.10;
constexpr int childTimeoutMs = 60000;

struct Sample {
    double ms = 0;
    double peakKb = 0;
};

QTextStream out(stdout);
QTextStream err(stderr);

// Value of "key=value" among the words of the probe's line.
QByteArray field(const QByteArray &line, const QByteArray &key)
{
    for (const QByteArray &word : line.split(' ')) {
        if (word.startsWith(key + '='))
            return word.mid(key.size() + 1);
    }
    return {};
}

// Starts a probe and times it until its line arrives; the probe ends itself right after.
std::optional<Sample> runProbe(const QString &program, const QStringList &arguments, QByteArray *line)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setReadChannel(QProcess::StandardOutput);

    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(childTimeoutMs))
            break;
    }
    const qint64 elapsedNs = clock.nsecsElapsed();

    const bool gotLine = process.canReadLine();
    if (gotLine)
        *line = process.readLine().trimmed();
    if (!process.waitForFinished(childTimeoutMs))
        process.kill();
    if (!gotLine) {
        err << QDir::toNativeSeparators(program) << " gave no frame line (" << process.errorString() << ")\n"
            << process.readAllStandardError();
        return std::nullopt;
    }
    bool ok = false;
    const double peakKb = field(*line, "peak_kb").toDouble(&ok);
    if (!line->startsWith("frame ") || !ok) {
        err << "unexpected line from " << program << ": " << *line << "\n";
        return std::nullopt;
    }
    return Sample{double(elapsedNs) / 1e6, peakKb};
}

} // namespace

int main(int argc, char *argv[])
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.value("QT_QPA_PLATFORM").isEmpty() && env.value("DISPLAY").isEmpty() && env.value("WAYLAND_DISPLAY").isEmpty()) {
        err << "no display: set DISPLAY (e.g. under Xvfb) or QT_QPA_PLATFORM=offscreen\n";
        return 2;
    }
    // A GUI application only to stay connected to the display while the probes run: an X
    // server whose last client leaves resets itself (Xvfb recompiles its keymap then), and
    // the next probe would wait for that. On a desktop other clients keep the server up.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const std::optional<int> asked = roundsArgument(args, 30);
    if (!asked) {
        err << "usage: bench_startup [runs]\n";
        return 2;
    }
    const int runs = *asked;

    // An AppDir as delivered, whose lu.dat points at a fake game, so the editor starts
    // with slot 1 of a real save loaded.
    FakeAppDir appDir;
    QTemporaryDir gameDir;
    if (!appDir.isValid() || !gameDir.isValid()) {
        err << "cannot create temporary folders\n";
        return 1;
    }
    const FakeGame game(gameDir.filePath(QStringLiteral("game")));
    if (!game.isValid()) {
        err << "cannot build the fake game: " << game.errorString() << "\n";
        return 1;
    }
    const QString nativeAppDir = QDir::toNativeSeparators(appDir.path());
    if (const std::optional<Message> failure = settings::write(nativeAppDir, QDir::toNativeSeparators(game.savePath()),
                                                               QDir::toNativeSeparators(game.executablePath()))) {
        err << failure->text << "\n";
        return 1;
    }
    QByteArray expectedSlot;
    for (std::size_t e = 0; e < savelayout::EntryCount; ++e)
        expectedSlot += (e ? "," : "") + QByteArray::number(FakeGame::slotValues(1)[e]);

    const QString dir = QCoreApplication::applicationDirPath();
    const QString editor = dir + QStringLiteral("/bench_startup_editor");
    const QString floor = dir + QStringLiteral("/bench_startup_floor");
    const QString twin = dir + QStringLiteral("/bench_startup_twin");
    QTemporaryDir work;
    const QString descriptionPath = work.filePath(QStringLiteral("window.json"));

    const auto runEditor = [&]() -> std::optional<Sample> {
        QByteArray line;
        std::optional<Sample> sample = runProbe(editor, {nativeAppDir}, &line);
        if (sample && (field(line, "messages") != "0" || field(line, "slot") != expectedSlot)) {
            err << "the editor did not start with slot 1 of the save loaded: " << line << "\n";
            return std::nullopt;
        }
        return sample;
    };
    const auto runFloor = [&]() -> std::optional<Sample> {
        QByteArray line;
        return runProbe(floor, {}, &line);
    };
    const auto runTwin = [&]() -> std::optional<Sample> {
        QByteArray line;
        return runProbe(twin, {descriptionPath}, &line);
    };

    const QString platform = env.value("QT_QPA_PLATFORM", QStringLiteral("xcb (DISPLAY=%1)").arg(env.value("DISPLAY")));
    out << "start-up to first frame, " << runs << " runs each, in turn; platform " << platform << "\n";
    out.flush();

    // The twin shows what the editor showed: the editor describes its first frame once.
    QByteArray describeLine;
    if (!work.isValid() || !runProbe(editor, {nativeAppDir, QStringLiteral("--describe"), descriptionPath}, &describeLine)
        || field(describeLine, "describe") == "failed") {
        err << "the editor could not describe its window\n";
        return 1;
    }

    // Warm-up: loads the libraries, fonts and font cache into the page cache.
    if (!runEditor() || !runFloor() || !runTwin())
        return 1;

    using Probe = std::function<std::optional<Sample>()>;
    const QList<Probe> probes = {runEditor, runFloor, runTwin};
    QList<double> ms[3], kb[3];
    for (int i = 0; i < runs; ++i) {
        // Each round starts with the next probe (editor, floor, twin; floor, twin, editor; ...):
        // a disturbance that comes and goes with the order falls on all alike.
        for (int k = 0; k < 3; ++k) {
            const int p = (i + k) % 3;
            const std::optional<Sample> sample = probes[p]();
            if (!sample)
                return 1;
            ms[p].append(sample->ms);
            kb[p].append(sample->peakKb);
        }
    }

    const char *names[3] = {"editor", "floor", "twin"};
    double medianMs[3], medianKb[3];
    out << "         time median  (min-max)     peak memory median\n";
    for (int p = 0; p < 3; ++p) {
        medianMs[p] = median(ms[p]);
        medianKb[p] = median(kb[p]);
        const QString range = QString::asprintf("(%.1f-%.1f)", *std::min_element(ms[p].begin(), ms[p].end()),
                                                *std::max_element(ms[p].begin(), ms[p].end()));
        out << QString::asprintf("%-8s %8.1f ms  %-13s %8.1f MiB\n", names[p], medianMs[p], qPrintable(range),
                                 medianKb[p] / 1024);
    }
    out << QString::asprintf("start-up time   editor/one-label %.2fx, memory %.2fx (reference: the cost of the window's content)\n",
                             medianMs[0] / medianMs[1], medianKb[0] / medianKb[1]);
    out << QString::asprintf("start-up time   editor/twin %.2fx ", medianMs[0] / medianMs[2])
        << verdict(medianMs[0] / medianMs[2], twinTarget) << "\n";
    out << QString::asprintf("start-up memory editor/twin %.2fx ", medianKb[0] / medianKb[2])
        << verdict(medianKb[0] / medianKb[2], twinTarget) << "\n";
    return 0;
}
