#pragma once

// Shared by the two start-up probes. Once the window's first frame is out, a probe writes
// one line to stdout and ends at once: the runner stops its clock on that line, and the
// teardown of the window is no part of start-up.

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace firstframe {

// Peak resident set size (VmHWM) in kB; -1 where the kernel does not report it.
inline long peakResidentKb()
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    long kb = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kb = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kb;
}

// Watches a top-level widget for its first paint. The paint event of a top-level is
// delivered while its backing store is being painted, and the flush to the window follows
// in the same pass; a zero timer posted from the paint therefore runs after the frame is
// out. Then writes "frame peak_kb=<kB> <details>" and ends the process without teardown,
// or, when `then` is given, runs it instead (a probe that times its own end).
class Watcher : public QObject {
public:
    Watcher(QWidget *window, std::function<QByteArray()> details, std::function<void()> then = {})
        : m_details(std::move(details))
        , m_then(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, [this] { report(); });
        }
        return false;
    }

private:
    void report()
    {
        const QByteArray details = m_details ? m_details() : QByteArray();
        std::printf("frame peak_kb=%ld %s\n", peakResidentKb(), details.constData());
        std::fflush(stdout);
        if (!m_then)
            std::_Exit(0);
        m_then();
    }

    std::function<QByteArray()> m_details;
    std::function<void()> m_then;
    bool m_painted = false;
};

} // namespace firstframe
