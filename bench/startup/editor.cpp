// The editor's start-up as the program does it: the main window for the given AppDir,
// started up and shown. Messages are recorded instead of shown, so a failed load shows up
// in the report line rather than as a modal box that would stall the run. With --close the
// window is closed right after its first frame, as the close box does, and the probe ends as
// the program does, through the window's and the search's teardown: a runner that times the
// process's end sees how long the exit takes.

#include "design.h"
#include "firstframe.h"
#include "fonts.h"
#include "foundgame.h"
#include "gamesearch.h"
#include "mainwindow.h"
#include "message.h"
#include "paths.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstring>

namespace {

class RecordingSink : public MessageSink {
public:
    void show(const Message &message) override { recorded.append(message); }
    bool ask(const Message &) override { return false; }
    QList<Message> recorded;
};

} // namespace

int main(int argc, char *argv[])
{
    // With --describe FILE the probe writes the window as shown at its first frame into
    // FILE (for the content twin) instead of its timing line.
    const bool describe = argc == 4 && std::strcmp(argv[2], "--describe") == 0;
    const bool close = argc == 3 && std::strcmp(argv[2], "--close") == 0;
    if (argc != 2 && !describe && !close) {
        std::fprintf(stderr, "usage: bench_startup_editor <AppDir> [--describe FILE | --close]\n");
        return 2;
    }

    QApplication app(argc, argv);
    fonts::install();
    const QString appDir = QDir::toNativeSeparators(QString::fromLocal8Bit(argv[1]));
    RecordingSink messages;
    MainWindow window(appDir, messages);
    QObject::connect(&window, &MainWindow::endRequested, &app, &QApplication::quit, Qt::QueuedConnection);

    // The runner checks that the save was loaded: the slot values and no message.
    firstframe::Watcher watcher(&window, [&] {
        if (describe) {
            QFile file(QString::fromLocal8Bit(argv[3]));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.write(design::describeWindow(&window)))
                return QByteArray("describe=failed");
        }
        QByteArray details = "messages=" + QByteArray::number(messages.recorded.size()) + " slot=";
        for (int e = 0; e < savelayout::EntryCount; ++e)
            details += (e ? "," : "") + QByteArray::number(window.session().slotValues()[std::size_t(e)]);
        return details;
    }, close ? std::function<void()>([&window] { window.close(); }) : std::function<void()>());

    // As the editor starts: the prefixes listed before the first load, the search after the
    // first frame.
    window.startUp(gamesearch::Places::fromEnvironment());
    window.show();
    return app.exec();
}
