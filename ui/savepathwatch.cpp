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
    connect(box, &QLineEdit::returnPressed, this, &SavePathWatch::checkNow);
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

bool SavePathWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box && event->type() == QEvent::FocusOut)
        checkNow();
    return QObject::eventFilter(watched, event);
}
