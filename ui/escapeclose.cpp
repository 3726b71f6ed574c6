#include "escapeclose.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

namespace {

// While a drop-down list or a menu is open, Esc is its own: it closes that, and the window
// stays (the chooser keeps the folder the player went to). A drop-down list closes on Esc
// without claiming the key from the shortcuts, so the window's shortcut then found no list
// open and closed the window too. The key is claimed for an open list or menu before any
// shortcut is looked up.
class OpenPopupKeepsEscape : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride && QApplication::activePopupWidget()
            && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel))
            event->accept();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void closeOnEscape(QWidget *window)
{
    static const QString name = QStringLiteral("closeOnEscape");
    if (window->findChild<QShortcut *>(name, Qt::FindDirectChildrenOnly))
        return;
    static const QString filterName = QStringLiteral("openPopupKeepsEscape");
    if (!qApp->findChild<QObject *>(filterName, Qt::FindDirectChildrenOnly)) {
        auto *filter = new OpenPopupKeepsEscape(qApp);
        filter->setObjectName(filterName);
        qApp->installEventFilter(filter);
    }
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    shortcut->setObjectName(name);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
}
