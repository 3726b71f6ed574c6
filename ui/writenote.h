#pragma once

#include <QLabel>
#include <functional>

class MessageSink;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QTimer;
struct SlotShow;
struct WriteOutcome;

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

// How every window answers a write the player asked for, in one order: the note (beside the
// button that wrote, or in its box), then the message, then the chosen slot as the file holds
// it now, through `showSlot`.
void showWriteOutcome(const WriteOutcome &outcome, WriteNote &note, const QWidget *button, MessageSink &messages,
                      const std::function<void(const SlotShow &)> &showSlot);
