#include "designcontrols.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace designcontrols {

namespace {

namespace design = mainwindowdesign;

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

QLabel *label(QWidget *parent, const char *name, const QString &caption, const design::Place &place)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(design::rectOf(place));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLabel *label(QWidget *parent, const design::Control &design)
{
    return label(parent, design.name, QString::fromUtf8(design.caption), design.place);
}

QLineEdit *box(QWidget *parent, const design::Box &design)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(design.name));
    box->setGeometry(design::rectOf(design.place));
    if (design.maxLength > 0)
        box->setMaxLength(design.maxLength);
    return box;
}

QPushButton *button(QWidget *parent, const design::Control &design)
{
    auto *button = new QPushButton(QString::fromUtf8(design.caption), parent);
    button->setObjectName(QLatin1String(design.name));
    button->setGeometry(design::rectOf(design.place));
    button->setAutoDefault(false);
    return button;
}

void separator(QWidget *parent, int top)
{
    const QRect across = twips::rect(design::separatorLeft, top, design::separatorRight - design::separatorLeft, 15);
    line(parent, QRect(across.x(), across.y(), across.width(), 1), QColor(0x80, 0x80, 0x80));
    line(parent, QRect(across.x(), across.y() + 1, across.width(), 1), Qt::white);
}

} // namespace designcontrols
