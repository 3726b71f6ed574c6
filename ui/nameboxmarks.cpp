#include "nameboxmarks.h"

#include <QPalette>
#include <QSignalBlocker>

void NameBoxMarks::mark(int position, const namecodes::BoxNote &note)
{
    QLineEdit *box = m_boxes.at(std::size_t(position - 1));
    box->setToolTip(note.why.isEmpty() ? note.toolTip : note.toolTip + u'\n' + note.why);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, note.characterWithoutCode ? markColour : QColor(Qt::white));
    box->setPalette(palette);
}

void NameBoxMarks::showPlaceholders(const std::array<QString, namecodes::positionCount> &name)
{
    for (std::size_t n = 0; n < m_boxes.size(); ++n)
        m_boxes[n]->setPlaceholderText(name[n]);
}

void NameBoxMarks::showName(const EditingSession &session)
{
    for (std::size_t n = 0; n < m_boxes.size(); ++n) {
        // The session holds this text already: the box only shows it.
        const QSignalBlocker quiet(m_boxes[n]);
        m_boxes[n]->setText(session.nameTexts()[n]);
        mark(int(n) + 1, session.nameNote(int(n) + 1));
        // A box opens after one that holds something, and a box that holds a code of its own
        // stays open even after an empty position: what it writes is there to see.
        const auto holds = [&session](std::size_t i) {
            return !session.nameTexts()[i].isEmpty() || !session.nameCodes()[i].isEmpty();
        };
        if (n > 0)
            m_boxes[n]->setEnabled(holds(n - 1) || holds(n));
    }
    showPlaceholders(session.namePlaceholders());
}
