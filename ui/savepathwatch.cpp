#include "savepathwatch.h"

#include <QEvent>
#include <QLineEdit>

SavePathWatch::SavePathWatch(QLineEdit *box, std::function<bool()> react, std::function<void()> report)
    : QObject(box)
    , m_box(box)
    , m_react(std::move(react))
    , m_report(std::move(report))
    , m_previous(box->text())
{
    // A keyboard edit emits textEdited just before textChanged; a program's setText only
    // textChanged.
    connect(box, &QLineEdit::textEdited, this, &SavePathWatch::edited);
    connect(box, &QLineEdit::textChanged, this, &SavePathWatch::changed);
    connect(box, &QLineEdit::returnPressed, this, &SavePathWatch::reload);
    box->installEventFilter(this);
}

void SavePathWatch::edited(const QString &text)
{
    m_typed = text;
    m_typedPending = true;
}

void SavePathWatch::changed(const QString &text)
{
    // A paste through the keyboard is an edit too, but one that adds several characters at
    // once: it is checked at once, like a paste from the menu.
    const bool typed = m_typedPending && m_typed == text && text.size() - m_previous.size() <= 1;
    m_typedPending = false;
    m_previous = text;

    const bool readable = m_react();
    m_readable = readable;
    m_pending = !readable && typed;
    if (!readable && !typed)
        m_report();
}

void SavePathWatch::checkNow()
{
    if (!m_pending)
        return;
    m_pending = false;
    // The last reaction already found the file missing; the box still holds that text.
    m_report();
}

void SavePathWatch::reload()
{
    // Enter reads the file again even when the text did not change: the game may have written
    // the save since it was read.
    // A path already reported as naming no save is not reported twice.
    if (m_pending) {
        checkNow();
        return;
    }
    if (m_box->text().isEmpty())
        return;
    const bool wasReadable = m_readable;
    m_readable = m_react();
    if (wasReadable && !m_readable)
        m_report();
}

bool SavePathWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box && event->type() == QEvent::FocusOut)
        checkNow();
    return QObject::eventFilter(watched, event);
}
