/*
 * An application-wide event filter records the window and time of each mouse release it lets
 * through. It swallows a press that lands in another window soon after the release window
 * vanished. The swallowed button stays in m_dropped until its own release, which is swallowed too.
 */
#include "clickguard.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>

ClickGuard::ClickGuard(QObject *owner) : QObject(owner)
{
    QCoreApplication::instance()->installEventFilter(this);
}

ClickGuard::~ClickGuard()
{
    // The application may already be gone when the guard is destroyed, so the instance is checked
    // first.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool ClickGuard::followsClosingRelease(const QWidget *receiver, const QMouseEvent &press) const
{
    // With no release seen yet, or a press stamped before it, there is nothing to guard; this
    // check also keeps the unsigned subtraction below from wrapping.
    if (m_releasedAt == 0 || press.timestamp() < m_releasedAt)
        return false;
    // The window released in is gone or hidden: the release closed it.
    const bool closed = !m_releasedIn || !m_releasedIn->isVisible();
    const auto interval = quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    // With a 400 ms double-click interval, a press 250 ms after the closing release is dropped,
    // while one at 450 ms passes.
    return closed && receiver->window() != m_releasedIn && press.timestamp() - m_releasedAt <= interval;
}

bool ClickGuard::eventFilter(QObject *watched, QEvent *event)
{
    // Mouse events reach a widget after its window; the widget's is the one that counts.
    if (!watched->isWidgetType())
        return false;
    const auto *receiver = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (m_dropped.testFlag(press->button()))
            return true;
        if (!followsClosingRelease(receiver, *press))
            return false;
        m_dropped |= press->button();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto *release = static_cast<QMouseEvent *>(event);
        if (m_dropped.testFlag(release->button())) {
            m_dropped &= ~release->button();
            return true;
        }
        m_releasedIn = receiver->window();
        m_releasedAt = release->timestamp();
        return false;
    }
    default:
        return false;
    }
}
