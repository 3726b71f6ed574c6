// bench_previews [rounds]: peak memory (VmHWM) of the editor after it has shown every
// appearance once, with 44 player previews of 4000 x 3000 in AppDir\previews, against the
// floor measured in the same run: the same editor on an AppDir without player previews, so
// it shows the built-in 288 x 412 pictures. Each probe is a fresh process (the real main
// window, offscreen); rounds alternate which goes first (3 unless told). Prints the medians
// and the ratio.

#include "../common/stats.h"
#include "appdirfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTextStream>

#include <optional>

namespace {

constexpr int appearanceCount = 44;
constexpr QSize largeSize(4000, 3000);
constexpr double target = 1.2;
constexpr int probeTimeoutMs = 300000;

QTextStream out(stdout);
QTextStream err(stderr);

struct Sample {
    double peakKb = 0;
    double rssKb = 0;
};

QByteArray field(const QByteArray &line, const QByteArray &key)
{
    for (const QByteArray &word : line.split(' ')) {
        if (word.startsWith(key + '='))
            return word.mid(key.size() + 1);
    }
    return {};
}

// A smooth picture per appearance (each its own colours), as a photograph compresses: a few
// hundred kB of JPEG that decodes to 48 MB.
bool writeLargePreviews(const QString &appDir)
{
    if (!QDir(appDir).mkpath(QStringLiteral("previews")))
        return false;
    QImage picture(largeSize, QImage::Format_RGB32);
    for (int i = 0; i < appearanceCount; ++i) {
        QLinearGradient gradient(0, 0, largeSize.width(), largeSize.height());
        gradient.setColorAt(0, QColor::fromHsv(i * 8, 200, 240));
        gradient.setColorAt(1, QColor::fromHsv((i * 8 + 120) % 360, 160, 60));
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), gradient);
        painter.end();
        const QString name = QStringLiteral("previews/%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        if (!picture.save(QDir(appDir).filePath(name), "JPEG", 85))
            return false;
    }
    return true;
}

std::optional<Sample> runProbe(const QString &probe, const QString &appDir)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(probe, {QDir::toNativeSeparators(appDir)});
    if (!process.waitForFinished(probeTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        err << "the probe did not finish (" << process.errorString() << ")\n";
        return std::nullopt;
    }
    const QByteArray line = process.readAllStandardOutput().trimmed();
    bool peakOk = false, rssOk = false;
    const Sample sample{field(line, "peak_kb").toDouble(&peakOk), field(line, "rss_kb").toDouble(&rssOk)};
    if (process.exitCode() != 0 || !peakOk || !rssOk || sample.peakKb <= 0) {
        err << "unexpected output of the probe: " << line << "\n" << process.readAllStandardError();
        return std::nullopt;
    }
    // Every appearance must have had its picture on screen, or nothing was measured.
    if (field(line, "shown").toInt() != appearanceCount) {
        err << "not every preview was shown: " << line << "\n";
        return std::nullopt;
    }
    return sample;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const std::optional<int> asked = roundsArgument(app.arguments(), 3);
    if (!asked) {
        err << "usage: bench_previews [rounds]\n";
        return 2;
    }
    const int rounds = *asked;

    FakeAppDir builtIn;
    FakeAppDir large;
    QElapsedTimer clock;
    clock.start();
    if (!builtIn.isValid() || !large.isValid() || !writeLargePreviews(large.path())) {
        err << "cannot build the AppDirs\n";
        return 1;
    }
    out << "peak memory after showing each of the " << appearanceCount << " appearances once, " << rounds
        << " rounds; " << appearanceCount << " player previews of " << largeSize.width() << " x " << largeSize.height()
        << " written in " << clock.elapsed() << " ms\n";
    out.flush();

    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_previews_probe");
    const QString dirs[2] = {builtIn.path(), large.path()};
    QList<double> peak[2], rss[2];
    for (int i = 0; i < rounds; ++i) {
        for (int k = 0; k < 2; ++k) {
            const int p = (i + k) % 2;
            const std::optional<Sample> sample = runProbe(probe, dirs[p]);
            if (!sample)
                return 1;
            peak[p].append(sample->peakKb);
            rss[p].append(sample->rssKb);
        }
    }

    const char *names[2] = {"built-in previews (floor)", "44 large player previews"};
    out << "                              peak (VmHWM)   resident at the end (VmRSS)\n";
    for (int p = 0; p < 2; ++p)
        out << QString::asprintf("%-28s %9.1f MiB   %9.1f MiB\n", names[p], median(peak[p]) / 1024, median(rss[p]) / 1024);
    const double ratio = median(peak[1]) / median(peak[0]);
    out << QString::asprintf("preview memory large/built-in %.2fx ", ratio) << verdict(ratio, target) << "\n";
    return 0;
}
