#pragma once

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

// A selector's scroll bar. Right and Up raise it, Left and Down lower it (Qt's scroll bars
// invert their keyboard controls by default, for scrolling a page), the Page keys move it by
// pageKeyStep, and it shows when it has the keyboard focus: the style draws no sign of it,
// and a quarter of the window's tab stops are scroll bars.
class FocusScrollBar : public QScrollBar {
public:
    static constexpr int pageKeyStep = 10;

    FocusScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent)
    {
        setInvertedControls(false);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The page step stays 1 (a click beside the handle moves by one, and the handle keeps
        // its size); only the Page keys take bigger steps.
        if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
            setValue(value() + (event->key() == Qt::Key_PageUp ? pageKeyStep : -pageKeyStep));
            event->accept();
            return;
        }
        QScrollBar::keyPressEvent(event);
    }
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
