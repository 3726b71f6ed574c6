#pragma once

#include "designtable.h"

#include <QString>
#include <span>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Every window's controls as its design table gives them: named with their design names and
// placed in twips.
namespace designcontrols {

// Names a control with its design name and puts it at its design place.
void place(QWidget *widget, const QString &name, const designtable::Place &place);
template <typename Widget, typename Row> Widget *placed(Widget *widget, const Row &design)
{
    place(widget, QLatin1String(design.name), design.place);
    return widget;
}

// A label that word-wraps its caption from its top left corner.
QLabel *label(QWidget *parent, const char *name, const QString &caption, const designtable::Place &place);
QLabel *label(QWidget *parent, const designtable::Control &design);
QLineEdit *box(QWidget *parent, const designtable::Box &design);
// A button that never becomes the default button: Enter in a box presses nothing.
QPushButton *button(QWidget *parent, const designtable::Control &design);
// An etched line across the main window's right half: a dark line with a white line just under it.
void separator(QWidget *parent, int top);

// Tab moves the focus through the window's controls in this order, by design name.
void setTabOrder(QWidget *window, std::span<const char *const> names);

} // namespace designcontrols
