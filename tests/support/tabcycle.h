#pragma once

#include <QStringList>
#include <QWidget>
#include <span>

// The design names a window's design table lists in its tab order.
inline QStringList designNames(std::span<const char *const> names)
{
    QStringList list;
    for (const char *name : names)
        list.append(QLatin1String(name));
    return list;
}

// The controls Tab visits, by object name, once round the window's focus chain from `first`:
// every shown control of the window that takes the focus by Tab, none left out.
inline QStringList tabCycle(QWidget *first)
{
    QStringList names{first->objectName()};
    for (QWidget *w = first->nextInFocusChain(); w != first; w = w->nextInFocusChain()) {
        if (w->window() == first->window() && (w->focusPolicy() & Qt::TabFocus) && w->isVisible())
            names.append(w->objectName());
    }
    return names;
}
