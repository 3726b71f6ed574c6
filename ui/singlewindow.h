#pragma once

#include "escapeclose.h"

#include <QPointer>

// Shows the one window of its kind: made by make() the first time, and after that the same
// window brought back from minimised and raised. Either way it gets the focus; Esc closes it.
template <typename Window, typename Make> Window *showSingleWindow(QPointer<Window> &current, Make make)
{
    if (!current) {
        current = make();
        closeOnEscape(current);
        current->show();
    } else {
        current->showNormal();
        current->raise();
    }
    current->activateWindow();
    return current;
}
