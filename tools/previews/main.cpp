// Draws the preview pictures shown for each appearance: 00.jpg .. 41.jpg for the stock
// officers of the roster, 42.jpg and 43.jpg for the two custom bodies (new male, new female).
//
//   editor_previews <roster.txt> <output folder>
//
// Everything is derived from the index, so running it again gives the same pictures.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRawFont>
#include <QStringList>
#include <QtMath>

#include <cstdio>

namespace {

// Every coordinate below is in pixels of this fixed 288 by 412 picture, so the figure, band and
// badge positions all assume this size.
constexpr int pictureWidth = 288;
constexpr int pictureHeight = 412;
// Must match the roster's line count; main refuses any other count, and indices from here up are
// the custom bodies.
constexpr int stockCount = 42;
constexpr int pictureCount = stockCount + 2;
constexpr int jpegQuality = 85;

constexpr qreal centreX = pictureWidth / 2.0;
// The band covers y 332 to 412, 80 pixels, just below the shadow, which reaches groundY plus its
// 10 pixel radius.
constexpr qreal bandTop = 332;   // the name band at the bottom
constexpr qreal groundY = 322;   // where the figure stands

// Tried in this order; familyFor takes the first installed one that has every character of a name.
const QStringList cjkFamilies = {QStringLiteral("AR PL UKai CN"), QStringLiteral("Noto Sans CJK SC")};

// Only reports; each caller returns its own exit code after it.
void fail(const QString &text)
{
    std::fprintf(stderr, "editor_previews: %s\n", qPrintable(text));
}

enum class Body { Stock, NewMale, NewFemale };

// Everything that makes one picture differ from the others.
struct Look {
    Body body = Body::Stock;
    QColor skyTop, skyBottom, pattern, ink, accent, steel, glow;
    int patternKind = 0;   // 0..5, or -1 for the plain backdrop of the custom bodies
    int weapon = 0;        // 0..6, or -1 for none
    int headgear = 0;      // 0..4
    qreal shoulder = 46;   // half the shoulder width
    bool robe = false;     // long robe instead of legs
    bool cape = false;
    qreal glowX = centreX;
};

// Every choice comes from the index alone by modular arithmetic, so the same index always gives
// the same look.
Look lookFor(int index)
{
    Look look;
    if (index >= stockCount) {
        // The custom bodies are neutral mannequins: the player dresses them later.
        const bool female = index == stockCount + 1;
        look.body = female ? Body::NewFemale : Body::NewMale;
        // A fixed hue each, 210 and 340, with low saturation keeps the mannequins muted beside the
        // stock officers.
        const int hue = female ? 340 : 210;
        look.skyTop = QColor::fromHsv(hue, 40, 215);
        look.skyBottom = QColor::fromHsv(hue, 60, 120);
        look.pattern = QColor(255, 255, 255, 40);
        look.ink = QColor::fromHsv(hue, 35, 70);
        look.accent = QColor::fromHsv(hue, 90, 230);
        look.steel = QColor(235, 235, 235);
        look.glow = QColor(255, 255, 255, 110);
        // -1 sends drawPattern to its grid and drawWeapon to its empty default; headgear 4 gives
        // the female long hair and an ornament, 0 a bare head because drawHeadgear skips the
        // topknot for mannequins.
        look.patternKind = -1;
        look.weapon = -1;
        look.headgear = female ? 4 : 0;
        look.shoulder = female ? 40 : 52;
        look.robe = female;
        return look;
    }
    // Golden-angle hue steps keep neighbouring officers far apart on the colour wheel.
    const int hue = int(std::fmod(index * 137.508, 360.0));
    // Worked example: index 1 gives hue 137, index 2 gives 275, index 3 gives 412.5 mod 360 = 52;
    // saturation cycles 120, 165, 210, and skyTop takes 40 less.
    const int saturation = 120 + (index % 3) * 45;
    look.skyTop = QColor::fromHsv(hue, saturation - 40, 235);
    look.skyBottom = QColor::fromHsv((hue + 25) % 360, saturation, 105);
    look.pattern = QColor::fromHsv(hue, 40, 255, 55);
    look.ink = QColor::fromHsv(hue, 110, 40);
    // Accent and steel sit opposite the sky's hue, 180 degrees round, so belt, trim and weapon
    // stand out from the backdrop.
    look.accent = QColor::fromHsv((hue + 180) % 360, 200, 225);
    look.steel = QColor::fromHsv((hue + 180) % 360, 25, 240);
    look.glow = QColor::fromHsv((hue + 40) % 360, 90, 255, 170);
    // 6 patterns times 7 weapons: every stock officer gets its own pair.
    look.patternKind = index % 6;
    // Multiplying by 5 only reorders the weapons: 5 and 7 share no factor, so all seven still
    // occur, index 1 getting weapon 5, the fan.
    look.weapon = (index * 5) % 7;
    // Example: index 4 gives 4/3 + 4 = 5, mod 5 = 0, a topknot; index 5 gives 1 + 5 = 6, mod 5 =
    // 1, a helmet.
    look.headgear = (index / 3 + index) % 5;
    // Half-widths 40, 47 or 54; weaponHand and the torso, robe, cape and belt all scale with this.
    look.shoulder = 40 + (index % 3) * 7;
    // True when index*3 mod 5 is 0 or 1, two residues of five: indices 0 and 2 wear robes, 1, 3
    // and 4 have legs.
    look.robe = (index * 3) % 5 < 2;
    look.cape = index % 4 == 2 || index % 4 == 3;
    // (index*7) mod 5 minus 2 runs from -2 to 2, moving the glow up to 44 pixels either side:
    // index 1 gives 0, index 2 gives +44.
    look.glowX = centreX + ((index * 7) % 5 - 2) * 22;
    return look;
}

// The backdrop's pattern over the sky, in its own painter state.
void drawPattern(QPainter &p, const Look &look)
{
    // Saved because every case changes pen and brush; restore hands drawBackground its own state
    // back.
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(look.pattern, 5, Qt::SolidLine, Qt::FlatCap));
    switch (look.patternKind) {
    case 0: // diagonal stripes
        // Starting at -412 lets lines rising at 45 degrees from the bottom edge still cross the
        // picture's left part; they are 22 pixels apart.
        for (int x = -pictureHeight; x < pictureWidth; x += 22)
            p.drawLine(QPointF(x, pictureHeight), QPointF(x + pictureHeight, 0));
        break;
    case 1: // rings around the head
        // Centred at y 110, near the head at headY 96; radii up to 396 reach past every corner.
        for (int r = 40; r < 420; r += 24)
            p.drawEllipse(QPointF(centreX, 110), r, r);
        break;
    case 2: { // sun rays
        p.setPen(Qt::NoPen);
        p.setBrush(look.pattern);
        // A step of two fills every other 15-degree wedge, 12 filled and 12 left as sky; length
        // 500 carries each wedge past the picture's edges.
        for (int ray = 0; ray < 24; ray += 2) {
            const qreal a0 = qDegreesToRadians(ray * 15.0), a1 = qDegreesToRadians(ray * 15.0 + 15);
            QPainterPath wedge(QPointF(centreX, 110));
            wedge.lineTo(centreX + 500 * std::cos(a0), 110 + 500 * std::sin(a0));
            wedge.lineTo(centreX + 500 * std::cos(a1), 110 + 500 * std::sin(a1));
            wedge.closeSubpath();
            p.drawPath(wedge);
        }
        break;
    }
    case 3: // staggered dots
        p.setPen(Qt::NoPen);
        p.setBrush(look.pattern);
        for (int row = 0; row * 24 < pictureHeight; ++row)
            for (int x = (row % 2) * 12; x < pictureWidth + 12; x += 24)
                p.drawEllipse(QPointF(x, row * 24 + 6), 4.5, 4.5);
        break;
    case 4: // waves
        for (int y = 10; y < pictureHeight; y += 30) {
            QPainterPath wave(QPointF(0, y));
            for (int x = 0; x <= pictureWidth; x += 8)
                wave.lineTo(x, y + 7 * std::sin(x / 18.0));
            p.drawPath(wave);
        }
        break;
    case 5: // diamond lattice
        p.setPen(QPen(look.pattern, 3));
        // Lines in both 45-degree directions from each top point; running from -412 to 288+412
        // covers both lower corners.
        for (int x = -pictureHeight; x < pictureWidth + pictureHeight; x += 34) {
            p.drawLine(QPointF(x, 0), QPointF(x + pictureHeight, pictureHeight));
            p.drawLine(QPointF(x, 0), QPointF(x - pictureHeight, pictureHeight));
        }
        break;
    default: { // custom bodies: a measuring grid
        p.setPen(QPen(look.pattern, 1.5));
        for (int x = 0; x < pictureWidth; x += 24)
            p.drawLine(x, 0, x, pictureHeight);
        for (int y = 0; y < pictureHeight; y += 24)
            p.drawLine(0, y, pictureWidth, y);
        break;
    }
    }
    p.restore();
}

