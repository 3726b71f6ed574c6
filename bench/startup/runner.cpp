// bench_startup [runs]: start-up of the editor against a floor, from process start to the
// first shown frame. Runs the two probes in turn (30 times each unless told), after one
// unrecorded warm-up run of each, and prints the medians and the editor/floor ratios.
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
#include <optional>

namespace {

constexpr double timeTarget = 1.25;
constexpr double memoryTarget = 1.2;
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
    return Sample{elapsedNs / 1e6, peakKb};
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
    for (int e = 0; e < savelayout::EntryCount; ++e)
        expectedSlot += (e ? "," : "") + QByteArray::number(FakeGame::slotValues(1)[e]);

    const QString dir = QCoreApplication::applicationDirPath();
    const QString editor = dir + QStringLiteral("/bench_startup_editor");
    const QString floor = dir + QStringLiteral("/bench_startup_floor");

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

    const QString platform = env.value("QT_QPA_PLATFORM", QStringLiteral("xcb (DISPLAY=%1)").arg(env.value("DISPLAY")));
    out << "start-up to first frame, " << runs << " runs each, in turn; platform " << platform << "\n";
    out.flush();

    // Warm-up: loads the libraries, fonts and font cache into the page cache.
    if (!runEditor() || !runFloor())
        return 1;

    QList<double> editorMs, floorMs, editorKb, floorKb;
    for (int i = 0; i < runs; ++i) {
        // Editor, floor, floor, editor, ...: a disturbance that comes and goes with every
        // other start falls on both alike.
        std::optional<Sample> e, f;
        if (i % 2 == 0) {
            e = runEditor();
            f = e ? runFloor() : std::nullopt;
        } else {
            f = runFloor();
            e = f ? runEditor() : std::nullopt;
        }
        if (!e || !f)
            return 1;
        editorMs.append(e->ms);
        editorKb.append(e->peakKb);
        floorMs.append(f->ms);
        floorKb.append(f->peakKb);
    }

    const double eMs = median(editorMs), fMs = median(floorMs);
    const double eKb = median(editorKb), fKb = median(floorKb);
    const auto row = [](const char *name, const QList<double> &ms, double medianMs, double medianKb) {
        const QString range = QString::asprintf("(%.1f-%.1f)", *std::min_element(ms.begin(), ms.end()),
                                                *std::max_element(ms.begin(), ms.end()));
        return QString::asprintf("%-8s %8.1f ms  %-13s %8.1f MiB\n", name, medianMs, qPrintable(range), medianKb / 1024);
    };
    out << "         time median  (min-max)     peak memory median\n";
    out << row("editor", editorMs, eMs, eKb) << row("floor", floorMs, fMs, fKb);
    out << QString::asprintf("time   editor/floor %.2fx ", eMs / fMs) << verdict(eMs / fMs, timeTarget) << "\n";
    out << QString::asprintf("memory editor/floor %.2fx ", eKb / fKb) << verdict(eKb / fKb, memoryTarget) << "\n";
    return 0;
}
