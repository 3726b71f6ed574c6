#pragma once

#include <QLabel>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QTimer;

// A short note that a write landed: shown beside the button that wrote, it fades by itself
// after a few seconds. It never takes the focus and lets clicks through to what lies below.
class WriteNote : public QLabel {
    Q_OBJECT
public:
    static constexpr int holdMs = 2000;
    static constexpr int fadeMs = 700;

    explicit WriteNote(QWidget *window);

    // Shows the text just above `anchor` (a control of the same window), right-aligned to it
    // and kept inside the window; a note already showing is replaced.
    void showNear(const QWidget *anchor, const QString &text);

private:
    QGraphicsOpacityEffect *m_opacity;
    QPropertyAnimation *m_fade;
    QTimer *m_hold;
};
