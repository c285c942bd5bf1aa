// Draws every image the program and the widget library load, at the sizes the
// widgets rely on, and writes them as PNG (and one BMP) files:
//
//   QT_QPA_PLATFORM=offscreen build/tools/draw_images <repository top>
//
// writes <top>/OWidgets/images/ and <top>/Brevint/images/. The drawing is
// deterministic (fixed seeds), so running it again changes nothing unless the
// drawing code or the installed fonts changed.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace
{
using Draw = std::function<void(QPainter&, const QRectF&)>;

// One output image: the folder under the repository top it goes to, the file name (whose extension
// also picks the file format in WriteImage), the pixel size, and the callback that paints it. The
// callback gets a painter on a fresh image of exactly width by height and the rect (0, 0, width,
// height).
struct ImageSpec
{
    QString folder; // "OWidgets" or "Brevint"
    QString name;
    int width;
    int height;
    Draw draw;
};

// Every piece of text in every image uses this family, so the output depends on which installed
// font the system matches to it.
const QString kSans = QStringLiteral("Liberation Sans");

// The pixel size is rounded to the nearest whole pixel; for example, DrawTitleText asks for half
// of a 54 px height and gets 27 px. Hinting is turned off so glyph outlines don't move to fit the
// pixel grid at these small sizes.
QFont SansFont(double pixelSize, int weight = QFont::Bold)
{
    QFont font(kSans);
    font.setPixelSize(int(std::lround(pixelSize)));
    font.setWeight(QFont::Weight(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Interpolates each channel, alpha included, in floating point: t = 0 gives a and t = 1 gives b. t
// is not clamped. For example, the unlit meter uses t = 0.78, which takes a green of 60 most of
// the way to the background's 12.
QColor Mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// ---------------------------------------------------------------- textures

// Brushed metal that tiles in both directions: horizontal streaks come from
// noise blurred along each row with wrap-around, and rows are independent.
QImage BrushedMetal(int width, int height, const QColor& base, unsigned seed, double streakStrength)
{
    // The fixed seed makes the whole noise sequence repeat on every run. Each row takes its values
    // in a fixed order: width values for the streak row, then one row shade, then width values of
    // grain. Changing that order changes every later pixel.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    QImage image(width, height, QImage::Format_RGB32);
    // row holds one row of raw noise, and blurred holds the same row after the box blur. Both are
    // reused for every row.
    std::vector<double> row(static_cast<std::size_t>(width));
    std::vector<double> blurred(static_cast<std::size_t>(width));
    // With this radius the box blur averages 49 samples, so streaks run about that many pixels
    // wide before the noise decorrelates.
    const int radius = 24;
    for (int y = 0; y < height; ++y) {
        for (double& v : row)
            v = noise(random);
        // This seeds the running sum with the window around x = 0, using indices -24 to 24. The
        // negative ones wrap to the right end of the row.
        double sum = 0;
        for (int k = -radius; k <= radius; ++k)
            sum += row[std::size_t((k + width) % width)];
        // A sliding window: after storing the average for x, the sum gains the sample entering at
        // x + radius + 1 and loses the one leaving at x - radius, both taken modulo width. The
        // last columns therefore average samples from the first ones, which makes the texture tile
        // horizontally. For example, with width 50, at x = 49 the sum gains row[24] and loses
        // row[25].
        for (int x = 0; x < width; ++x) {
            blurred[std::size_t(x)] = sum / (2 * radius + 1);
            sum += row[std::size_t((x + radius + 1) % width)] - row[std::size_t((x - radius + width) % width)];
        }
        // A whole-row brightness offset. Rows are never blurred vertically, so each row stands
        // alone, and the top and bottom rows join no worse than any two neighbouring rows.
        const double rowShade = noise(random) * 2.2;
        // Writing through scanLine as QRgb is valid because Format_RGB32 stores one 32-bit pixel
        // per column.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The offset is the row shade, plus the blurred streak scaled by streakStrength, plus
            // fine grain. Blue gets 5 % more of it for a slight cool cast, and each channel is
            // clamped to 0..255. For example, base red 190 with d = 10 gives red 200, while blue
            // 194 gives int(204.5) = 204.
            const double d = rowShade + blurred[std::size_t(x)] * streakStrength + noise(random) * 1.1;
            line[x] = qRgb(qBound(0, int(base.red() + d), 255), qBound(0, int(base.green() + d), 255),
                           qBound(0, int(base.blue() + d * 1.05), 255));
        }
    }
    return image;
}

void DrawStripTexture(QPainter& p, const QRectF& r)
{
    // Each texture has its own seed, so no two textures share streaks. The image is the full rect
    // size and drawn at the origin, so it covers the output completely.
    p.drawImage(0, 0, BrushedMetal(int(r.width()), int(r.height()), QColor(190, 194, 199), 1201, 22.0));
}

void DrawStripTextureRed(QPainter& p, const QRectF& r)
{
    p.drawImage(0, 0, BrushedMetal(int(r.width()), int(r.height()), QColor(150, 38, 36), 1202, 18.0));
}

void DrawWindowBottomTexture(QPainter& p, const QRectF& r)
{
    p.drawImage(0, 0, BrushedMetal(int(r.width()), int(r.height()), QColor(92, 96, 102), 1203, 10.0));
    // A light line along the top edge and a dark one along the bottom. The half-pixel offsets
    // centre the 1 px pen on a pixel row, so each line fills exactly one row.
    p.setPen(QColor(255, 255, 255, 70));
    p.drawLine(QPointF(0, 0.5), QPointF(r.width(), 0.5));
    p.setPen(QColor(0, 0, 0, 90));
    p.drawLine(QPointF(0, r.height() - 0.5), QPointF(r.width(), r.height() - 0.5));
}

// ---------------------------------------------------------------- small icons

void DrawFolder(QPainter& p, const QRectF& r, bool open)
{
    // The icon is laid out on a 16-unit grid and scaled by width / 16, so at 16 px the scale is 1.
    // The scale is left on the painter; DrawHistory wraps its own call in save/restore for that
    // reason.
    const double s = r.width() / 16.0;
    p.scale(s, s);
    const QColor edge(160, 112, 20);
    QLinearGradient back(0, 2, 0, 14);
    back.setColorAt(0, QColor(236, 190, 84));
    back.setColorAt(1, QColor(206, 150, 40));
    // The back panel: a tab rises at the upper left (x 1.5 to 6), slopes down to 7.5, then runs at
    // y 5 to the right edge.
    QPainterPath body;
    body.moveTo(1.5, 3.5);
    body.lineTo(6, 3.5);
    body.lineTo(7.5, 5);
    body.lineTo(14.5, 5);
    body.lineTo(14.5, 13.5);
    body.lineTo(1.5, 13.5);
    body.closeSubpath();
    p.setPen(QPen(edge, 1));
    p.setBrush(back);
    p.drawPath(body);
    QLinearGradient front(0, 6, 0, 14);
    front.setColorAt(0, QColor(255, 222, 128));
    front.setColorAt(1, QColor(236, 182, 62));
    QPainterPath flap;
    // Open, the front is a parallelogram whose top edge sits further right than its bottom edge,
    // so it looks tipped forward. Closed, it is a rectangle over the lower part of the back panel.
    if (open) {
        flap.moveTo(3.5, 7.5);
        flap.lineTo(15.5, 7.5);
        flap.lineTo(13.5, 13.5);
        flap.lineTo(1.5, 13.5);
    } else {
        flap.moveTo(1.5, 6.5);
        flap.lineTo(14.5, 6.5);
        flap.lineTo(14.5, 13.5);
        flap.lineTo(1.5, 13.5);
    }
    flap.closeSubpath();
    p.setBrush(front);
    p.drawPath(flap);
    // A pale highlight just inside the front's top edge; its endpoints follow the open or closed
    // outline.
    p.setPen(QColor(255, 246, 200, 200));
    if (open)
        p.drawLine(QPointF(4.2, 8.5), QPointF(14.2, 8.5));
    else
        p.drawLine(QPointF(2.5, 7.5), QPointF(13.5, 7.5));
}

void DrawHardDisk(QPainter& p, const QRectF& r)
{
    const double s = r.width() / 16.0;
    p.scale(s, s);
    QLinearGradient top(0, 4, 0, 9);
    top.setColorAt(0, QColor(232, 234, 238));
    top.setColorAt(1, QColor(176, 180, 188));
    // The drive is a rounded body with a darker band over its lower part. Below, the pen is turned
    // off so the green activity light has no outline.
    p.setPen(QPen(QColor(80, 84, 92), 1));
    p.setBrush(top);
    p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1.5, 1.5);
    p.setBrush(QColor(120, 124, 132));
    p.drawRect(QRectF(1.5, 9.5, 13, 2));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 220, 80));
    p.drawRect(QRectF(11.5, 10, 2, 1));
}

