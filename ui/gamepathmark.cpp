/*
 * Frames a path box in red with the problem's text as its tool tip, or clears both when there is
 * no problem; only the game box adds a second line giving the expected layout.
 */
#include "gamepathmark.h"

#include "editingsession.h"

#include <QLineEdit>

namespace {

void markPathBox(QLineEdit *box, const std::optional<Message> &problem, const QString &hint)
{
    if (!problem) {
        box->setStyleSheet(QString());
        box->setToolTip(QString());
        return;
    }
    box->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid #D02020; }"));
    // An empty hint leaves the tip as the message alone, with no trailing line break.
    box->setToolTip(hint.isEmpty() ? problem->text : problem->text + u'\n' + hint);
}

} // namespace

void markGamePath(QLineEdit *box, const std::optional<Message> &problem)
{
    markPathBox(box, problem, EditingSession::expectedGameLayout());
}

void markSavePath(QLineEdit *box, const std::optional<Message> &problem)
{
    markPathBox(box, problem, QString());
}
