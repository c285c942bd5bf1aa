// Large icons of the application: the round navigation buttons, the green
// arrows, backup and history, the computers and the interface box.

#include "large_icons.h"

#include "painting.h"
#include "small_icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace NDrawImages
{
namespace
{
// An arrow pointing right, in a unit box of 48, centred vertically.
QPainterPath ArrowRight(double shaftHalf, double headHalf, double headStart, double left, double right)
{
    // Traces the outline from the shaft's top-left, out to the upper barb at headStart, to the tip
    // at right on the line y 24, then back symmetrically. For example, (4.5, 11, 26, 12, 37) gives
    // a 9-unit shaft from x 12 to 26 and a 22-unit head ending at 37.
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
} // namespace

// Round glossy navigation button with a white arrow; angle 0 points right.
void DrawNavButton(QPainter& p, const QRectF& r, double angle, bool enabled)
{
    // Uses a 48-unit design scaled by width; the scale stays on the painter after return.
    const double s = r.width() / 48.0;
    p.scale(s, s);
    const QColor light = enabled ? QColor(120, 186, 255) : QColor(214, 216, 220);
    const QColor dark = enabled ? QColor(22, 82, 170) : QColor(150, 154, 160);
    // The highlight centre (19, 15) sits up and left of the ball's centre (24, 24).
    QRadialGradient ball(QPointF(19, 15), 34);
    ball.setColorAt(0, light);
    ball.setColorAt(1, dark);
    p.setPen(QPen(dark.darker(150), 1.5));
    p.setBrush(ball);
    p.drawEllipse(QRectF(3, 3, 42, 42));
    QLinearGradient gloss(0, 4, 0, 24);
    gloss.setColorAt(0, QColor(255, 255, 255, 150));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(QRectF(9, 5, 30, 18));
    // Rotating about (24, 24) turns the arrow in place. The ball and gloss are drawn before this,
    // so they do not rotate. In y-down coordinates an angle of 90 points the arrow down.
    p.translate(24, 24);
    p.rotate(angle);
    p.translate(-24, -24);
    p.setBrush(enabled ? QColor(255, 255, 255) : QColor(246, 246, 248));
    // The outline is fainter on a disabled button.
    p.setPen(QPen(QColor(0, 0, 0, enabled ? 60 : 30), 1));
    p.drawPath(ArrowRight(4.5, 11, 26, 12, 37));
}

void DrawGreenArrow(QPainter& p, const QRectF& r, bool right)
{
    const double s = r.width() / 48.0;
    p.scale(s, s);
    // For a left arrow the same path is mirrored about x 24: translating by 48 and flipping x maps
    // each x to 48 − x.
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
    p.setBrush(QColor(255, 255, 255, 70));
    // A translucent shine across the upper half of the shaft, which spans y 16 to 32.
    p.drawRect(QRectF(6, 17, 20, 3));
}

// A memory card with a green arrow leaving it: back up every project.
void DrawBackupAll(QPainter& p, const QRectF& r)
{
    const double s = r.width() / 48.0;
    p.scale(s, s);
    // Cards are drawn back to front. i = 2 is offset 7 units right and up and is lightened most
    // (lighter(124)). The front card, i = 0, comes last and is unchanged by lighter(100).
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
    // Four gold contacts sit along the top of the front card.
    for (int k = 0; k < 4; ++k)
        p.drawRect(QRectF(10 + k * 4.5, 9, 2.5, 5));
    p.setBrush(QColor(230, 232, 236));
    p.drawRect(QRectF(10, 22, 16, 12));
    // At 62% the arrow's 48-unit box runs from x 18 to about 48, overlapping the card's right side
    // and reaching the icon's edge.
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
    p.save();
    // The folder is asked for in a 16-unit box and scaled by 3 to fill the 48-unit design.
    // Restoring drops that extra scale before the clock is drawn.
    p.scale(3, 3);
    DrawFolder(p, QRectF(0, 0, 16, 16), false);
    p.restore();
    QRadialGradient face(QPointF(30, 28), 16);
    face.setColorAt(0, QColor(255, 255, 255));
    face.setColorAt(1, QColor(206, 214, 226));
    p.setPen(QPen(QColor(40, 64, 110), 2));
    p.setBrush(face);
    // The clock face is centred at (32, 31) in the lower right, overlapping the folder.
    p.drawEllipse(QPointF(32, 31), 13, 13);
    p.setPen(QPen(QColor(30, 40, 60), 2.2, Qt::SolidLine, Qt::RoundCap));
    // One hand runs 9 units straight up and the other runs to the lower right.
    p.drawLine(QPointF(32, 31), QPointF(32, 22));
    p.drawLine(QPointF(32, 31), QPointF(38, 34));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 40, 40));
    p.drawEllipse(QPointF(32, 31), 1.6, 1.6);
}

namespace
{
// Shared by DrawMac and DrawPc, in unscaled pixels. The glass is inset 5 at the top and sides and
// 9 at the bottom, leaving a chin. The neck runs from the bezel's bottom to 3 above standBottom,
// and the 4-high foot ends at standBottom.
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
    // For example, DrawMac with r 64 high gives standBottom 62 and screen bottom 51. The neck is
    // then 8 high, ending at 59, and the foot spans 58 to 62.
    p.drawRect(QRectF(cx - 5, screen.bottom(), 10, standBottom - screen.bottom() - 3));
    p.drawRoundedRect(QRectF(cx - 18, standBottom - 4, 36, 4), 2, 2);
}
} // namespace

void DrawMac(QPainter& p, const QRectF& r)
{
    // Only r's height is used; the screen's position is fixed.
    DrawMonitor(p, QRectF(14, 3, 64, 48), r.height() - 2);
}

void DrawPc(QPainter& p, const QRectF& r)
{
    // The monitor sits on the left and a tower from x 50 to 64 stands beside it, spanning y 14 to
    // 62.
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
    // The box is inset 10 at the sides, 40 at the top and 20 at the bottom. Its contents sit at
    // fixed offsets from the box's corner. The fourth knob's edge is 250 past box.left, so r needs
    // about 270 pixels of width for it to stay inside.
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
    // The text is centred in the same rectangle as the display drawn just above.
    p.drawText(QRectF(box.left() + 16, box.top() + 14, 80, 30), Qt::AlignCenter, QStringLiteral("XQ-ZB7"));
    for (int i = 0; i < 4; ++i) {
        const QPointF c(box.left() + 130 + i * 36, box.top() + 30);
        QRadialGradient knob(c - QPointF(4, 4), 14);
        knob.setColorAt(0, QColor(220, 224, 230));
        knob.setColorAt(1, QColor(70, 74, 82));
        p.setPen(QPen(QColor(10, 10, 12), 1.2));
        p.setBrush(knob);
        p.drawEllipse(c, 12, 12);
        p.setPen(QPen(QColor(240, 90, 40), 2));
        // Knob i points at −2.0 + i radians, so the four pointers fan out one radian apart. Each
        // pointer is 7 long, inside the 12-unit knob.
        p.drawLine(c, c + QPointF(7 * std::cos(-2.0 + i), 7 * std::sin(-2.0 + i)));
    }
    for (int i = 0; i < 8; ++i) {
        p.setPen(Qt::NoPen);
        // A row of eight meter segments below the display: the first five green and the last three
        // amber.
        p.setBrush(i < 5 ? QColor(60, 220, 80) : QColor(240, 180, 40));
        p.drawRect(QRectF(box.left() + 16 + i * 10, box.top() + 56, 6, 4));
    }
}
} // namespace NDrawImages
