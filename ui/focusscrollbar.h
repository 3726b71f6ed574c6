#pragma once

#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

// A scroll bar that shows when it has the keyboard focus: the style draws no sign of it,
// and a quarter of the window's tab stops are scroll bars.
class FocusScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QScrollBar::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QScrollBar::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QScrollBar::focusOutEvent(event);
        update();
    }
};
