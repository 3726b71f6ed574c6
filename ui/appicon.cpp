/*
 * Draws the application icon at 16, 32 and 64 pixels: a dark red rounded square with the 将 glyph
 * in gold, one pixmap per size.
 */
#include "appicon.h"

#include "fonts.h"

#include <QPainter>
#include <QPixmap>

QIcon appIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x8B, 0x1A, 0x1A));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        QFont font = fonts::kai(1, true);
        // The glyph takes three quarters of the side: 12, 24 or 48 pixels.
        font.setPixelSize(size * 3 / 4);
        painter.setFont(font);
        painter.setPen(QColor(0xF2, 0xD0, 0x6B));
        painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("将"));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