void drawBackground(QPainter &p, const Look &look)
{
    // fillRect with a gradient ignores pen and brush, so whatever the painter holds does not
    // matter here.
    QLinearGradient sky(0, 0, 0, pictureHeight);
    sky.setColorAt(0, look.skyTop);
    sky.setColorAt(1, look.skyBottom);
    p.fillRect(0, 0, pictureWidth, pictureHeight, sky);

    // Radius 120 around (glowX, 120): the glow fades to transparent over the sky behind the head
    // and shoulders.
    QRadialGradient glow(look.glowX, 120, 120);
    glow.setColorAt(0, look.glow);
    glow.setColorAt(1, Qt::transparent);
    p.fillRect(0, 0, pictureWidth, pictureHeight, glow);

    // The pattern goes over the glow so its lines stay visible across the lit area.
    drawPattern(p, look);

    // Shadow under the feet.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    // A 140 by 20 ellipse centred on groundY, under the leg ends at groundY - 8 and the robe hem
    // at groundY - 2.
    p.drawEllipse(QPointF(centreX, groundY), 70, 10);
}

// The hand that holds the weapon (the officer's left, our right).
QPointF weaponHand(const Look &look)
{
    // Example: shoulder 40 puts the hand at x 200; drawBody ends the right arm here and every
    // weapon is placed from it, so arm and weapon meet.
    return {centreX + look.shoulder + 16, 178};
}

