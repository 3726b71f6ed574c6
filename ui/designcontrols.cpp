/*
 * Builds a window's controls from rows of its design table. Each factory creates the widget under
 * the parent, gives it the row's design name as its object name, and turns the row's twip place
 * into a pixel geometry through designtable::rectOf. Labels, boxes and buttons all pass through
 * place, either directly or through the header's placed template. setTabOrder then finds each
 * control by that object name among the window's direct children, so it can only run once every
 * control it names exists.
 */
#include "designcontrols.h"

#include "mainwindowdesign.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace designcontrols {

namespace {

namespace design = mainwindowdesign;

// Draws a solid rectangle as a plain QFrame filled with the palette's Window colour. Without
// setAutoFillBackground the palette colour would not be painted and the frame would stay
// invisible.
QFrame *line(QWidget *parent, const QRect &rect, const QColor &colour)
{
    auto *frame = new QFrame(parent);
    frame->setGeometry(rect);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, colour);
    frame->setPalette(palette);
    frame->setAutoFillBackground(true);
    return frame;
}

} // namespace

void place(QWidget *widget, const QString &name, const designtable::Place &place)
{
    widget->setObjectName(name);
    widget->setGeometry(designtable::rectOf(place));
}

QLabel *label(QWidget *parent, const char *name, const QString &caption, const designtable::Place &place)
{
    auto *label = new QLabel(caption, parent);
    designcontrols::place(label, QLatin1String(name), place);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLabel *label(QWidget *parent, const designtable::Control &design)
{
    return label(parent, design.name, QString::fromUtf8(design.caption), design.place);
}

QLineEdit *box(QWidget *parent, const designtable::Box &design)
{
    auto *box = placed(new QLineEdit(parent), design);
    // A maxLength of 0 or less, which the design uses for "no limit", leaves QLineEdit's own
    // default limit in place.
    if (design.maxLength > 0)
        box->setMaxLength(design.maxLength);
    return box;
}

QPushButton *button(QWidget *parent, const designtable::Control &design)
{
    auto *button = placed(new QPushButton(QString::fromUtf8(design.caption), parent), design);
    button->setAutoDefault(false);
    return button;
}

void separator(QWidget *parent, int top)
{
    // The rectangle only converts the twip span from separatorLeft to separatorRight into pixels.
    // The 15-twip height is never drawn, because each of the two lines is one pixel high and the
    // white one sits directly below the grey one.
    const QRect across = twips::rect(design::separatorLeft, top, design::separatorRight - design::separatorLeft, 15);
    line(parent, QRect(across.x(), across.y(), across.width(), 1), QColor(0x80, 0x80, 0x80));
    line(parent, QRect(across.x(), across.y() + 1, across.width(), 1), Qt::white);
}

void setTabOrder(QWidget *window, std::span<const char *const> names)
{
    QWidget *previous = nullptr;
    for (const char *name : names) {
        // Only direct children are searched, so every named control must be created with the
        // window itself as its parent.
        auto *widget = window->findChild<QWidget *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        Q_ASSERT(widget);
        // Consecutive names are chained pairwise: n names make n-1 links, and the first name gets
        // no predecessor.
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

} // namespace designcontrols
