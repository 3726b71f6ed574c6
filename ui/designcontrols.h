#pragma once

#include "mainwindowdesign.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The main window's controls as its design tables give them: placed in twips, named with
// their design names.
namespace designcontrols {

// A label that word-wraps its caption from its top left corner.
QLabel *label(QWidget *parent, const char *name, const QString &caption, const mainwindowdesign::Place &place);
QLabel *label(QWidget *parent, const mainwindowdesign::Control &design);
QLineEdit *box(QWidget *parent, const mainwindowdesign::Box &design);
// A button that never becomes the default button: Enter in a box presses nothing.
QPushButton *button(QWidget *parent, const mainwindowdesign::Control &design);
// An etched line across the right half: a dark line with a white line just under it.
void separator(QWidget *parent, int top);

} // namespace designcontrols
