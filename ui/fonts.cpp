#include "fonts.h"

#include <QApplication>

namespace fonts {

namespace {
const QString songFamily = QStringLiteral("宋体");
const QString kaiFamily = QStringLiteral("楷体_GB2312");
} // namespace

void install()
{
    // Windows has the design's fonts; one that is not set to Chinese knows them by their
    // English names. Elsewhere the GB2312 Song and Kai faces come first: closest to the
    // design's fonts, and small files, so start-up maps little of them. A GBK character they
    // lack falls back to the next.
    QFont::insertSubstitutions(songFamily, {QStringLiteral("SimSun"), QStringLiteral("NSimSun"), QStringLiteral("AR PL SungtiL GB"),
                                            QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC"),
                                            QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
    QFont::insertSubstitutions(kaiFamily, {QStringLiteral("KaiTi"), QStringLiteral("KaiTi_GB2312"), QStringLiteral("AR PL KaitiM GB"),
                                           QStringLiteral("AR PL UKai CN"), QStringLiteral("Noto Serif CJK SC"),
                                           QStringLiteral("Noto Sans CJK SC")});
    QApplication::setFont(song(9));
}

QFont song(qreal pointSize)
{
    QFont font(songFamily);
    font.setPointSizeF(pointSize);
    return font;
}

QFont kai(qreal pointSize, bool bold)
{
    QFont font(kaiFamily);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace fonts
