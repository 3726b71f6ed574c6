#include "fonts.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QStringList>

namespace fonts {

namespace {
const QString songFamily = QStringLiteral("宋体");
const QString kaiFamily = QStringLiteral("楷体_GB2312");
// The families of the font files in the folder, loaded for this run.
QStringList loadCarried(const QString &folder)
{
    QStringList families;
    if (folder.isEmpty())
        return families;
    const QDir dir(folder);
    for (const QString &file : dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc")}, QDir::Files, QDir::Name)) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        if (id >= 0)
            families += QFontDatabase::applicationFontFamilies(id);
    }
    return families;
}

} // namespace

void install(const QString &carriedFolder)
{
    const QStringList carried = loadCarried(carriedFolder);
    // Windows has the design's fonts; one that is not set to Chinese knows them by their
    // English names. Elsewhere the GB2312 Song and Kai faces come first: closest to the
    // design's fonts, and small files, so start-up maps little of them. A GBK character they
    // lack falls back to the next; a face the program folder carries comes last.
    QFont::insertSubstitutions(songFamily, QStringList{QStringLiteral("SimSun"), QStringLiteral("NSimSun"), QStringLiteral("AR PL SungtiL GB"),
                                            QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC"),
                                            QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")} + carried);
    QFont::insertSubstitutions(kaiFamily, QStringList{QStringLiteral("KaiTi"), QStringLiteral("KaiTi_GB2312"), QStringLiteral("AR PL KaitiM GB"),
                                           QStringLiteral("AR PL UKai CN"), QStringLiteral("Noto Serif CJK SC"),
                                           QStringLiteral("Noto Sans CJK SC")} + carried);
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
