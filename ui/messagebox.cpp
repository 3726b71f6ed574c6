#include "messagebox.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>

#include <cmath>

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


// The box's text often ends in a path ("...\charasel_dds.pd2"). The Song faces the editor
// picks draw "_" lower than the descent they declare, and the label is exactly as high as
// its lines. On Windows the lines are laid out at the font's whole-pixel ascent and descent
// (AR PL SungtiL GB at 9 points: 11 and 1 pixels) while the underscore's ink lies in the
// second row below the baseline: outside the label on the last line, so it vanishes.
// (FreeType rounds both up and happens to leave that row.) Lines above the last draw theirs
// into the next line's empty top and need nothing.
void giveTheLastLineItsDescent(QMessageBox &box)
{
    QLabel *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return;
    const QFontMetricsF metrics(label->font());
    const qreal inkBelow = metrics.tightBoundingRect(QStringLiteral("_gjpqy")).bottom();
    const int room = int(std::ceil(inkBelow - metrics.descent()));
    if (room > 0) {
        const QMargins margins = label->contentsMargins();
        label->setContentsMargins(margins.left(), margins.top(), margins.right(), margins.bottom() + room);
    }
}

int exec(const Message &message, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton answer,
         QWidget *parent)
{
    QMessageBox box(QMessageBox::NoIcon, message.title, message.text, buttons, parent);
    addPictures(box, message);
    giveTheLastLineItsDescent(box);
    if (buttons.testFlag(QMessageBox::No)) {
        box.setDefaultButton(answer);
        box.setEscapeButton(QMessageBox::No);
    }
    return box.exec();
}

bool askWithDefault(const Message &question, QWidget *parent, QMessageBox::StandardButton answer)
{
    return exec(question, QMessageBox::Yes | QMessageBox::No, answer, parent) == QMessageBox::Yes;
}

} // namespace

void MessageBoxSink::show(const Message &message)
{
    exec(message, QMessageBox::Ok, QMessageBox::Ok, m_parent);
}

bool MessageBoxSink::ask(const Message &question)
{
    return askWithDefault(question, m_parent, QMessageBox::No);
}

bool MessageBoxSink::offer(const Message &question)
{
    return askWithDefault(question, m_parent, QMessageBox::Yes);
}