void drawWeapon(QPainter &p, const Look &look)
{
    const QPointF hand = weaponHand(look);
    const QPen shaft(look.steel, 5, Qt::SolidLine, Qt::RoundCap);
    const QPen trim(look.accent, 4, Qt::SolidLine, Qt::RoundCap);
    p.setBrush(Qt::NoBrush);
    // Pen and brush carry over between draws, so each case sets what it draws with; default leaves
    // the painter unchanged for weapon -1.
    switch (look.weapon) {
    case 0: { // spear
        p.setPen(shaft);
        p.drawLine(QPointF(hand.x(), 62), QPointF(hand.x(), groundY));
        // The triangle's base at 64 overlaps the shaft's top at 62, hiding the joint.
        QPainterPath tip(QPointF(hand.x(), 26));
        tip.lineTo(hand.x() + 9, 64);
        tip.lineTo(hand.x() - 9, 64);
        tip.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(look.steel);
        p.drawPath(tip);
        p.setPen(trim);
        p.drawLine(QPointF(hand.x() - 8, 70), QPointF(hand.x() + 8, 70));
        break;
    }
    case 1: { // sword raised over the shoulder
        p.setPen(QPen(look.steel, 7, Qt::SolidLine, Qt::FlatCap));
        // The offset (26, -120) lifts the blade up and slightly outward from the hand.
        p.drawLine(hand, hand + QPointF(26, -120));
        p.setPen(trim);
        p.drawLine(hand + QPointF(-10, -6), hand + QPointF(12, 4));
        break;
    }
    case 2: { // twin short blades, one in each hand
        p.setPen(QPen(look.steel, 6, Qt::SolidLine, Qt::RoundCap));
        QPainterPath blade(hand);
        blade.quadTo(hand + QPointF(40, -20), hand + QPointF(34, -70));
        p.drawPath(blade);
        // The same point drawBody uses as the left hand when weapon is 2, so the second blade
        // starts in that hand.
        const QPointF other(centreX - look.shoulder - 12, 220);
        QPainterPath second(other);
        second.quadTo(other + QPointF(-40, 10), other + QPointF(-40, 60));
        p.drawPath(second);
        break;
    }
    case 3: { // staff with rings
        p.setPen(QPen(look.steel.darker(115), 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(hand.x() - 12, 50), QPointF(hand.x() + 12, groundY));
        p.setPen(trim);
        p.drawEllipse(QPointF(hand.x() - 12, 46), 10, 10);
        p.drawEllipse(QPointF(hand.x() - 12, 46), 4, 14);
        break;
    }
    case 4: { // bow
        p.setPen(QPen(look.steel, 5, Qt::SolidLine, Qt::RoundCap));
        const QRectF arc(hand.x() - 30, 70, 50, 210);
        // drawArc angles are in sixteenths of a degree; -90 to +90 draws the ellipse's right half,
        // bowing away from the body.
        p.drawArc(arc, -90 * 16, 180 * 16);
        p.setPen(QPen(look.steel, 1.5));
        // x hand-5 is the arc rectangle's centre (hand-30 plus half of 50), and 70 to 280 its top
        // and bottom, so the string joins both ends.
        p.drawLine(QPointF(hand.x() - 5, 70), QPointF(hand.x() - 5, 280));
        break;
    }
    case 5: { // fan
        p.setPen(Qt::NoPen);
        p.setBrush(look.steel);
        const QRectF fan(hand.x() - 46, hand.y() - 46, 92, 92);
        // The pie spans 20 to 140 degrees and the seven ribs sit at 20, 40 ... 140 on the same
        // circle; their y is negated because screen y grows downward.
        p.drawPie(fan, 20 * 16, 120 * 16);
        p.setPen(QPen(look.accent, 2));
        for (int rib = 0; rib <= 6; ++rib) {
            const qreal a = qDegreesToRadians(20 + rib * 20.0);
            p.drawLine(hand, hand + QPointF(46 * std::cos(a), -46 * std::sin(a)));
        }
        break;
    }
    case 6: { // halberd with a crescent blade
        p.setPen(shaft);
        p.drawLine(QPointF(hand.x(), 40), QPointF(hand.x(), groundY));
        QPainterPath crescent(QPointF(hand.x(), 52));
        // The outer edge bulges to x+40 and ends at (x+30, 100); the inner edge returns through
        // (x+22, 78) to the shaft at 84.
        crescent.quadTo(hand.x() + 40, 60, hand.x() + 30, 100);
        crescent.quadTo(hand.x() + 22, 78, hand.x(), 84);
        crescent.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(look.steel);
        p.drawPath(crescent);
        p.setPen(trim);
        p.drawLine(QPointF(hand.x(), 30), QPointF(hand.x(), 44));
        break;
    }
    default:
        break;
    }
}

// The figure's heights, from the top of the picture.
constexpr qreal headY = 96;
// Heights shared by the back layer, the body, the headgear and the mannequin outline, so cape,
// hair, hat and dashes line up with the body.
constexpr qreal shoulderY = 134;
constexpr qreal waistY = 218;

// What hangs behind the body: a cape, long hair.
void drawBehindBody(QPainter &p, const Look &look)
{
    const qreal s = look.shoulder;
    // Drawn before the body, so only the parts outside the torso show; it flares from the
    // shoulders to s+30 either side at groundY - 20.
    if (look.cape) {
        QPainterPath cape(QPointF(centreX - s + 6, shoulderY));
        cape.lineTo(centreX + s - 6, shoulderY);
        cape.quadTo(centreX + s + 24, 230, centreX + s + 30, groundY - 20);
        cape.lineTo(centreX - s - 30, groundY - 20);
        cape.quadTo(centreX - s - 24, 230, centreX - s + 6, shoulderY);
        p.setPen(Qt::NoPen);
        p.setBrush(look.accent.darker(170));
        p.drawPath(cape);
    }

    // Long hair falls behind the body.
    if (look.headgear == 4) {
        // Runs from the head's middle down to y 190; head and torso hide it except at the sides.
        QPainterPath hair(QPointF(centreX - 24, headY));
        hair.quadTo(centreX - 30, 170, centreX - 20, 190);
        hair.lineTo(centreX + 20, 190);
        hair.quadTo(centreX + 30, 170, centreX + 24, headY);
        p.setPen(Qt::NoPen);
        p.setBrush(look.ink.darker(130));
        p.drawPath(hair);
    }
}

// Torso, neck, lower body, arms, head and belt; returns the torso's outline.
QPainterPath drawBody(QPainter &p, const Look &look)
{
    // Leaves the brush at the accent colour and the pen off; drawHeadgear draws with both.
    const qreal s = look.shoulder;
    p.setBrush(look.ink);
    p.setPen(Qt::NoPen);

    // Torso: shoulders narrowing to the waist.
    QPainterPath torso(QPointF(centreX - s, shoulderY));
    torso.lineTo(centreX + s, shoulderY);
    // Waist half-width 0.55 s: with s 40 the torso narrows from 80 to 44 pixels.
    torso.lineTo(centreX + s * 0.55, waistY);
    torso.lineTo(centreX - s * 0.55, waistY);
    torso.closeSubpath();
    p.drawPath(torso);
    // The neck runs from headY+14 = 110 down to 138, overlapping the shoulder line at 134 so no
    // gap shows.
    p.drawRoundedRect(QRectF(centreX - 9, headY + 14, 18, shoulderY - headY - 10), 4, 4);

    // Lower body: a robe or two legs.
    if (look.robe) {
        // Starts 2 above the waist to overlap the torso, and widens to 0.95 s at groundY - 2.
        QPainterPath robe(QPointF(centreX - s * 0.55, waistY - 2));
        robe.lineTo(centreX + s * 0.55, waistY - 2);
        robe.lineTo(centreX + s * 0.95, groundY - 2);
        robe.lineTo(centreX - s * 0.95, groundY - 2);
        robe.closeSubpath();
        p.drawPath(robe);
    } else {
        // Round caps on 21-wide lines give rounded hips and feet; the legs end 8 above groundY,
        // inside the shadow.
        p.setPen(QPen(look.ink, 21, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(centreX - 13, waistY), QPointF(centreX - 30, groundY - 8));
        p.drawLine(QPointF(centreX + 13, waistY), QPointF(centreX + 30, groundY - 8));
    }

    // Arms: one hangs, one holds the weapon.
    p.setPen(QPen(look.ink, 15, Qt::SolidLine, Qt::RoundCap));
    const QPointF leftShoulder(centreX - s + 6, shoulderY + 6), rightShoulder(centreX + s - 6, shoulderY + 6);
    // For twin blades the left hand moves to where drawWeapon starts the second blade.
    const QPointF leftHand = look.weapon == 2 ? QPointF(centreX - s - 12, 220) : QPointF(centreX - s - 8, 228);
    p.drawLine(leftShoulder, leftHand);
    p.drawLine(rightShoulder, weaponHand(look));

    // Head.
    p.setPen(Qt::NoPen);
    p.setBrush(look.ink);
    p.drawEllipse(QPointF(centreX, headY), 22, 25);

    // Belt.
    p.setBrush(look.accent);
    // Width 1.16 s, a little wider than the 1.1 s waist, so the belt overhangs both sides.
    p.drawRect(QRectF(centreX - s * 0.58, waistY - 12, s * 1.16, 9));
    // Returned for drawFigure's dashed mannequin outline.
    return torso;
}

// Drawn with the belt's brush still set: the topknot takes the accent colour.
void drawHeadgear(QPainter &p, const Look &look, bool mannequin)
{
    // Each case sets its own brush except the topknot; the cases end with the pen off, as drawBody
    // left it.
    switch (look.headgear) {
    case 0: // topknot
        if (!mannequin)
            p.drawEllipse(QPointF(centreX, headY - 28), 9, 8);
        break;
    case 1: { // helmet with plume
        p.setBrush(look.steel.darker(125));
        // The upper half of a 50 by 44 ellipse, a dome over the top of the head.
        p.drawChord(QRectF(centreX - 25, headY - 30, 50, 44), 0, 180 * 16);
        QPainterPath plume(QPointF(centreX, headY - 28));
        plume.quadTo(centreX + 10, headY - 70, centreX + 46, headY - 56);
        plume.quadTo(centreX + 16, headY - 52, centreX + 6, headY - 24);
        plume.closeSubpath();
        p.setBrush(look.accent);
        p.drawPath(plume);
        break;
    }
    case 2: // wide brimmed hat
        p.setBrush(look.ink.darker(140));
        p.drawEllipse(QPointF(centreX, headY - 16), 50, 9);
        p.drawRoundedRect(QRectF(centreX - 18, headY - 42, 36, 28), 8, 8);
        p.setBrush(look.accent);
        p.drawRect(QRectF(centreX - 18, headY - 22, 36, 5));
        break;
    case 3: // headband with trailing ribbons
        p.setBrush(look.accent);
        p.drawRect(QRectF(centreX - 23, headY - 12, 46, 7));
        p.setPen(QPen(look.accent, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(centreX - 22, headY - 9), QPointF(centreX - 48, headY + 6));
        p.drawLine(QPointF(centreX - 22, headY - 9), QPointF(centreX - 42, headY + 20));
        // Back to no pen, so the painter leaves this case as it entered.
        p.setPen(Qt::NoPen);
        break;
    case 4: // hair ornament
        p.setBrush(look.ink.darker(130));
        p.drawEllipse(QPointF(centreX, headY - 26), 14, 10);
        p.setBrush(look.accent);
        p.drawEllipse(QPointF(centreX + 14, headY - 28), 4, 4);
        break;
    default:
        break;
    }
}

void drawFigure(QPainter &p, const Look &look)
{
    const bool mannequin = look.body != Body::Stock;
    // Sword and fan are the weapons drawn over the body; the rest are drawn first and the body
    // covers part of them.
    const bool weaponRaised = look.weapon == 1 || look.weapon == 5;

    drawBehindBody(p, look);
    if (!weaponRaised)
        drawWeapon(p, look);   // held in front of the body or planted beside it
    const QPainterPath torso = drawBody(p, look);
    drawHeadgear(p, look, mannequin);
    if (weaponRaised)
        drawWeapon(p, look);   // raised in front of everything

    if (mannequin) {
        // A dashed outline reads as "to be designed".
        QPainterPath outline;
        // The same ellipse as the head in drawBody, so the dashes trace the edges of head and
        // torso.
        outline.addEllipse(QPointF(centreX, headY), 22, 25);
        outline.addPath(torso);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(look.accent, 2, Qt::DashLine));
        p.drawPath(outline);
    }
}

// The family of the first CJK font that has every character of text.
QString familyFor(const QString &text)
{
    for (const QString &family : cjkFamilies) {
        QFont font(family);
        // QFontInfo reports the family actually matched; a different name means this one is not
        // installed and another was substituted.
        if (QFontInfo(font).family() != family)
            continue;
        // QRawFont looks at this one font only, without the system's fallbacks.
        const QRawFont raw = QRawFont::fromFont(font);
        // An invalid raw font counts as not covering, and one missing character rules the family
        // out.
        bool covered = raw.isValid();
        for (QChar c : text)
            covered = covered && raw.supportsCharacter(c);
        if (covered)
            return family;
    }
    // Empty when no listed family covers the name; main stops on that.
    return {};
}

void drawCaption(QPainter &p, const Look &look, int index, const QString &name, const QString &family)
{
    // Name band.
    QColor band = look.ink;
    // Alpha 205 lets some of the figure and backdrop show through the band.
    band.setAlpha(205);
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawRect(QRectF(0, bandTop, pictureWidth, pictureHeight - bandTop));
    p.setBrush(look.accent);
    // A 3-pixel accent line along the band's top edge.
    p.drawRect(QRectF(0, bandTop, pictureWidth, 3));

    QFont nameFont(family);
    // Names longer than two characters get smaller type and tighter spacing to fit the 288-pixel
    // width.
    nameFont.setPixelSize(name.size() > 2 ? 56 : 60);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, name.size() > 2 ? 6 : 18);
    QPainterPath text;
    // A path gives real bounds for centring: horizontally on centreX, vertically on (332+3+412)/2
    // = 373.5, the middle of the band below the accent line.
    text.addText(0, 0, nameFont, name);
    const QRectF bounds = text.boundingRect();
    text.translate(centreX - bounds.center().x(), (bandTop + 3 + pictureHeight) / 2 - bounds.center().y());
    p.setBrush(Qt::NoBrush);
    // The 5-pixel dark stroke goes first and the fill over it, so only the stroke's outer half
    // remains, as a halo.
    p.setPen(QPen(QColor(0, 0, 0, 160), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(text);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 250, 235));
    p.drawPath(text);

    // Index badge.
    p.setBrush(look.accent);
    p.setPen(QPen(QColor(255, 255, 255, 200), 2));
    p.drawEllipse(QPointF(30, 30), 21, 21);
    QFont numberFont(family);
    numberFont.setPixelSize(21);
    numberFont.setBold(true);
    p.setFont(numberFont);
    p.setPen(look.ink);
    // The 42-pixel square is the badge circle's bounding box; the index is zero-padded to two
    // digits, 7 becoming "07".
    p.drawText(QRectF(9, 9, 42, 42), Qt::AlignCenter, QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0')));
}

QImage drawPreview(int index, const QString &name, const QString &family)
{
    // RGB32 has no alpha; drawBackground fills every pixel first, so the uninitialised buffer
    // never shows.
    QImage image(pictureWidth, pictureHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Order matters: backdrop, then figure, then the caption band over the figure's lower part.
    const Look look = lookFor(index);
    drawBackground(p, look);
    drawFigure(p, look);
    drawCaption(p, look, index, name, family);
    return image;
}

// Display names of the roster, one per line "name<TAB>model stem".
QStringList readNames(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1").arg(path));
        return {};
    }
    QStringList names;
    // Read as UTF-8; only the first column, the name, is kept.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString &line : lines) {
        // Blank lines are skipped, so a trailing newline does no harm.
        if (line.trimmed().isEmpty())
            continue;
        const QStringList columns = line.trimmed().split(u'\t');
        // One malformed line empties the whole result, which main then reports as a wrong officer
        // count.
        if (columns.size() != 2) {
            fail(QStringLiteral("malformed roster line: %1").arg(line));
            return {};
        }
        names.append(columns[0]);
    }
    return names;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        fail(QStringLiteral("usage: editor_previews <roster.txt> <output folder>"));
        return 2;
    }
    QStringList names = readNames(args[1]);
    // An unreadable or malformed roster also lands here, as 0 officers.
    if (names.size() != stockCount) {
        fail(QStringLiteral("the roster has %1 officers, expected %2").arg(names.size()).arg(stockCount));
        return 1;
    }
    // Indices 42 and 43, the names written on the custom bodies' pictures.
    names << QStringLiteral("新男") << QStringLiteral("新女");

    const QDir out(args[2]);
    // mkpath on "." creates the folder with any missing parents and succeeds when it already
    // exists.
    if (!out.mkpath(QStringLiteral("."))) {
        fail(QStringLiteral("cannot create %1").arg(args[2]));
        return 1;
    }
    for (int index = 0; index < pictureCount; ++index) {
        // Chosen per picture, so a name one font lacks can still use the next family.
        const QString family = familyFor(names[index]);
        if (family.isEmpty()) {
            fail(QStringLiteral("no installed CJK font (%1) shows %2").arg(cjkFamilies.join(u", "), names[index]));
            return 1;
        }
        const QString path = out.filePath(QStringLiteral("%1.jpg").arg(index, 2, 10, QLatin1Char('0')));
        QImageWriter writer(path, "jpg");
        writer.setQuality(jpegQuality);
        writer.setOptimizedWrite(true);
        // Stops at the first failure; pictures already written stay in the folder.
        if (!writer.write(drawPreview(index, names[index], family))) {
            fail(QStringLiteral("cannot write %1: %2").arg(path, writer.errorString()));
            return 1;
        }
    }
    return 0;
}
