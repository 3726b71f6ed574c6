// The editor's start-up as the program does it: the main window for the given AppDir,
// started up and shown. Messages are recorded instead of shown, so a failed load shows up
// in the report line rather than as a modal box that would stall the run.

#include "firstframe.h"
#include "fonts.h"
#include "form1.h"
#include "message.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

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
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_startup_editor <AppDir>\n");
        return 2;
    }

    QApplication app(argc, argv);
    fonts::install();
    const QString appDir = QDir::toNativeSeparators(QString::fromLocal8Bit(argv[1]));
    RecordingSink messages;
    Form1 window(appDir, messages);
    QObject::connect(&window, &Form1::endRequested, &app, &QApplication::quit, Qt::QueuedConnection);

    // The runner checks that the save was loaded: the slot values and no message.
    firstframe::Watcher watcher(&window, [&] {
        QByteArray details = "messages=" + QByteArray::number(messages.recorded.size()) + " slot=";
        for (int e = 0; e < savelayout::EntryCount; ++e)
            details += (e ? "," : "") + QByteArray::number(window.slotValues()[e]);
        return details;
    });

    window.startUp();
    window.show();
    return app.exec();
}
