// Brand art: the maker's logo, the application's icon, the splash screen, the
// installer's title and the anniversary rosette.

#include "brand_art.h"

#include "painting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace NDrawImages
{
namespace
{
// Draws the text centred in r with a heavy sans font asked of SansFont at 92% of r's height, so
// only the height of r sets the glyph size. spacing is an absolute gap in pixels added between
// letters. The painter's font and pen stay changed after the call.
void DrawWordmark(QPainter& p, const QRectF& r, const QString& text, const QColor& colour, double spacing)
{
    QFont font = SansFont(r.height() * 0.92, QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}
} // namespace

void DrawOrvantLogo(QPainter& p, const QRectF& r)
{
    QRectF box = r;
    // The bar is 16% of the height. For example, a 50-pixel-high rectangle gives an 8-pixel bar.
    // The wordmark's box then loses those 8 pixels at the bottom and gains one at the top, so the
    // text sits above the bar rather than over it.
    const double bar = r.height() * 0.16;
    DrawWordmark(p, box.adjusted(0, -1, 0, -bar), QStringLiteral("ORVANT"), QColor(34, 38, 46), 3.0);
    // The red bar is inset 4 pixels at each side and sits flush with r's bottom edge.
    p.fillRect(QRectF(r.left() + 4, r.bottom() - bar, r.width() - 8, bar), QColor(214, 64, 40));
}

// Three faders on a dark panel, the application's own icon.
void DrawAppIcon(QPainter& p, const QRectF& r, const QColor& accent)
{
    // Every coordinate below is in a 128-unit design, scaled by width / 128 (a 64-wide r gives
    // 0.5). Only the width is used and r's origin is ignored, so the caller must translate to the
    // icon's corner. The scale stays on the painter afterwards, which is why callers wrap this
    // call in save and restore.
    const double s = r.width() / 128.0;
    p.scale(s, s);
    QLinearGradient panel(0, 4, 0, 124);
    panel.setColorAt(0, QColor(74, 80, 92));
    panel.setColorAt(1, QColor(24, 27, 33));
    p.setPen(QPen(QColor(10, 12, 16), 2));
    p.setBrush(panel);
    p.drawRoundedRect(QRectF(6, 6, 116, 116), 22, 22);
    // A faint white outline 3 units inside the panel's edge gives it a bevelled rim.
    p.setPen(QPen(QColor(255, 255, 255, 40), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(9, 9, 110, 110), 19, 19);
    // Cap centres for the three faders, left to right, so they stand at different levels.
    const double capY[3] = {72, 44, 60};
    for (int i = 0; i < 3; ++i) {
        // Slots at x 30, 56 and 82.
        const double x = 30 + i * 26;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(8, 9, 12));
        p.drawRoundedRect(QRectF(x - 3, 24, 6, 80), 3, 3);
        // Nine ticks (t from 0 to 8), 9.5 units apart, run from y 26 to 102 beside each slot.
        for (int t = 0; t <= 8; ++t) {
            p.setBrush(QColor(150, 156, 168));
            p.drawRect(QRectF(x + 7, 26 + t * 9.5, 5, 1.2));
        }
        // The gradient spans the cap's 16-unit height. The sharp step between stops 0.45 and 0.55
        // forms a ridge at the middle, where the accent line is drawn.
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
    // A status light in the top-right corner, with a centre lighter than the accent colour.
    QRadialGradient led(QPointF(101, 18), 5);
    led.setColorAt(0, accent.lighter(170));
    led.setColorAt(1, accent);
    p.setPen(Qt::NoPen);
    p.setBrush(led);
    p.drawEllipse(QPointF(101, 18), 4, 4);
}

void DrawSplash(QPainter& p, const QRectF& r)
{
    // The gradient starts at y 0, and the fixed positions below also assume r begins at the
    // origin.
    QLinearGradient back(0, 0, 0, r.height());
    back.setColorAt(0, QColor(58, 64, 76));
    back.setColorAt(1, QColor(18, 20, 26));
    p.fillRect(r, back);
    // A 6-pixel strip of brushed metal across the full width along the bottom edge.
    QImage metal = BrushedMetal(int(r.width()), 6, QColor(150, 154, 160), 77, 18);
    p.drawImage(0, int(r.height()) - 6, metal);
    // Saving and restoring keeps the icon's translate, scale and opacity off the text drawn next;
    // DrawAppIcon itself leaves its scale applied. At 0.95 the icon covers about 122 pixels from
    // (228, 14).
    p.save();
    p.translate(228, 14);
    p.scale(0.95, 0.95);
    p.setOpacity(0.9);
    DrawAppIcon(p, QRectF(0, 0, 128, 128), QColor(70, 200, 90));
    p.restore();
    p.setPen(QColor(226, 230, 236));
    QFont brand = SansFont(13, QFont::Black);
    brand.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(brand);
    p.drawText(QRectF(22, 30, 200, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ORVANT"));
    // A short red rule under the brand name, matching the logo's bar.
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
    // The gradient runs horizontally, dark on the left and lighter on the right.
    QLinearGradient back(0, 0, r.width(), 0);
    back.setColorAt(0, QColor(34, 38, 46));
    back.setColorAt(1, QColor(92, 100, 114));
    p.fillRect(r, back);
    // At half scale the icon is 64 pixels wide from x 8, so its right edge is at 72. The title
    // text starts at x 84.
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
    // The centre is taken from r's size alone, so r is assumed to start at the origin.
    const QPointF c(r.width() / 2, r.height() / 2);
    QPainterPath rosette;
    const int points = 24;
    // 48 vertices, π/24 apart, alternate between radius 61 and 55 to form 24 points. For example,
    // i = 0 lies on the outer radius at 0°, and i = 1 lies on the inner radius at 7.5°.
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
    // The gradient's centre sits up and left of the rosette's centre, so the top-left looks lit.
    // Its radius of 80 covers the whole shape.
    QRadialGradient gold(c - QPointF(14, 16), 80);
    gold.setColorAt(0, QColor(255, 236, 150));
    gold.setColorAt(1, QColor(180, 120, 20));
    p.setPen(QPen(QColor(120, 80, 10), 1.5));
    p.setBrush(gold);
    p.drawPath(rosette);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(130, 90, 10), 2));
    p.drawEllipse(c, 46, 46);
    p.setPen(QColor(110, 70, 0));
    p.setFont(SansFont(44, QFont::Black));
    // The number's box spans from c.y − 36 to c.y + 14, and the label's box starts just below it
    // at c.y + 12.
    p.drawText(QRectF(c.x() - 50, c.y() - 36, 100, 50), Qt::AlignCenter, QStringLiteral("50"));
    p.setFont(SansFont(13, QFont::Bold));
    p.drawText(QRectF(c.x() - 50, c.y() + 12, 100, 18), Qt::AlignCenter, QStringLiteral("YEARS"));
}
} // namespace NDrawImages
