#include "nameboxmarks.h"

#include <QPalette>

void NameBoxMarks::mark(int position, const namecodes::BoxNote &note)
{
    QLineEdit *box = m_boxes.at(std::size_t(position - 1));
    box->setToolTip(note.toolTip);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, note.characterWithoutCode ? markColour : QColor(Qt::white));
    box->setPalette(palette);
}

void NameBoxMarks::showPlaceholders(const std::array<QString, namecodes::positionCount> &name)
{
    for (std::size_t n = 0; n < m_boxes.size(); ++n)
        m_boxes[n]->setPlaceholderText(name[n]);
}
