// Draws the about window's picture (data/about.jpg, 690 x 1031) and the program's icon for
// desktop menus (data/varnow-editor.png, 256 x 256).
//
//   editor_about <output folder>
//
// The about window shows only the middle of the picture (444 x 571 pixels from 144, 200), so
// everything that matters is drawn there; the rest is sky and hills.

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QRawFont>

#include <cstdio>

namespace {

constexpr int pictureWidth = 690;
constexpr int pictureHeight = 1031;
// The shown part spans x 144 to 587 and y 200 to 770 (144 + 444 = 588 and 200 + 571 = 771 are
// exclusive), so the moon at (450, 300) and the title band starting at y 218 fall inside it.
constexpr QRect shown(144, 200, 444, 571);   // what the window shows
// This is used only for the JPEG; the PNG icon is written with quality -1, which leaves the
// writer's default.
constexpr int jpegQuality = 88;
constexpr int iconSize = 256;

// The order is the order of preference: familyFor takes the first installed one that covers the
// text, and main lists them all when none does.
const QStringList kaiFamilies = {QStringLiteral("AR PL UKai CN"), QStringLiteral("AR PL KaitiM GB"),
                                 QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")};

// This only reports; each caller returns its own exit code afterwards.
void fail(const QString &text)
{
    std::fprintf(stderr, "editor_about: %s\n", qPrintable(text));
}

// The first installed family that has every character of text.
QString familyFor(const QString &text)
{
    for (const QString &family : kaiFamilies) {
        if (!QFontDatabase::families().contains(family))
            continue;
        // If the family cannot be resolved to a valid raw font, all starts false and the family is
        // skipped.
        const QRawFont raw = QRawFont::fromFont(QFont(family));
        bool all = raw.isValid();
        // A single unsupported character rejects the family.
        for (const QChar c : text)
            all = all && raw.supportsCharacter(c);
        if (all)
            return family;
    }
    // An empty name means no family qualified, which main treats as fatal.
    return {};
}

// This builds a filled silhouette from a wavy top edge down to the picture's bottom. The two sine
// weights add up to 1, so the edge stays within baseY ± amplitude; for example, ridge(640, 50, …)
// keeps it between y 590 and 690.
QPainterPath ridge(qreal baseY, qreal amplitude, qreal wavelength, qreal phase)
{
    // The path starts at the bottom-left corner so that closeSubpath joins the bottom-right corner
    // back to it.
    QPainterPath path(QPointF(0, pictureHeight));
    // The samples are 6 px apart: 0, 6, …, 690 (690 = 6 × 115), so the last one lands exactly on
    // the right edge.
    for (int x = 0; x <= pictureWidth; x += 6) {
        const qreal y = baseY - amplitude * (0.6 * std::sin(x / wavelength + phase) + 0.4 * std::sin(x / (wavelength * 0.37) + phase * 2));
        path.lineTo(x, y);
    }
    path.lineTo(pictureWidth, pictureHeight);
    path.closeSubpath();
    return path;
}

QImage drawPicture(const QString &family)
{
    // RGB32 has no alpha channel, which suits the JPEG output; the sky gradient then covers every
    // pixel.
    QImage image(pictureWidth, pictureHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, pictureHeight);
    sky.setColorAt(0.0, QColor(18, 22, 58));
    sky.setColorAt(0.45, QColor(92, 52, 110));
    sky.setColorAt(0.75, QColor(224, 128, 88));
    sky.setColorAt(1.0, QColor(250, 200, 120));
    p.fillRect(image.rect(), sky);

    // Stars, the same every run.
    QRandomGenerator random(4242);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 160; ++i) {
        // The stars keep to the top 45 % of the height (y below about 464), above the hills.
        const qreal y = random.bounded(pictureHeight * 0.45);
        // The alpha is 90 plus 0 to 149, so stars vary from faint to nearly opaque.
        p.setBrush(QColor(255, 255, 240, 90 + random.bounded(150)));
        p.drawEllipse(QPointF(random.bounded(pictureWidth), y), 1.2, 1.2);
    }

    // The moon, high in the shown part.
    QRadialGradient halo(QPointF(450, 300), 110);
    halo.setColorAt(0, QColor(255, 250, 220, 150));
    halo.setColorAt(1, Qt::transparent);
    // Outside radius 110 the gradient pads with its transparent end stop, so only the area around
    // the moon is brightened.
    p.fillRect(image.rect(), halo);
    p.setBrush(QColor(255, 246, 214));
    p.drawEllipse(QPointF(450, 300), 46, 46);

    // Three ranges of hills, darker towards the front.
    p.setBrush(QColor(70, 48, 96));
    // The ranges are painted back to front, with baselines at 640, 720 and 820, so each nearer,
    // darker range covers the one behind it.
    p.drawPath(ridge(640, 50, 70, 0.5));
    p.setBrush(QColor(46, 32, 70));
    p.drawPath(ridge(720, 40, 52, 2.1));
    p.setBrush(QColor(24, 18, 40));
    p.drawPath(ridge(820, 30, 40, 4.0));

    // A banner on its pole, planted on the front hill.
    const qreal poleX = 250;
    p.setPen(QPen(QColor(30, 20, 16), 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(poleX, 300), QPointF(poleX, 800));
    QPainterPath flag(QPointF(poleX + 3, 320));
    flag.cubicTo(poleX + 90, 300, poleX + 150, 350, poleX + 230, 330);
    flag.lineTo(poleX + 220, 560);
    flag.cubicTo(poleX + 150, 580, poleX + 90, 530, poleX + 3, 560);
    flag.closeSubpath();
    // This pen both outlines the flag and stays set until the text calls change it.
    p.setPen(QPen(QColor(242, 208, 107), 4));
    p.setBrush(QColor(139, 26, 26));
    p.drawPath(flag);

    QFont big(family);
    big.setPixelSize(150);
    big.setBold(true);
    p.setFont(big);
    p.setPen(QColor(242, 208, 107));
    // The 210 px box starts 10 px right of the pole at y 340, within the flag's body between about
    // y 320 and 560.
    p.drawText(QRectF(poleX + 10, 340, 210, 210), Qt::AlignCenter, QStringLiteral("将"));

    // The program's name along the top of the shown part.
    QFont title(family);
    title.setPixelSize(34);
    p.setFont(title);
    p.setPen(QColor(255, 240, 200));
    p.drawText(QRectF(shown.left(), shown.top() + 18, shown.width(), 44), Qt::AlignCenter, QStringLiteral("Varnow 自建武将修改器"));
    return image;
}

QImage drawIcon(const QString &family)
{
    // ARGB32 filled with transparent leaves the corners outside the rounded square transparent in
    // the PNG.
    QImage icon(iconSize, iconSize, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8B, 0x1A, 0x1A));
    // The corner radius is 256 / 6, about 42.7 px.
    p.drawRoundedRect(QRectF(0, 0, iconSize, iconSize), iconSize / 6.0, iconSize / 6.0);
    QFont font(family);
    // The glyph is 256 × 3 / 4 = 192 px tall, which leaves a margin inside the square.
    font.setPixelSize(iconSize * 3 / 4);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0xF2, 0xD0, 0x6B));
    p.drawText(icon.rect(), Qt::AlignCenter, QStringLiteral("将"));
    return icon;
}

bool write(const QImage &image, const QString &path, const char *format, int quality)
{
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    if (writer.write(image))
        return true;
    fail(QStringLiteral("cannot write %1: %2").arg(path, writer.errorString()));
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // A QGuiApplication must exist before the font database and text drawing are used.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        fail(QStringLiteral("usage: editor_about <output folder>"));
        return 2;
    }
    // The text checked holds every character that drawPicture and drawIcon draw apart from the
    // space, so one family serves both images.
    const QString family = familyFor(QStringLiteral("Varnow自建武将修改器"));
    if (family.isEmpty()) {
        fail(QStringLiteral("no installed CJK font (%1)").arg(kaiFamilies.join(u", ")));
        return 1;
    }
    // The folder is not created here; a missing one shows up as a write error.
    const QDir out(args[1]);
    // If the picture fails to write, the icon is not attempted.
    if (!write(drawPicture(family), out.filePath(QStringLiteral("about.jpg")), "jpg", jpegQuality))
        return 1;
    if (!write(drawIcon(family), out.filePath(QStringLiteral("varnow-editor.png")), "png", -1))
        return 1;
    return 0;
}
