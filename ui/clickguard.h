#pragma once

#include <QObject>
#include <QPointer>
#include <Qt>

class QMouseEvent;
class QWidget;

// A click that closes a window never reaches the window behind it. A player who double-clicks
// a message box's 是 closes the box with the first click; the second press would land on
// whatever lies under the box in the main window (a 还原背景 button) and click it. While the
// guard lives, a press that follows, within the double-click time, the release that closed
// another window is dropped, and so are the double-click and the release that belong to it.
// It watches every window of the program, modal boxes, lists and menus alike.
class ClickGuard : public QObject {
    Q_OBJECT
public:
    // Watches the whole application for as long as `owner` lives.
    explicit ClickGuard(QObject *owner);
    ~ClickGuard() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // True when this press follows the release that closed another window.
    bool followsClosingRelease(const QWidget *receiver, const QMouseEvent &press) const;

    QPointer<QWidget> m_releasedIn;   // the window of the last release
    quint64 m_releasedAt = 0;         // that release's time stamp
    Qt::MouseButtons m_dropped;       // the buttons whose press was dropped, until their release
};