// Expects the painter to be already in 16-unit space. It draws a page with its top-right corner
// folded (x 10 to 13.5), the fold filled grey, and three text lines at y 7.5, 9.5 and 11.5.
void DrawPage(QPainter& p, const QColor& paper, const QColor& lines)
{
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(10, 1.5);
    page.lineTo(13.5, 5);
    page.lineTo(13.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    QLinearGradient fill(3, 1, 13, 15);
    fill.setColorAt(0, paper.lighter(108));
    fill.setColorAt(1, paper.darker(106));
    p.setPen(QPen(QColor(96, 100, 110), 1));
    p.setBrush(fill);
    p.drawPath(page);
    p.setBrush(QColor(214, 218, 224));
    QPainterPath fold;
    fold.moveTo(10, 1.5);
    fold.lineTo(10, 5);
    fold.lineTo(13.5, 5);
    fold.closeSubpath();
    p.drawPath(fold);
    p.setPen(QPen(lines, 1));
    for (double y : {7.5, 9.5, 11.5})
        p.drawLine(QPointF(5, y), QPointF(12, y));
}

// Drawn in 16-unit space at the lower right. The shackle arc comes first so the body covers its
// ends. Qt arc angles are in sixteenths of a degree, so 180 * 16 is a half circle from three
// o'clock over the top.
void DrawLock(QPainter& p)
{
    p.setPen(QPen(QColor(90, 70, 20), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(9.2, 7.2, 4.6, 5.4), 0, 180 * 16);
    p.setPen(QPen(QColor(110, 80, 10), 1));
    QLinearGradient gold(0, 10, 0, 15);
    gold.setColorAt(0, QColor(255, 220, 90));
    gold.setColorAt(1, QColor(210, 150, 20));
    p.setBrush(gold);
    p.drawRoundedRect(QRectF(8.5, 10, 6, 5), 1, 1);
}

// A green dot at the upper left; the gradient centre sits up and left of the dot's centre to give
// a highlight.
void DrawCurrentMark(QPainter& p)
{
    QRadialGradient green(QPointF(3.6, 3.6), 3.5);
    green.setColorAt(0, QColor(180, 255, 170));
    green.setColorAt(1, QColor(20, 160, 40));
    p.setPen(QPen(QColor(10, 90, 20), 0.8));
    p.setBrush(green);
    p.drawEllipse(QPointF(4, 4), 3.2, 3.2);
}

// Layering is page, then the current mark, then the lock, so when both marks are present the lock
// lies on top.
void DrawFile(QPainter& p, const QRectF& r, bool current, bool locked)
{
    const double s = r.width() / 16.0;
    p.scale(s, s);
    DrawPage(p, QColor(250, 250, 252), QColor(170, 176, 190));
    if (current)
        DrawCurrentMark(p);
    if (locked)
        DrawLock(p);
}

// A project: a dark card with a waveform across it.
void DrawProject(QPainter& p, const QRectF& r, bool current, bool locked)
{
    // A blue rounded card on the 16-unit grid, with a light waveform line drawn over it.
    const double s = r.width() / 16.0;
    p.scale(s, s);
    QLinearGradient fill(0, 2, 0, 14);
    fill.setColorAt(0, QColor(92, 140, 210));
    fill.setColorAt(1, QColor(36, 78, 150));
    p.setPen(QPen(QColor(20, 44, 90), 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
    QPainterPath wave;
    // 23 points from x 3 to 14 in steps of 0.5. Every third point swings with amplitude 3.2 and
    // the others with 1.6, which makes the line spiky. For example, i = 3 gives x = 4.5 and y = 8
    // + sin(2.7) * 3.2 ≈ 9.37.
    for (int i = 0; i <= 22; ++i) {
        const double x = 3 + i * 0.5;
        const double y = 8 + std::sin(i * 0.9) * (i % 3 == 0 ? 3.2 : 1.6);
        if (i == 0)
            wave.moveTo(x, y);
        else
            wave.lineTo(x, y);
    }
    p.setPen(QPen(QColor(220, 240, 255), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    if (current)
        DrawCurrentMark(p);
    if (locked)
        DrawLock(p);
}

// The glyph is centred in the same 14-unit box as the ball, at an 11 px font in the scaled space,
// so a 16 px badge shows an 11 px glyph.
void DrawRoundBadge(QPainter& p, const QRectF& r, const QColor& light, const QColor& dark, const QString& glyph)
{
    const double s = r.width() / 16.0;
    p.scale(s, s);
    QRadialGradient ball(QPointF(6, 5), 9);
    ball.setColorAt(0, light);
    ball.setColorAt(1, dark);
    p.setPen(QPen(dark.darker(140), 1));
    p.setBrush(ball);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(Qt::white);
    p.setFont(SansFont(11));
    p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, glyph);
}

// Uses the rect as it is, with no scaling. Open, it points down: the base lies at a quarter of the
// height and the tip at 85 %. Closed, it points right. For example, a 9 x 9 closed triangle has
// corners (2.25, 0.5), (7.65, 4.5) and (2.25, 8.5).
void DrawTriangle(QPainter& p, const QRectF& r, bool open, const QColor& colour)
{
    QPainterPath path;
    const double w = r.width();
    const double h = r.height();
    if (open) {
        path.moveTo(0.5, h * 0.25);
        path.lineTo(w - 0.5, h * 0.25);
        path.lineTo(w / 2, h * 0.85);
    } else {
        path.moveTo(w * 0.25, 0.5);
        path.lineTo(w * 0.85, h / 2);
        path.lineTo(w * 0.25, h - 0.5);
    }
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
}

// ---------------------------------------------------------------- large icons

// An arrow pointing right, in a unit box of 48, centred vertically.
QPainterPath ArrowRight(double shaftHalf, double headHalf, double headStart, double left, double right)
{
    // The shaft runs from left to headStart with half-height shaftHalf. The head then widens to
    // half-height headHalf and meets at the tip at right, all centred on y = 24. For example, the
    // navigation button's arrow has its shaft from 12 to 26 and its tip at 37.
    QPainterPath arrow;
    arrow.moveTo(left, 24 - shaftHalf);
    arrow.lineTo(headStart, 24 - shaftHalf);
    arrow.lineTo(headStart, 24 - headHalf);
    arrow.lineTo(right, 24);
    arrow.lineTo(headStart, 24 + headHalf);
    arrow.lineTo(headStart, 24 + shaftHalf);
    arrow.lineTo(left, 24 + shaftHalf);
    arrow.closeSubpath();
    return arrow;
}

// Round glossy navigation button with a white arrow; angle 0 points right.
void DrawNavButton(QPainter& p, const QRectF& r, double angle, bool enabled)
{
    // Laid out on a 48-unit grid. The disabled colours are greys, so the disabled buttons keep the
    // same shape without the blue.
    const double s = r.width() / 48.0;
    p.scale(s, s);
    const QColor light = enabled ? QColor(120, 186, 255) : QColor(214, 216, 220);
    const QColor dark = enabled ? QColor(22, 82, 170) : QColor(150, 154, 160);
    QRadialGradient ball(QPointF(19, 15), 34);
    ball.setColorAt(0, light);
    ball.setColorAt(1, dark);
    p.setPen(QPen(dark.darker(150), 1.5));
    p.setBrush(ball);
    p.drawEllipse(QRectF(3, 3, 42, 42));
    // A white-to-clear gloss ellipse over the upper half of the ball. With the pen off, it adds
    // light without an edge.
    QLinearGradient gloss(0, 4, 0, 24);
    gloss.setColorAt(0, QColor(255, 255, 255, 150));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(QRectF(9, 5, 30, 18));
    // Rotates about the centre (24, 24). Because y grows downwards, a positive angle turns
    // clockwise: 180 points the arrow left and -90 points it up.
    p.translate(24, 24);
    p.rotate(angle);
    p.translate(-24, -24);
    // A disabled arrow is slightly grey and its outline half as dark.
    p.setBrush(enabled ? QColor(255, 255, 255) : QColor(246, 246, 248));
    p.setPen(QPen(QColor(0, 0, 0, enabled ? 60 : 30), 1));
    p.drawPath(ArrowRight(4.5, 11, 26, 12, 37));
}

void DrawGreenArrow(QPainter& p, const QRectF& r, bool right)
{
    const double s = r.width() / 48.0;
    p.scale(s, s);
    // Translating by 48 and then mirroring x flips the drawing inside the 48-unit box, so the one
    // right-pointing path also gives the left arrow.
    if (!right) {
        p.translate(48, 0);
        p.scale(-1, 1);
    }
    const QPainterPath arrow = ArrowRight(8, 17, 26, 4, 45);
    QLinearGradient fill(0, 7, 0, 41);
    fill.setColorAt(0, QColor(150, 236, 120));
    fill.setColorAt(0.5, QColor(52, 176, 52));
    fill.setColorAt(1, QColor(22, 118, 30));
    p.setPen(QPen(QColor(14, 80, 20), 1.5));
    p.setBrush(fill);
    p.drawPath(arrow);
    p.setPen(Qt::NoPen);
    // A translucent white bar across the shaft's upper part as a highlight.
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawRect(QRectF(6, 17, 20, 3));
}

// A memory card with a green arrow leaving it: back up every project.
void DrawBackupAll(QPainter& p, const QRectF& r)
{
    const double s = r.width() / 48.0;
    p.scale(s, s);
    // Three cards drawn back to front. i = 2 goes first, shifted 7 units up and right and
    // lightened to 124 %; i = 0 goes last, unshifted, in front.
    for (int i = 2; i >= 0; --i) {
        const double o = i * 3.5;
        QPainterPath card;
        card.moveTo(6 + o, 8 - o);
        card.lineTo(24 + o, 8 - o);
        card.lineTo(30 + o, 14 - o);
        card.lineTo(30 + o, 40 - o);
        card.lineTo(6 + o, 40 - o);
        card.closeSubpath();
        QLinearGradient fill(0, 8 - o, 0, 40 - o);
        fill.setColorAt(0, QColor(96, 102, 114).lighter(100 + i * 12));
        fill.setColorAt(1, QColor(44, 48, 58).lighter(100 + i * 12));
        p.setPen(QPen(QColor(20, 22, 28), 1.2));
        p.setBrush(fill);
        p.drawPath(card);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 196, 72));
    // Four gold contacts along the front card's top, then a pale label area below them.
    for (int k = 0; k < 4; ++k)
        p.drawRect(QRectF(10 + k * 4.5, 9, 2.5, 5));
    p.setBrush(QColor(230, 232, 236));
    p.drawRect(QRectF(10, 22, 16, 12));
    // The arrow is moved to (18, 10) and drawn at 0.62 scale. Its x range of 4 to 45 becomes about
    // 20.5 to 45.9, and its centre line y = 24 becomes about 24.9, so it leaves the card to the
    // right.
    p.translate(18, 10);
    p.scale(0.62, 0.62);
    QLinearGradient fill(0, 7, 0, 41);
    fill.setColorAt(0, QColor(150, 236, 120));
    fill.setColorAt(1, QColor(22, 118, 30));
    p.setPen(QPen(QColor(14, 80, 20), 2));
    p.setBrush(fill);
    p.drawPath(ArrowRight(7, 16, 26, 4, 45));
}

void DrawHistory(QPainter& p, const QRectF& r)
{
    const double s = r.width() / 48.0;
    p.scale(s, s);
    // The save/restore keeps the folder's ×3 scale (16 units to 48) and its own scale from
    // reaching the clock that follows.
    p.save();
    p.scale(3, 3);
    DrawFolder(p, QRectF(0, 0, 16, 16), false);
    p.restore();
    QRadialGradient face(QPointF(30, 28), 16);
    face.setColorAt(0, QColor(255, 255, 255));
    face.setColorAt(1, QColor(206, 214, 226));
    p.setPen(QPen(QColor(40, 64, 110), 2));
    p.setBrush(face);
    // The clock face is centred at (32, 31) with radius 13, over the folder's lower right. It has
    // a long hand straight up, a short hand toward (38, 34) and a red centre cap.
    p.drawEllipse(QPointF(32, 31), 13, 13);
    p.setPen(QPen(QColor(30, 40, 60), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(32, 31), QPointF(32, 22));
    p.drawLine(QPointF(32, 31), QPointF(38, 34));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 40, 40));
    p.drawEllipse(QPointF(32, 31), 1.6, 1.6);
}

// ---------------------------------------------------------------- brand art

void DrawWordmark(QPainter& p, const QRectF& r, const QString& text, const QColor& colour, double spacing)
{
    // The font is 92 % of the rect's height. The letter spacing is added in absolute pixels, so it
    // doesn't grow with the font.
    QFont font = SansFont(r.height() * 0.92, QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

// bar is 16 % of the height. The text box reaches 1 px above the rect and stops at the bar. The
// bar spans the width less 4 px each side and ends at r.bottom(); for a 100 x 15 rect it runs from
// y 12.6 to 15.
void DrawOrvantLogo(QPainter& p, const QRectF& r)
{
    QRectF box = r;
    const double bar = r.height() * 0.16;
    DrawWordmark(p, box.adjusted(0, -1, 0, -bar), QStringLiteral("ORVANT"), QColor(34, 38, 46), 3.0);
    p.fillRect(QRectF(r.left() + 4, r.bottom() - bar, r.width() - 8, bar), QColor(214, 64, 40));
}

// Three faders on a dark panel, the application's own icon.
void DrawAppIcon(QPainter& p, const QRectF& r, const QColor& accent)
{
    // Laid out on a 128-unit grid. Three faders stand at x 30, 56 and 82, with caps at different
    // heights (72, 44 and 60). Each fader has nine ticks every 9.5 units from y 26. The accent
    // colour marks each cap's centre line and the lamp at the upper right.
    const double s = r.width() / 128.0;
    p.scale(s, s);
    QLinearGradient panel(0, 4, 0, 124);
    panel.setColorAt(0, QColor(74, 80, 92));
    panel.setColorAt(1, QColor(24, 27, 33));
    p.setPen(QPen(QColor(10, 12, 16), 2));
    p.setBrush(panel);
    p.drawRoundedRect(QRectF(6, 6, 116, 116), 22, 22);
    p.setPen(QPen(QColor(255, 255, 255, 40), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(9, 9, 110, 110), 19, 19);
    const double capY[3] = {72, 44, 60};
    for (int i = 0; i < 3; ++i) {
        const double x = 30 + i * 26;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(8, 9, 12));
        p.drawRoundedRect(QRectF(x - 3, 24, 6, 80), 3, 3);
        for (int t = 0; t <= 8; ++t) {
            p.setBrush(QColor(150, 156, 168));
            p.drawRect(QRectF(x + 7, 26 + t * 9.5, 5, 1.2));
        }
        // The same four-stop cap gradient as DrawFaderCap, but with a lighter lower middle stop
        // (120, 126, 136 against 110, 116, 126).
        QLinearGradient cap(0, capY[i] - 8, 0, capY[i] + 8);
        cap.setColorAt(0, QColor(250, 250, 252));
        cap.setColorAt(0.45, QColor(196, 200, 208));
        cap.setColorAt(0.55, QColor(120, 126, 136));
        cap.setColorAt(1, QColor(206, 210, 218));
        p.setPen(QPen(QColor(20, 22, 28), 1.2));
        p.setBrush(cap);
        p.drawRoundedRect(QRectF(x - 11, capY[i] - 8, 22, 16), 3, 3);
        p.setPen(QPen(accent, 2));
        p.drawLine(QPointF(x - 9, capY[i]), QPointF(x + 9, capY[i]));
    }
    // The lamp's gradient runs from a lighter version of the accent at the centre to the plain
    // accent at the edge, so the two icon variants differ only in this colour and the cap lines.
    QRadialGradient led(QPointF(101, 18), 5);
    led.setColorAt(0, accent.lighter(170));
    led.setColorAt(1, accent);
    p.setPen(Qt::NoPen);
    p.setBrush(led);
    p.drawEllipse(QPointF(101, 18), 4, 4);
}

// All coordinates are fixed pixels that suit the 348 x 169 size in the table. A 6 px brushed strip
// sits along the bottom edge, and the icon is drawn at 0.95 scale and 90 % opacity at the right.
void DrawSplash(QPainter& p, const QRectF& r)
{
    QLinearGradient back(0, 0, 0, r.height());
    back.setColorAt(0, QColor(58, 64, 76));
    back.setColorAt(1, QColor(18, 20, 26));
    p.fillRect(r, back);
    QImage metal = BrushedMetal(int(r.width()), 6, QColor(150, 154, 160), 77, 18);
    p.drawImage(0, int(r.height()) - 6, metal);
    // save/restore keeps the icon's translation, scale and opacity off the text that follows.
    p.save();
    p.translate(228, 14);
    p.scale(0.95, 0.95);
    p.setOpacity(0.9);
    DrawAppIcon(p, QRectF(0, 0, 128, 128), QColor(70, 200, 90));
    p.restore();
    p.setPen(QColor(226, 230, 236));
    // Brand text, then a short red rule under it, the large title, a subtitle and a small status
    // line, all left-aligned from x 20 to 22.
    QFont brand = SansFont(13, QFont::Black);
    brand.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(brand);
    p.drawText(QRectF(22, 30, 200, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ORVANT"));
    p.fillRect(QRectF(23, 49, 64, 2), QColor(214, 64, 40));
    p.setPen(Qt::white);
    p.setFont(SansFont(36, QFont::Bold));
    p.drawText(QRectF(20, 54, 220, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Deskhand"));
    p.setPen(QColor(176, 184, 196));
    p.setFont(SansFont(11, QFont::Normal));
    p.drawText(QRectF(22, 100, 220, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Companion for VR-2200 / VR-4400"));
    p.setPen(QColor(120, 128, 140));
    p.setFont(SansFont(9, QFont::Normal));
    p.drawText(QRectF(22, 136, 220, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Starting up..."));
}

void DrawInstallerTitle(QPainter& p, const QRectF& r)
{
    // A horizontal gradient, dark at the left where the icon sits. The half-size icon at (8, 3)
    // covers 64 px and ends at y 67, inside the 70 px height; the title text starts at x 84, to
    // its right.
    QLinearGradient back(0, 0, r.width(), 0);
    back.setColorAt(0, QColor(34, 38, 46));
    back.setColorAt(1, QColor(92, 100, 114));
    p.fillRect(r, back);
    p.save();
    p.translate(8, 3);
    p.scale(0.5, 0.5);
    DrawAppIcon(p, QRectF(0, 0, 128, 128), QColor(70, 200, 90));
    p.restore();
    p.setPen(Qt::white);
    p.setFont(SansFont(26, QFont::Bold));
    p.drawText(QRectF(84, 8, 400, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ORVANT Deskhand"));
    p.setPen(QColor(190, 196, 206));
    p.setFont(SansFont(12, QFont::Normal));
    p.drawText(QRectF(86, 42, 400, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Setup"));
}

void DrawAnniversary(QPainter& p, const QRectF& r)
{
    // The rosette has 48 vertices, alternating between radius 61 and 55, at steps of π / 24
    // (7.5°), which gives 24 points around the centre of the rect.
    const QPointF c(r.width() / 2, r.height() / 2);
    QPainterPath rosette;
    const int points = 24;
    for (int i = 0; i < 2 * points; ++i) {
        const double a = M_PI * i / points;
        const double rad = (i % 2 == 0) ? 61 : 55;
        const QPointF q(c.x() + rad * std::cos(a), c.y() + rad * std::sin(a));
        if (i == 0)
            rosette.moveTo(q);
        else
            rosette.lineTo(q);
    }
    rosette.closeSubpath();
    // The gold gradient's centre is moved up and left of the rosette's centre, so the light seems
    // to come from the upper left.
    QRadialGradient gold(c - QPointF(14, 16), 80);
    gold.setColorAt(0, QColor(255, 236, 150));
    gold.setColorAt(1, QColor(180, 120, 20));
    p.setPen(QPen(QColor(120, 80, 10), 1.5));
    p.setBrush(gold);
    p.drawPath(rosette);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(130, 90, 10), 2));
    // A ring of radius 46 inside the points, then the large number and a smaller line of text
    // centred under it.
    p.drawEllipse(c, 46, 46);
    p.setPen(QColor(110, 70, 0));
    p.setFont(SansFont(44, QFont::Black));
    p.drawText(QRectF(c.x() - 50, c.y() - 36, 100, 50), Qt::AlignCenter, QStringLiteral("50"));
    p.setFont(SansFont(13, QFont::Bold));
    p.drawText(QRectF(c.x() - 50, c.y() + 12, 100, 18), Qt::AlignCenter, QStringLiteral("YEARS"));
}

// screen includes the bezel. The glass is inset 5 units on three sides and 9 at the bottom, which
// leaves a chin. The neck runs from the screen's bottom to 3 units above standBottom, where a
// 4-unit-high foot is drawn.
void DrawMonitor(QPainter& p, const QRectF& screen, double standBottom)
{
    p.setPen(QPen(QColor(40, 44, 52), 1.5));
    QLinearGradient bezel(0, screen.top(), 0, screen.bottom());
    bezel.setColorAt(0, QColor(236, 238, 242));
    bezel.setColorAt(1, QColor(178, 182, 190));
    p.setBrush(bezel);
    p.drawRoundedRect(screen, 4, 4);
    QLinearGradient glass(0, screen.top(), 0, screen.bottom());
    glass.setColorAt(0, QColor(90, 150, 220));
    glass.setColorAt(1, QColor(24, 60, 120));
    p.setBrush(glass);
    p.drawRect(screen.adjusted(5, 5, -5, -9));
    const double cx = screen.center().x();
    p.setBrush(QColor(170, 174, 182));
    p.drawRect(QRectF(cx - 5, screen.bottom(), 10, standBottom - screen.bottom() - 3));
    p.drawRoundedRect(QRectF(cx - 18, standBottom - 4, 36, 4), 2, 2);
}

void DrawMac(QPainter& p, const QRectF& r)
{
    // For the 92 x 66 image, the screen spans x 14 to 78 and the foot ends at y 64.
    DrawMonitor(p, QRectF(14, 3, 64, 48), r.height() - 2);
}

void DrawPc(QPainter& p, const QRectF& r)
{
    // A smaller screen at the left, with the tower to its right at x 50 to 64. The tower gets a
    // green power light and two drive slots.
    DrawMonitor(p, QRectF(2, 8, 46, 38), r.height() - 6);
    QLinearGradient tower(48, 0, 64, 0);
    tower.setColorAt(0, QColor(210, 214, 220));
    tower.setColorAt(1, QColor(150, 154, 162));
    p.setPen(QPen(QColor(40, 44, 52), 1.5));
    p.setBrush(tower);
    p.drawRoundedRect(QRectF(50, 14, 14, 48), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 210, 80));
    p.drawEllipse(QPointF(57, 54), 1.5, 1.5);
    p.setBrush(QColor(90, 94, 102));
    p.drawRect(QRectF(53, 20, 8, 2));
    p.drawRect(QRectF(53, 25, 8, 2));
}

// A small desktop interface box with knobs and a display.
void DrawDevice(QPainter& p, const QRectF& r)
{
    // The box is inset 10 px at the sides, starts 40 px down and ends 20 px above the bottom. For
    // 300 x 159 it spans x 10 to 290 and y 40 to 139.
    const QRectF box(10, 40, r.width() - 20, r.height() - 60);
    QLinearGradient top(0, box.top(), 0, box.bottom());
    top.setColorAt(0, QColor(96, 102, 112));
    top.setColorAt(1, QColor(40, 44, 52));
    p.setPen(QPen(QColor(14, 16, 20), 2));
    p.setBrush(top);
    p.drawRoundedRect(box, 8, 8);
    p.setBrush(QColor(20, 60, 40));
    p.drawRect(QRectF(box.left() + 16, box.top() + 14, 80, 30));
    p.setPen(QColor(120, 240, 160));
    p.setFont(SansFont(12, QFont::Bold));
    p.drawText(QRectF(box.left() + 16, box.top() + 14, 80, 30), Qt::AlignCenter, QStringLiteral("XQ-ZB7"));
    // Four knobs 36 px apart, starting 130 px into the box. The pointers sit at -2, -1, 0 and 1
    // radians, so each knob turns one radian further than the one before.
    for (int i = 0; i < 4; ++i) {
        const QPointF c(box.left() + 130 + i * 36, box.top() + 30);
        QRadialGradient knob(c - QPointF(4, 4), 14);
        knob.setColorAt(0, QColor(220, 224, 230));
        knob.setColorAt(1, QColor(70, 74, 82));
        p.setPen(QPen(QColor(10, 10, 12), 1.2));
        p.setBrush(knob);
        p.drawEllipse(c, 12, 12);
        p.setPen(QPen(QColor(240, 90, 40), 2));
        p.drawLine(c, c + QPointF(7 * std::cos(-2.0 + i), 7 * std::sin(-2.0 + i)));
    }
    // A row of eight small lights under the display: five green, then three amber.
    for (int i = 0; i < 8; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(i < 5 ? QColor(60, 220, 80) : QColor(240, 180, 40));
        p.drawRect(QRectF(box.left() + 16 + i * 10, box.top() + 56, 6, 4));
    }
}

// ---------------------------------------------------------------- widget set

// LED segments, bottom to top; the colour follows the dB scale of the meter:
// green, yellow from -8 dB (60 % of the height), red for the top segments.
void DrawMeterColumn(QPainter& p, const QRectF& r, bool lit)
{
    // Each segment is 2 px tall, and the gap above it keeps the background. The loop runs from the
    // bottom segment upwards, and fraction measures height from the bottom. For h = 81 there are
    // 27 segments (tops 78 down to 0): tops 0, 3 and 6 are red (fraction above 0.9), tops 9 to 30
    // are yellow (above 0.6), and the other 16 are green.
    p.fillRect(r, QColor(12, 13, 15));
    const int h = int(r.height());
    const int pitch = 3;
    for (int top = h - pitch; top >= 0; top -= pitch) {
        const double fraction = 1.0 - double(top) / h;
        QColor colour = fraction > 0.9 ? QColor(255, 50, 36) : fraction > 0.6 ? QColor(255, 206, 40) : QColor(60, 230, 70);
        // An unlit segment keeps its colour but is mixed 78 % toward the background, so it reads
        // as a dark lamp of the same colour.
        if (!lit)
            colour = Mix(colour, QColor(12, 13, 15), 0.78);
        // A gradient across each segment gives it a rounded look. A lit segment brightens towards
        // the left third; an unlit one only darkens gently at the edges.
        QLinearGradient shade(1, 0, r.width() - 1, 0);
        shade.setColorAt(0, colour.darker(lit ? 118 : 105));
        shade.setColorAt(0.4, lit ? colour.lighter(118) : colour);
        shade.setColorAt(1, colour.darker(lit ? 130 : 110));
        p.fillRect(QRectF(1, top + 1, r.width() - 2, pitch - 1), shade);
    }
}

void DrawMeterRuler(QPainter& p, const QRectF& r)
{
    // Major ticks, 5 px long, at the listed fractions of the height measured from the bottom;
    // minor ticks, 2 px, fall every 10 %. h is height - 1, and each y is rounded and offset by 0.5
    // to land on a pixel centre, so fraction 1 falls at y 0.5 and fraction 0 at y 80.5 for 81 px.
    p.fillRect(r, QColor(12, 13, 15));
    const double fractions[] = {0.0, 0.05, 0.2, 0.3, 0.6, 1.0};
    const double h = r.height() - 1;
    p.setPen(QColor(190, 194, 200));
    for (double f : fractions) {
        const double y = std::round(h - f * h) + 0.5;
        p.drawLine(QPointF(r.width() - 6, y), QPointF(r.width() - 1, y));
    }
    p.setPen(QColor(110, 114, 120));
    for (int i = 1; i < 10; ++i) {
        const double y = std::round(h - 0.1 * i * h) + 0.5;
        p.drawLine(QPointF(r.width() - 3, y), QPointF(r.width() - 1, y));
    }
    p.setPen(QColor(200, 204, 210));
    QFont font = SansFont(6, QFont::Normal);
    p.setFont(font);
    // The "0" label is right-aligned against the ticks at the top, beside the full-scale mark.
    p.drawText(QRectF(0, 1, r.width() - 5, 8), Qt::AlignRight | Qt::AlignTop, QStringLiteral("0"));
}

void DrawTimecodePanel(QPainter& p, const QRectF& r)
{
    // An outer bezel shading from dark at the top to light at the bottom. Inside it, the glass is
    // inset 3 px (180 x 30 for the 186 x 36 image). Last, a faint shine is laid over the glass's
    // upper half.
    QLinearGradient bezel(0, 0, 0, r.height());
    bezel.setColorAt(0, QColor(40, 42, 48));
    bezel.setColorAt(1, QColor(110, 114, 122));
    p.setPen(Qt::NoPen);
    p.setBrush(bezel);
    p.drawRoundedRect(r, 5, 5);
    const QRectF glass = r.adjusted(3, 3, -3, -3);
    QLinearGradient lcd(0, glass.top(), 0, glass.bottom());
    lcd.setColorAt(0, QColor(24, 30, 28));
    lcd.setColorAt(1, QColor(6, 10, 9));
    p.setBrush(lcd);
    p.drawRoundedRect(glass, 3, 3);
    QLinearGradient shine(0, glass.top(), 0, glass.center().y());
    shine.setColorAt(0, QColor(255, 255, 255, 34));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(shine);
    p.drawRoundedRect(QRectF(glass.left() + 2, glass.top() + 1, glass.width() - 4, glass.height() / 2), 2, 2);
}

enum class ETransportSymbol { RTZ, Rewind, FF, Stop, Play, Record };

QPainterPath TransportSymbol(ETransportSymbol symbol, const QPointF& c)
{
    // The triangle lambda runs from a base at x0 to a tip at x1, so a tip left of the base points
    // left. RTZ is a bar followed by a left-pointing triangle. Rewind is two left-pointing
    // triangles meeting at the centre, and FF mirrors it. Every shape is 12 to 14 px tall, centred
    // on c.
    QPainterPath path;
    auto triangle = [&path](double x0, double x1, double cy, double half) {
        path.moveTo(x0, cy - half);
        path.lineTo(x1, cy);
        path.lineTo(x0, cy + half);
        path.closeSubpath();
    };
    switch (symbol) {
    case ETransportSymbol::RTZ:
        path.addRect(QRectF(c.x() - 9, c.y() - 6, 3, 12));
        triangle(c.x() + 7, c.x() - 5, c.y(), 6);
        break;
    case ETransportSymbol::Rewind:
        triangle(c.x(), c.x() - 10, c.y(), 6);
        triangle(c.x() + 10, c.x(), c.y(), 6);
        break;
    case ETransportSymbol::FF:
        triangle(c.x() - 10, c.x(), c.y(), 6);
        triangle(c.x(), c.x() + 10, c.y(), 6);
        break;
    case ETransportSymbol::Stop:
        path.addRect(QRectF(c.x() - 6, c.y() - 6, 12, 12));
        break;
    case ETransportSymbol::Play:
        triangle(c.x() - 5, c.x() + 8, c.y(), 7);
        break;
    case ETransportSymbol::Record:
        path.addEllipse(c, 6.5, 6.5);
        break;
    }
    return path;
}

QColor TransportLamp(ETransportSymbol symbol)
{
    // The lamp colour is green for Play, red for Record and amber for every other symbol.
    switch (symbol) {
    case ETransportSymbol::Play:
        return QColor(70, 240, 90);
    case ETransportSymbol::Record:
        return QColor(255, 56, 40);
    default:
        return QColor(255, 190, 50);
    }
}

void DrawTransportButton(QPainter& p, const QRectF& r, ETransportSymbol symbol, bool active)
{
    // The body is inset 1 px. The further 0.5 px inset centres the 1 px outline on pixel rows. The
    // inner highlight is dimmer and the face darker when active, which gives the pressed look.
    const QRectF body = r.adjusted(1, 1, -1, -1);
    QLinearGradient face(0, body.top(), 0, body.bottom());
    face.setColorAt(0, active ? QColor(70, 74, 82) : QColor(92, 96, 106));
    face.setColorAt(0.5, active ? QColor(40, 43, 50) : QColor(56, 60, 68));
    face.setColorAt(1, active ? QColor(30, 32, 38) : QColor(38, 41, 48));
    p.setPen(QPen(QColor(8, 9, 11), 1));
    p.setBrush(face);
    p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setPen(QPen(QColor(255, 255, 255, active ? 30 : 60), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body.adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
    const QPainterPath path = TransportSymbol(symbol, body.center());
    // Active: a radial glow in the lamp colour at alpha 90, fading to clear, and then the symbol
    // filled with the lamp colour under a lighter outline. Inactive: a light grey symbol with a
    // dark outline.
    if (active) {
        const QColor lamp = TransportLamp(symbol);
        QRadialGradient glow(body.center(), body.height() * 0.75);
        QColor halo = lamp;
        halo.setAlpha(90);
        glow.setColorAt(0, halo);
        glow.setColorAt(1, QColor(0, 0, 0, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawRoundedRect(body.adjusted(2, 2, -2, -2), 3, 3);
        p.setBrush(lamp);
        p.setPen(QPen(lamp.lighter(140), 0.8));
    } else {
        p.setBrush(QColor(196, 200, 206));
        p.setPen(QPen(QColor(20, 22, 26), 0.8));
    }
    p.drawPath(path);
}

// Pieces of a stretchable button: begin, middle and end, up or down.
void DrawButtonPiece(QPainter& p, const QRectF& r, const QColor& colour, bool down, char piece)
{
    // down reverses the gradient (dark at the top). Top and bottom edges are always drawn. Only
    // 'B' adds a left edge and only 'E' a right edge, so 'M' pieces can repeat side by side with
    // no seams.
    QLinearGradient face(0, 0, 0, r.height());
    face.setColorAt(0, down ? colour.darker(130) : colour.lighter(130));
    face.setColorAt(1, down ? colour.lighter(110) : colour.darker(125));
    p.fillRect(r, face);
    p.setPen(QColor(0, 0, 0, 150));
    p.drawLine(QPointF(0, 0.5), QPointF(r.width(), 0.5));
    p.drawLine(QPointF(0, r.height() - 0.5), QPointF(r.width(), r.height() - 0.5));
    if (piece == 'B')
        p.drawLine(QPointF(0.5, 0), QPointF(0.5, r.height()));
    if (piece == 'E')
        p.drawLine(QPointF(r.width() - 0.5, 0), QPointF(r.width() - 0.5, r.height()));
}

void DrawFaderTrack(QPainter& p, const QRectF& r, char piece)
{
    p.setPen(Qt::NoPen);
    const double cx = r.width() / 2;
    // The slot is 4 px wide and centred. 'B' starts 2 px down and 'E' stops 2 px short of the
    // bottom; both are rounded. 'M' is full height with square ends so it can repeat vertically.
    // It also gets small side ticks at mid-height.
    const QRectF slot(cx - 2, piece == 'B' ? 2 : 0, 4, r.height() - (piece == 'M' ? 0 : 2));
    p.setBrush(QColor(10, 11, 13));
    p.drawRoundedRect(slot, piece == 'M' ? 0 : 2, piece == 'M' ? 0 : 2);
    if (piece == 'M') {
        p.setBrush(QColor(150, 154, 162));
        p.drawRect(QRectF(0, r.height() / 2, 2, 1));
        p.drawRect(QRectF(r.width() - 2, r.height() / 2, 2, 1));
    }
}

void DrawFaderCap(QPainter& p, const QRectF& r)
{
    QLinearGradient cap(0, 0, 0, r.height());
    cap.setColorAt(0, QColor(250, 250, 252));
    cap.setColorAt(0.45, QColor(196, 200, 208));
    cap.setColorAt(0.55, QColor(110, 116, 126));
    cap.setColorAt(1, QColor(206, 210, 218));
    p.setPen(QPen(QColor(20, 22, 28), 1));
    p.setBrush(cap);
    // The outline is inset 0.5 px to keep the 1 px pen inside the image. The dark centre line
    // marks the cap's position.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    p.setPen(QColor(30, 30, 30));
    p.drawLine(QPointF(2, r.height() / 2), QPointF(r.width() - 2, r.height() / 2));
}

void DrawKnob(QPainter& p, const QRectF& r)
{
    // The centre uses the width for both coordinates: for the 37 x 39 image it is (18.5, 19.5),
    // which leaves room below for the shadow. The shadow sits 1.5 px down and is 0.5 px wider than
    // the 16 px body. The pointer runs from 5 to 13 px above the centre, straight up.
    const QPointF c(r.width() / 2, r.width() / 2 + 1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawEllipse(c + QPointF(0, 1.5), 16.5, 16.5);
    QRadialGradient body(c - QPointF(5, 6), 22);
    body.setColorAt(0, QColor(136, 142, 152));
    body.setColorAt(1, QColor(28, 30, 36));
    p.setPen(QPen(QColor(8, 8, 10), 1));
    p.setBrush(body);
    p.drawEllipse(c, 16, 16);
    p.setPen(QPen(QColor(255, 255, 255), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(0, -5), c + QPointF(0, -13));
}

void DrawTitleText(QPainter& p, const QRectF& r, const QString& text)
{
    QLinearGradient back(0, 0, 0, r.height());
    back.setColorAt(0, QColor(60, 64, 72));
    back.setColorAt(1, QColor(26, 28, 34));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(r, 6, 6);
    p.setPen(QColor(236, 238, 242));
    // The font is half the rect's height, e.g. 27 px for the 54 px title image.
    QFont font = SansFont(r.height() * 0.5, QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(font);
    p.drawText(r, Qt::AlignCenter, text);
}

// ---------------------------------------------------------------- the table

std::vector<ImageSpec> AllImages()
{
    const QString o = QStringLiteral("OWidgets");
    const QString b = QStringLiteral("Brevint");
    std::vector<ImageSpec> images;
    // Copies the ASCII name into a QString and moves the callback into the list. Images are
    // written in the order they are added here.
    auto add = [&images](const QString& folder, const char* name, int w, int h, Draw draw) {
        images.push_back({folder, QString::fromLatin1(name), w, h, std::move(draw)});
    };
    const QColor triangle(60, 64, 72);

    // The widget library's set.
    add(o, "expansion_triangle_closed.png", 9, 9, [=](QPainter& p, const QRectF& r) { DrawTriangle(p, r, false, triangle); });
    add(o, "expansion_triangle_open.png", 9, 9, [=](QPainter& p, const QRectF& r) { DrawTriangle(p, r, true, triangle); });
    add(o, "MBMeterOff.png", 12, 81, [](QPainter& p, const QRectF& r) { DrawMeterColumn(p, r, false); });
    add(o, "MBMeterOn.png", 12, 81, [](QPainter& p, const QRectF& r) { DrawMeterColumn(p, r, true); });
    add(o, "MBRuler.png", 15, 81, DrawMeterRuler);
    add(o, "MeterVMOff.png", 7, 140, [](QPainter& p, const QRectF& r) { DrawMeterColumn(p, r, false); });
    add(o, "MeterVMOn.png", 7, 140, [](QPainter& p, const QRectF& r) { DrawMeterColumn(p, r, true); });
    add(o, "timecode.png", 186, 36, DrawTimecodePanel);
    // RTZ and Record are 49 px wide, the others 43, all 31 px tall. Each symbol gives two files,
    // such as Play.png and PlayActive.png.
    const struct
    {
        const char* name;
        ETransportSymbol symbol;
        int width;
    } transport[] = {{"RTZ", ETransportSymbol::RTZ, 49},       {"Rewind", ETransportSymbol::Rewind, 43},
                     {"FF", ETransportSymbol::FF, 43},         {"Stop", ETransportSymbol::Stop, 43},
                     {"Play", ETransportSymbol::Play, 43},     {"Record", ETransportSymbol::Record, 49}};
    for (const auto& t : transport) {
        for (bool active : {false, true}) {
            const QString name = QString::fromLatin1(t.name) + (active ? QStringLiteral("Active") : QString()) + QStringLiteral(".png");
            // symbol and the loop's active are captured by value, so each callback keeps its own
            // pair after the loops end.
            const ETransportSymbol symbol = t.symbol;
            images.push_back({o, name, t.width, 31,
                              [=](QPainter& p, const QRectF& r) { DrawTransportButton(p, r, symbol, active); }});
        }
    }
    const QColor green(60, 176, 70);
    const QColor off(120, 124, 132);
    // In the names, D and U mean down and up, and B, E and M mean begin, end and middle. Begin and
    // end pieces are 3 px wide, middles 6 px.
    add(o, "ButtonMGreenDB.png", 3, 15, [=](QPainter& p, const QRectF& r) { DrawButtonPiece(p, r, green, true, 'B'); });
    add(o, "ButtonMGreenDE.png", 3, 15, [=](QPainter& p, const QRectF& r) { DrawButtonPiece(p, r, green, true, 'E'); });
    add(o, "ButtonMGreenDM.png", 6, 15, [=](QPainter& p, const QRectF& r) { DrawButtonPiece(p, r, green, true, 'M'); });
    add(o, "ButtonMGreenUB.png", 3, 15, [=](QPainter& p, const QRectF& r) { DrawButtonPiece(p, r, green, false, 'B'); });
    add(o, "ButtonMGreenUE.png", 3, 15, [=](QPainter& p, const QRectF& r) { DrawButtonPiece(p, r, green, false, 'E'); });
    add(o, "ButtonMGreenUM.png", 6, 15, [=](QPainter& p, const QRectF& r) { DrawButtonPiece(p, r, green, false, 'M'); });
    add(o, "ButtonMOffDB.png", 3, 15, [=](QPainter& p, const QRectF& r) { DrawButtonPiece(p, r, off, true, 'B'); });
    add(o, "ButtonMOffDE.png", 3, 15, [=](QPainter& p, const QRectF& r) { DrawButtonPiece(p, r, off, true, 'E'); });
    add(o, "ButtonMOffDM.png", 6, 15, [=](QPainter& p, const QRectF& r) { DrawButtonPiece(p, r, off, true, 'M'); });
    add(o, "faderVMB.png", 15, 8, [](QPainter& p, const QRectF& r) { DrawFaderTrack(p, r, 'B'); });
    add(o, "faderVMM.png", 15, 16, [](QPainter& p, const QRectF& r) { DrawFaderTrack(p, r, 'M'); });
    add(o, "faderVME.png", 15, 8, [](QPainter& p, const QRectF& r) { DrawFaderTrack(p, r, 'E'); });
    add(o, "faderVMC.png", 27, 14, DrawFaderCap);
    add(o, "knob_37.png", 37, 39, DrawKnob);
    add(o, "ClosedArrow.png", 12, 13, [=](QPainter& p, const QRectF& r) { DrawTriangle(p, r, false, triangle); });
    add(o, "OpenedArrow.png", 12, 13, [=](QPainter& p, const QRectF& r) { DrawTriangle(p, r, true, triangle); });
    // The application folder gets the same StripTexture with the same seed below, so the two files
    // match pixel for pixel.
    add(o, "StripTexture.png", 456, 263, DrawStripTexture);
    add(o, "StripTextureRed.png", 256, 256, DrawStripTextureRed);
    add(o, "ORVANT.png", 100, 19, DrawOrvantLogo);
    add(o, "XQ-ZB7.png", 300, 159, DrawDevice);
    add(o, "xq-zb7-title.png", 168, 54, [](QPainter& p, const QRectF& r) { DrawTitleText(p, r, QStringLiteral("XQ-ZB7")); });

    // The application's set.
    add(b, "folder_closed.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawFolder(p, r, false); });
    add(b, "folder_opened.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawFolder(p, r, true); });
    add(b, "folder16.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawFolder(p, r, true); });
    add(b, "folder_closed16.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawFolder(p, r, false); });
    add(b, "harddisk16.png", 16, 16, DrawHardDisk);
    add(b, "file_normal.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawFile(p, r, false, false); });
    add(b, "file_normal_locked.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawFile(p, r, false, true); });
    add(b, "file_current.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawFile(p, r, true, false); });
    add(b, "file_current_locked.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawFile(p, r, true, true); });
    add(b, "proj_normal16.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawProject(p, r, false, false); });
    add(b, "proj_locked16.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawProject(p, r, false, true); });
    add(b, "proj_cur_normal16.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawProject(p, r, true, false); });
    add(b, "proj_cur_locked16.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawProject(p, r, true, true); });
    add(b, "help16.png", 16, 16, [](QPainter& p, const QRectF& r) {
        DrawRoundBadge(p, r, QColor(120, 180, 255), QColor(20, 80, 170), QStringLiteral("?"));
    });
    add(b, "about16.png", 16, 16, [](QPainter& p, const QRectF& r) {
        DrawRoundBadge(p, r, QColor(120, 180, 255), QColor(20, 80, 170), QStringLiteral("i"));
    });
    add(b, "back.png", 32, 32, [](QPainter& p, const QRectF& r) { DrawNavButton(p, r, 180, true); });
    add(b, "forward.png", 32, 32, [](QPainter& p, const QRectF& r) { DrawNavButton(p, r, 0, true); });
    add(b, "back48.png", 48, 48, [](QPainter& p, const QRectF& r) { DrawNavButton(p, r, 180, true); });
    add(b, "back_disabled48.png", 48, 48, [](QPainter& p, const QRectF& r) { DrawNavButton(p, r, 180, false); });
    add(b, "forward48.png", 48, 48, [](QPainter& p, const QRectF& r) { DrawNavButton(p, r, 0, true); });
    add(b, "forward_disabled48.png", 48, 48, [](QPainter& p, const QRectF& r) { DrawNavButton(p, r, 0, false); });
    add(b, "up48.png", 48, 48, [](QPainter& p, const QRectF& r) { DrawNavButton(p, r, -90, true); });
    add(b, "history48.png", 48, 48, DrawHistory);
    add(b, "backup48.png", 48, 48, DrawBackupAll);
    add(b, "arrow_left_green48.png", 48, 48, [](QPainter& p, const QRectF& r) { DrawGreenArrow(p, r, false); });
    add(b, "arrow_right_green48.png", 48, 48, [](QPainter& p, const QRectF& r) { DrawGreenArrow(p, r, true); });
    // The same triangles as the library's ClosedArrow and OpenedArrow, written again into the
    // application's folder.
    add(b, "OpenedArrow.png", 12, 13, [=](QPainter& p, const QRectF& r) { DrawTriangle(p, r, true, triangle); });
    add(b, "ClosedArrow.png", 12, 13, [=](QPainter& p, const QRectF& r) { DrawTriangle(p, r, false, triangle); });
    add(b, "mac.png", 92, 66, DrawMac);
    add(b, "pc.png", 66, 66, DrawPc);
    add(b, "splash.png", 348, 169, DrawSplash);
    add(b, "StripTexture.png", 456, 263, DrawStripTexture);
    add(b, "WindowBottomTexture.png", 50, 15, DrawWindowBottomTexture);
    add(b, "BrevintIcon.png", 128, 128, [](QPainter& p, const QRectF& r) { DrawAppIcon(p, r, QColor(70, 200, 90)); });
    add(b, "BrevintIcon1.png", 128, 128, [](QPainter& p, const QRectF& r) { DrawAppIcon(p, r, QColor(70, 150, 240)); });
    add(b, "orvant_logo.png", 100, 15, DrawOrvantLogo);
    add(b, "keld50th.png", 126, 128, DrawAnniversary);
    // The .bmp extension sends this image down WriteImage's opaque path, on a white background.
    add(b, "orvant_installer_title.bmp", 500, 70, DrawInstallerTitle);
    return images;
}

// Stops at the first pixel whose alpha is not 255. An image with no pixels counts as solid.
bool IsSolid(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 255)
                return false;
    return true;
}

bool WriteImage(const QString& top, const ImageSpec& spec)
{
    // Only a .bmp name starts from an opaque white RGB32 image. Every other image starts fully
    // transparent in premultiplied ARGB, so unpainted pixels stay clear.
    const bool opaque = spec.name.endsWith(QStringLiteral(".bmp"));
    QImage image(spec.width, spec.height, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(opaque ? Qt::white : Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::TextAntialiasing);
        spec.draw(painter, QRectF(0, 0, spec.width, spec.height));
    }
    // The target is <top>/<folder>/images. mkpath creates any missing parents and also succeeds
    // when the folder already exists.
    const QString folder = top + QLatin1Char('/') + spec.folder + QStringLiteral("/images");
    if (!QDir().mkpath(folder))
        return false;
    // Textures without any transparency are written without an alpha channel.
    const bool solid = opaque || IsSolid(image);
    // Solid images drop the alpha channel, which gives 24-bit files. The others are converted from
    // premultiplied to straight alpha for saving. save picks the file format from the name's
    // extension.
    const QImage out = solid ? image.convertToFormat(QImage::Format_RGB888) : image.convertToFormat(QImage::Format_ARGB32);
    return out.save(folder + QLatin1Char('/') + spec.name);
}
} // namespace

int main(int argc, char* argv[])
{
    // The platform plugin is chosen when QGuiApplication is built, so the default must be set
    // first. A value already in the environment is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built before the argument check because text drawing needs a QGuiApplication.
    QGuiApplication app(argc, argv);
    // The exit codes are 2 for a wrong argument count, 1 if any image failed, and 0 otherwise. A
    // failed image is reported and the rest are still written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <repository top>\n", argv[0]);
        return 2;
    }
    // The path is decoded with the local 8-bit encoding, so non-ASCII folder names survive.
    const QString top = QString::fromLocal8Bit(argv[1]);
    int failures = 0;
    for (const ImageSpec& spec : AllImages()) {
        if (!WriteImage(top, spec)) {
            std::fprintf(stderr, "could not write %s/images/%s\n", qPrintable(spec.folder), qPrintable(spec.name));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
