/*
 * Shows a write's note as a label floating over its window. showNear sizes and places it by its
 * anchor, then a single-shot timer holds it. After the hold an opacity animation fades it out, and
 * the animation's end hides it. Each new showNear stops any fade and starts the hold again.
 */
#include "writenote.h"

#include "editingsession.h"
#include "message.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QTimer>

WriteNote::WriteNote(QWidget *window)
    : QLabel(window)
    , m_opacity(new QGraphicsOpacityEffect(this))
    , m_fade(new QPropertyAnimation(m_opacity, "opacity", this))
    , m_hold(new QTimer(this))
{
    setObjectName(QStringLiteral("WriteNote"));
    setFocusPolicy(Qt::NoFocus);
    // Clicks pass through the note to the controls below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWordWrap(true);
    setMargin(6);
    setStyleSheet(QStringLiteral("QLabel { background: #FFFBE0; color: #202020; border: 1px solid #C8B040; }"));
    setGraphicsEffect(m_opacity);
    hide();

    m_hold->setSingleShot(true);
    m_hold->setInterval(holdMs);
    m_fade->setDuration(fadeMs);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    connect(m_hold, &QTimer::timeout, m_fade, [this] { m_fade->start(); });
    connect(m_fade, &QPropertyAnimation::finished, this, &QWidget::hide);
}

void WriteNote::showNear(const QWidget *anchor, const QString &text)
{
    // Stopping the fade and setting full opacity lets a new note replace one that is half faded.
    m_fade->stop();
    m_opacity->setOpacity(1.0);
    setText(text);

    const QWidget *window = parentWidget();
    // The note is 360 pixels wide, or the window's width less 8 when the window is narrower.
    const int width = std::min(window->width() - 8, 360);
    setFixedWidth(width);
    adjustSize();
    const QRect button(anchor->mapTo(window, QPoint(0, 0)), anchor->size());
    // The note's right edge lines up with the anchor's, kept 4 pixels inside the window. In a
    // 400-pixel window with a 360-pixel note, x stays between 4 and 36.
    const int x = std::clamp(button.right() - width, 4, window->width() - width - 4);
    int y = button.top() - height() - 4;
    // When there is no room above the anchor, the note goes below it.
    if (y < 4)
        y = button.bottom() + 4;
    move(x, y);
    raise();
    show();
    // start restarts a running timer, so a replaced note gets the full hold.
    m_hold->start();
}

void showWriteOutcome(const WriteOutcome &outcome, WriteNote &note, const QWidget *button, MessageSink &messages,
                      const std::function<void(const SlotShow &)> &showSlot)
{
    if (!outcome.note.isEmpty()) {
        // With noteInBox set, the note appears in a message box under the OK title instead of
        // floating beside the button.
        if (outcome.noteInBox)
            messages.show({outcome.note, messages::okTitle});
        else
            note.showNear(button, outcome.note);
    }
    if (outcome.message)
        messages.show(*outcome.message);
    if (outcome.slot)
        showSlot(*outcome.slot);
}
