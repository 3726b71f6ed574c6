// The main window on screens of the sizes and scales players have: it fits the screen's
// available area at the largest factor at which it can, and its frame is never off-screen.

#include "mainwindow.h"
#include "screenfit.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

namespace {

QRect rectOf(const QJsonValue &value)
{
    const QJsonObject o = value.toObject();
    return QRect(o["x"].toInt(), o["y"].toInt(), o["width"].toInt(), o["height"].toInt());
}

// Whether the client area at `scale`, with a frame drawn at the scale the screen asked for,
// fits `available` (device pixels).
bool fitsAt(double scale, double asked, QSize available)
{
    const QSize clientSize = MainWindow::clientSize();
    return clientSize.width() * scale + screenfit::frameAllowance.width() * asked <= available.width()
        && clientSize.height() * scale + screenfit::frameAllowance.height() * asked <= available.height();
}

} // namespace

class TestScreenFit : public QObject {
    Q_OBJECT
private slots:
    void windowFits_data();
    void windowFits();
};

void TestScreenFit::windowFits_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("percent");
    // The system's own scale (Windows' LogPixels: a screen of that dpi), or Qt's environment
    // variable (as on Linux).
    QTest::addColumn<bool>("fromDpi");
    for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080), QSize(1600, 1200)}) {
        for (const int percent : {100, 125, 150, 200}) {
            const QByteArray name = QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height())
                + " at " + QByteArray::number(percent) + '%';
            QTest::newRow(name + " (dpi)") << screen << percent << true;
        }
    }
    QTest::newRow("1366x768 at 125% (environment)") << QSize(1366, 768) << 125 << false;
    QTest::newRow("1600x1200 at 200% (environment)") << QSize(1600, 1200) << 200 << false;
    QTest::newRow("1920x1080 at 100% (environment)") << QSize(1920, 1080) << 100 << false;
}

void TestScreenFit::windowFits()
{
    QFETCH(QSize, screen);
    QFETCH(int, percent);
    QFETCH(bool, fromDpi);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const int dpi = fromDpi ? 96 * percent / 100 : 96;
    const QJsonObject config{{"screens", QJsonArray{QJsonObject{{"name", "screen"}, {"x", 0}, {"y", 0},
                                                                {"width", screen.width()}, {"height", screen.height()},
                                                                {"logicalDpi", dpi}, {"logicalBaseDpi", 96}, {"dpr", 1}}}}};
    QFile configFile(dir.filePath(QStringLiteral("screens.json")));
    QVERIFY(configFile.open(QIODevice::WriteOnly));
    configFile.write(QJsonDocument(config).toJson());
    configFile.close();

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // By a relative name: the platform's arguments are split at ':', which a drive letter holds.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=screens.json"));
    if (fromDpi)
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
    else
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(percent / 100.0));
    probe.setProcessEnvironment(env);
    probe.setWorkingDirectory(dir.path());
    probe.start(QStringLiteral(SCREENFIT_PROBE), {});
    QVERIFY(probe.waitForFinished(60000));
    QVERIFY2(probe.exitCode() == 0, probe.readAllStandardError().constData());
    const QJsonObject result = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    QVERIFY(!result.isEmpty());

    const double asked = result["asked"].toDouble();
    const double taken = result["taken"].toDouble();
    QCOMPARE(asked, percent / 100.0);
    const QRect available = rectOf(result["available"]);
    const QRect frame = rectOf(result["frame"]);
    QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4 at scale %5 on %6x%7")
                                                       .arg(frame.x()).arg(frame.y()).arg(frame.width())
                                                       .arg(frame.height()).arg(taken)
                                                       .arg(available.width()).arg(available.height())));
    // The largest factor that fits, never larger than asked: the scale asked for where it fits.
    const QSize device = screen;   // the whole screen is available on this platform
    QVERIFY(taken <= asked + 1e-9);
    QVERIFY(fitsAt(taken, asked, device));
    if (taken < asked - 1e-9)
        QVERIFY(!fitsAt(taken + 0.01, asked, device));
}

QTEST_GUILESS_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
