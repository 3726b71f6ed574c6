// The main window for the given AppDir, started up and shown; the appearance selector then
// moves through every appearance once, each preview painted before the next. Writes one line,
// "peak_kb=<VmHWM> rss_kb=<VmRSS> shown=<previews that held a picture when on screen>", and
// ends without teardown. Messages are recorded, never shown.

#include "mainwindow.h"
#include "message.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class RecordingSink : public MessageSink {
public:
    void show(const Message &) override {}
    bool ask(const Message &) override { return false; }
};

// A field of /proc/self/status in kB; -1 where the kernel does not report it.
long statusKb(const char *key)
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    const std::size_t length = std::strlen(key);
    long kb = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, key, length) == 0) {
            kb = std::strtol(line + length, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kb;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_previews_probe <AppDir>\n");
        return 2;
    }
    QApplication app(argc, argv);
    RecordingSink messages;
    MainWindow window(QDir::toNativeSeparators(QString::fromLocal8Bit(argv[1])), messages);
    window.startUp();
    window.show();
    QApplication::processEvents();

    auto *appearance = window.findChild<QScrollBar *>(QStringLiteral("HScroll1"), Qt::FindDirectChildrenOnly);
    if (!appearance)
        return 1;
    int shown = 0;
    for (int v = appearance->minimum(); v <= appearance->maximum(); ++v) {
        appearance->setValue(v);
        QApplication::processEvents();   // paints the preview now on screen
        const auto *preview = window.findChild<QLabel *>(QStringLiteral("Image1(%1)").arg(v), Qt::FindDirectChildrenOnly);
        if (preview && preview->isVisible() && !preview->pixmap().isNull())
            ++shown;
    }
    std::printf("peak_kb=%ld rss_kb=%ld shown=%d\n", statusKb("VmHWM:"), statusKb("VmRSS:"), shown);
    std::fflush(stdout);
    std::_Exit(0);
}
