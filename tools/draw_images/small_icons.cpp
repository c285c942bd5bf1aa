// Small icons of the application: folders, disk, files and projects (with the
// current and locked marks), round help badges and the expansion triangles.

#include "small_icons.h"

#include "painting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace NDrawImages
{
void DrawFolder(QPainter& p, const QRectF& r, bool open)
{
    // The design is 16 units square and is scaled by the width alone, so a rectangle that is not
    // square would be distorted. At 16 pixels s is 1; at 32 it would be 2.
    const double s = r.width() / 16.0;
    p.scale(s, s);
    const QColor edge(160, 112, 20);
    // Gradients and paths set after scale() are in design units, not pixels.
    QLinearGradient back(0, 2, 0, 14);
    back.setColorAt(0, QColor(236, 190, 84));
    back.setColorAt(1, QColor(206, 150, 40));
    // The back panel with its tab at the upper left. Edges lie on .5 coordinates so the 1-unit pen
    // covers whole pixels at scale 1.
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
    // The open flap leans to the right and reaches x = 15.5, past the back's edge at 14.5, so it
    // reads as tipped forward. The closed flap lies flat over the back.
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
    // A pale, partly transparent highlight along the top edge of the flap.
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
    p.setPen(QPen(QColor(80, 84, 92), 1));
    p.setBrush(top);
    // The rounded case is drawn first, then a darker band over its lower part (y 9.5 to 11.5) with
    // the same pen, then a small green lamp without a pen.
    p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1.5, 1.5);
    p.setBrush(QColor(120, 124, 132));
    p.drawRect(QRectF(1.5, 9.5, 13, 2));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 220, 80));
    p.drawRect(QRectF(11.5, 10, 2, 1));
}

namespace
{
// Draws in design units and expects the caller to have scaled already. The page has a folded
// corner at the top right, where the fold triangle is painted over the page.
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

// A padlock in the lower right corner. The shackle is the upper half of an ellipse (Qt angles are
// in sixteenths of a degree), drawn before the body so the body covers its ends.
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

// A green dot in the upper left corner, centre (4, 4) and radius 3.2, lit from slightly above and
// to the left.
void DrawCurrentMark(QPainter& p)
{
    QRadialGradient green(QPointF(3.6, 3.6), 3.5);
    green.setColorAt(0, QColor(180, 255, 170));
    green.setColorAt(1, QColor(20, 160, 40));
    p.setPen(QPen(QColor(10, 90, 20), 0.8));
    p.setBrush(green);
    p.drawEllipse(QPointF(4, 4), 3.2, 3.2);
}
} // namespace

void DrawFile(QPainter& p, const QRectF& r, bool current, bool locked)
{
    const double s = r.width() / 16.0;
    p.scale(s, s);
    // Order matters: page, then the current mark, then the lock, so both marks lie over the page
    // lines. An icon can carry both marks.
    DrawPage(p, QColor(250, 250, 252), QColor(170, 176, 190));
    if (current)
        DrawCurrentMark(p);
    if (locked)
        DrawLock(p);
}

// A project: a dark card with a waveform across it.
void DrawProject(QPainter& p, const QRectF& r, bool current, bool locked)
{
    const double s = r.width() / 16.0;
    p.scale(s, s);
    QLinearGradient fill(0, 2, 0, 14);
    fill.setColorAt(0, QColor(92, 140, 210));
    fill.setColorAt(1, QColor(36, 78, 150));
    p.setPen(QPen(QColor(20, 44, 90), 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
    QPainterPath wave;
    // 23 points from x = 3 to x = 14 in steps of 0.5. Every third point (i = 0, 3, 6, …) swings
    // 3.2 units and the others 1.6, which gives spikes; for i = 3, y = 8 + sin(2.7) × 3.2 ≈ 9.37.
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
    // The font is set in design units and scales with the painter, so at 16 pixels the glyph is 11
    // pixels high and bold.
    p.setFont(SansFont(11));
    p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, glyph);
}

// Not scaled: the corners come straight from the rectangle's width and height, and its origin is
// ignored. Closed points right; for 9x9 its corners are (2.25, 0.5), (7.65, 4.5) and (2.25, 8.5).
// Open points down, from 25 % to 85 % of the height.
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
} // namespace NDrawImages
