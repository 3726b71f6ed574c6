#include "messagebox.h"

#include <QMessageBox>
#include <QPainter>
#include <QPixmap>

namespace {

// The message's pictures side by side, each at most this tall, under the box's text.
QPixmap picturesOf(const Message &message)
{
    constexpr int height = 160;
    constexpr int gap = 8;
    QList<QPixmap> shown;
    int width = 0;
    for (const QByteArray &bytes : message.pictures) {
        QPixmap picture;
        if (!picture.loadFromData(bytes))
            continue;
        if (picture.height() > height)
            picture = picture.scaledToHeight(height, Qt::SmoothTransformation);
        width += picture.width() + (shown.isEmpty() ? 0 : gap);
        shown.append(picture);
    }
    if (shown.isEmpty())
        return QPixmap();
    QPixmap all(width, height);
    all.fill(Qt::transparent);
    QPainter painter(&all);
    int x = 0;
    for (const QPixmap &picture : shown) {
        painter.drawPixmap(x, (height - picture.height()) / 2, picture);
        x += picture.width() + gap;
    }
    return all;
}

void addPictures(QMessageBox &box, const Message &message)
{
    const QPixmap pictures = picturesOf(message);
    if (!pictures.isNull())
        box.setIconPixmap(pictures);
}

} // namespace

void MessageBoxSink::show(const Message &message)
{
    QMessageBox box(QMessageBox::NoIcon, message.title, message.text, QMessageBox::Ok, m_parent);
    addPictures(box, message);
    box.exec();
}

bool MessageBoxSink::ask(const Message &question)
{
    QMessageBox box(QMessageBox::NoIcon, question.title, question.text, QMessageBox::Yes | QMessageBox::No, m_parent);
    addPictures(box, question);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
