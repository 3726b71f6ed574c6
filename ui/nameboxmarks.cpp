#include "nameboxmarks.h"

#include <QPalette>

NameBoxMarks::NameBoxMarks(std::array<QLineEdit *, namecodes::positionCount> boxes)
    : m_boxes(boxes)
{
    for (int n = 1; n <= namecodes::positionCount; ++n)
        mark(n, std::nullopt, QString());
}

void NameBoxMarks::mark(int position, const std::optional<QString> &ownCode, const QString &heldCode)
{
    QLineEdit *box = m_boxes[position - 1];
    const namecodes::BoxNote note = namecodes::noteForBox(box->text(), ownCode, heldCode);
    box->setToolTip(note.toolTip);
    m_withoutCode[position - 1] = note.characterWithoutCode ? note.toolTip : QString();

    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, note.characterWithoutCode ? markColour : QColor(Qt::white));
    box->setPalette(palette);
}

void NameBoxMarks::showSavedName(const std::optional<QByteArray> &nameBytes, const QString &tableText)
{
    const std::array<QString, namecodes::positionCount> name =
        nameBytes ? namecodes::decodeName(*nameBytes, tableText) : std::array<QString, namecodes::positionCount>{};
    for (int n = 0; n < namecodes::positionCount; ++n)
        m_boxes[n]->setPlaceholderText(name[n]);
}

std::optional<Message> NameBoxMarks::questionBeforeWrite() const
{
    QStringList lines;
    for (int n = 0; n < namecodes::positionCount; ++n) {
        if (!m_withoutCode[n].isEmpty())
            lines.append(QStringLiteral("第%1个字“%2”%3。").arg(n + 1).arg(m_boxes[n]->text(), m_withoutCode[n]));
    }
    if (lines.isEmpty())
        return std::nullopt;
    lines.append(QStringLiteral("仍然修改名字吗？"));
    return Message{lines.join(u'\n'), QStringLiteral("修改名字")};
}
