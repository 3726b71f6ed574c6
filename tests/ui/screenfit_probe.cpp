// Started by tst_screenfit on a screen of a given size and scale: makes the application and the
// main window as the editor does and prints, as JSON, the scale the screen asked for, the one
// taken, the screen's available area and the window's frame (both in the screen's coordinates).

#include "appdirfixture.h"
#include "mainwindow.h"
#include "recordingsink.h"
#include "screenfit.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>

#include <cstdio>

namespace {

QJsonObject rectObject(const QRect &r)
{
    return {{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}

} // namespace

int main(int argc, char *argv[])
{
    const screenfit::Application scaled(argc, argv, MainWindow::clientSize());
    const FakeAppDir appDir;
    RecordingSink sink;
    MainWindow window(appDir.path(), sink);
    window.startUp();
    window.show();
    QApplication::processEvents();
    const QScreen *screen = window.screen();
    const QJsonObject result{{"asked", scaled.askedScale()},
                             {"taken", screen->devicePixelRatio()},
                             {"available", rectObject(screen->availableGeometry())},
                             {"frame", rectObject(window.frameGeometry())}};
    std::fputs(QJsonDocument(result).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}
