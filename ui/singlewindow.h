#pragma once

#include "escapeclose.h"

#include <QGuiApplication>
#include <QPointer>
#include <QPoint>
#include <QWidget>

// Places a window so that its centre is the centre of the window `over` belongs to: a window
// the main window opens comes up over it, wherever the main window stands. Nothing without one.
// Called before the window is shown; the window system's frame may then shift it by a few
// pixels. On X11 the window manager places a window over the one it belongs to: a position
// set by the program there left the window unpainted (black) on the X servers tried.
inline void centreOver(QWidget *window, const QWidget *over)
{
    if (!over || QGuiApplication::platformName() == QLatin1String("xcb"))
        return;
    // Moved by the distance between the two centres: right whatever frame each window has.
    window->move(window->pos() + over->window()->geometry().center() - window->geometry().center());
}

// Shows the one window of its kind: made by make() the first time, centred over the window
// that opens it, and after that the same window brought back from minimised and raised, where
// the player left it. Either way it gets the focus; Esc closes it.
template <typename Window, typename Make> Window *showSingleWindow(QPointer<Window> &current, Make make)
{
    if (!current) {
        current = make();
        closeOnEscape(current);
        centreOver(current, current->parentWidget());
        current->show();
    } else {
        current->showNormal();
        current->raise();
    }
    current->activateWindow();
    return current;
}
