#include "gamepathmark.h"

#include "editingsession.h"

#include <QLineEdit>

void markGamePath(QLineEdit *box, const std::optional<Message> &problem)
{
    if (!problem) {
        box->setStyleSheet(QString());
        box->setToolTip(QString());
        return;
    }
    box->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid #D02020; }"));
    box->setToolTip(problem->text + u'\n' + EditingSession::expectedGameLayout());
}
