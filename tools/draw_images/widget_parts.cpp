// Parts of the widget library's controls: meter columns and ruler, the
// timecode panel, transport buttons, stretchable buttons, fader, knob and the
// device's title plate.

#include "widget_parts.h"

#include "painting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace NDrawImages
{
// LED segments, bottom to top; the colour follows the dB scale of the meter:
// green, yellow from -8 dB (60 % of the height), red for the top segments.
void DrawMeterColumn(QPainter& p, const QRectF& r, bool lit)
{
    p.fillRect(r, QColor(12, 13, 15));
    const int h = int(r.height());
    const int pitch = 3;
    // Segment tops step 3 pixels from the bottom upward. Each segment is 2 pixels high with a
    // 1-pixel gap and a 1-pixel side margin. At height 81 the tops run 78, 75, … 0, giving 27
    // segments: tops 0–6 red (fraction above 0.9), 9–30 yellow and the other 16 green.
    for (int top = h - pitch; top >= 0; top -= pitch) {
        const double fraction = 1.0 - double(top) / h;
        QColor colour = fraction > 0.9 ? QColor(255, 50, 36) : fraction > 0.6 ? QColor(255, 206, 40) : QColor(60, 230, 70);
        // The unlit column keeps the same layout and colours, only 78 % of the way toward the
        // background, so the on and off images line up pixel for pixel.
        if (!lit)
            colour = Mix(colour, QColor(12, 13, 15), 0.78);
        QLinearGradient shade(1, 0, r.width() - 1, 0);
        shade.setColorAt(0, colour.darker(lit ? 118 : 105));
        shade.setColorAt(0.4, lit ? colour.lighter(118) : colour);
        shade.setColorAt(1, colour.darker(lit ? 130 : 110));
        p.fillRect(QRectF(1, top + 1, r.width() - 2, pitch - 1), shade);
    }
}

void DrawMeterRuler(QPainter& p, const QRectF& r)
{
    p.fillRect(r, QColor(12, 13, 15));
    const double fractions[] = {0.0, 0.05, 0.2, 0.3, 0.6, 1.0};
    // h is one less than the height, so a fraction of 1.0 lands on row 0 and 0.0 on the last row.
    // At height 81, f = 0.6 gives round(80 − 48) + 0.5 = 32.5, which is row 32.
    const double h = r.height() - 1;
    p.setPen(QColor(190, 194, 200));
    for (double f : fractions) {
        const double y = std::round(h - f * h) + 0.5;
        p.drawLine(QPointF(r.width() - 6, y), QPointF(r.width() - 1, y));
    }
    p.setPen(QColor(110, 114, 120));
    // Short minor ticks at every tenth, drawn after the long ones; where the two coincide, this
    // grey goes on top.
    for (int i = 1; i < 10; ++i) {
        const double y = std::round(h - 0.1 * i * h) + 0.5;
        p.drawLine(QPointF(r.width() - 3, y), QPointF(r.width() - 1, y));
    }
    p.setPen(QColor(200, 204, 210));
    QFont font = SansFont(6, QFont::Normal);
    p.setFont(font);
    // A single "0" label, top-aligned and set against the ticks at the top.
    p.drawText(QRectF(0, 1, r.width() - 5, 8), Qt::AlignRight | Qt::AlignTop, QStringLiteral("0"));
}

// There are no digits, only three layers: the bezel, the glass inset 3 pixels, and a shine over
// the glass's upper half.
void DrawTimecodePanel(QPainter& p, const QRectF& r)
{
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

namespace
{
QPainterPath TransportSymbol(ETransportSymbol symbol, const QPointF& c)
{
    QPainterPath path;
    // The base spans cy ± half at x0 and the tip sits at x1, so the triangle points left when x1 <
    // x0. The symbols are sized in pixels around c and do not scale with the button.
    auto triangle = [&path](double x0, double x1, double cy, double half) {
        path.moveTo(x0, cy - half);
        path.lineTo(x1, cy);
        path.lineTo(x0, cy + half);
        path.closeSubpath();
    };
    switch (symbol) {
    case ETransportSymbol::RTZ:
        path.addRect(QRectF(c.x() - 9, c.y() - 6, 3, 12));
        // RTZ is a bar at the left with a left-pointing triangle beside it. Rewind and FF are two
        // triangles meeting at the centre.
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

// The active symbol's colour: green for Play, red for Record, amber for the others.
QColor TransportLamp(ETransportSymbol symbol)
{
    switch (symbol) {
    case ETransportSymbol::Play:
        return QColor(70, 240, 90);
    case ETransportSymbol::Record:
        return QColor(255, 56, 40);
    default:
        return QColor(255, 190, 50);
    }
}
} // namespace

void DrawTransportButton(QPainter& p, const QRectF& r, ETransportSymbol symbol, bool active)
{
    // The body is inset 1 pixel. The outline goes on half-pixel edges, and the inner highlight is
    // fainter when active.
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
    if (active) {
        const QColor lamp = TransportLamp(symbol);
        // The glow's radius is three quarters of the body height; for a 31-high button the body is
        // 29, so the radius is 21.75.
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
    // Up pieces are light at the top and down pieces dark at the top. Every piece has top and
    // bottom edges, but only B has a left edge and only E a right one, so B, any number of M, then
    // E form one outlined button.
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
    // The slot is 4 pixels wide and centred. B leaves 2 pixels at its top and E 2 at its bottom,
    // with rounded ends, while M spans the full height with square corners, so B, repeated M and E
    // stack into one slot.
    const QRectF slot(cx - 2, piece == 'B' ? 2 : 0, 4, r.height() - (piece == 'M' ? 0 : 2));
    p.setBrush(QColor(10, 11, 13));
    p.drawRoundedRect(slot, piece == 'M' ? 0 : 2, piece == 'M' ? 0 : 2);
    if (piece == 'M') {
        p.setBrush(QColor(150, 154, 162));
        // A tick pair at mid-height on both sides (y = 8 for the 16-high piece), repeated with
        // every middle piece.
        p.drawRect(QRectF(0, r.height() / 2, 2, 1));
        p.drawRect(QRectF(r.width() - 2, r.height() / 2, 2, 1));
    }
}

void DrawFaderCap(QPainter& p, const QRectF& r)
{
    // A light cap with a dark band between 45 % and 55 % of its height, crossed by a dark centre
    // line.
    QLinearGradient cap(0, 0, 0, r.height());
    cap.setColorAt(0, QColor(250, 250, 252));
    cap.setColorAt(0.45, QColor(196, 200, 208));
    cap.setColorAt(0.55, QColor(110, 116, 126));
    cap.setColorAt(1, QColor(206, 210, 218));
    p.setPen(QPen(QColor(20, 22, 28), 1));
    p.setBrush(cap);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    p.setPen(QColor(30, 30, 30));
    p.drawLine(QPointF(2, r.height() / 2), QPointF(r.width() - 2, r.height() / 2));
}

void DrawKnob(QPainter& p, const QRectF& r)
{
    // The centre uses the width for both coordinates plus 1 down; for 37x39 it is (18.5, 19.5).
    // The shadow circle, 1.5 lower with radius 16.5, reaches y = 37.5, inside the 39 rows.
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
    // The pointer is a white line straight up, from 5 to 13 pixels above the centre, inside the
    // radius of 16.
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
    // The text is half the plate's height; for 54 pixels that is 27-pixel Black weight with 2
    // pixels added between letters.
    QFont font = SansFont(r.height() * 0.5, QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(font);
    p.drawText(r, Qt::AlignCenter, text);
}
} // namespace NDrawImages
