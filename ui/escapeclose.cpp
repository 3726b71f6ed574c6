#include "escapeclose.h"

#include <QShortcut>
#include <QWidget>

void closeOnEscape(QWidget *window)
{
    static const QString name = QStringLiteral("closeOnEscape");
    if (window->findChild<QShortcut *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    shortcut->setObjectName(name);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
}
