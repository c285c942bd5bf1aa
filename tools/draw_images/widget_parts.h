#pragma once

// The image generator's parts of the widget library's controls: meters,
// timecode panel, transport buttons, stretchable buttons, fader, knob and
// title plate. Plain functions, called on the generator's only thread with a
// painter the caller owns.

#include <QRectF>

class QColor;
class QPainter;
class QString;

namespace NDrawImages
{
enum class ETransportSymbol { RTZ, Rewind, FF, Stop, Play, Record };

void DrawMeterColumn(QPainter& p, const QRectF& r, bool lit);
void DrawMeterRuler(QPainter& p, const QRectF& r);
void DrawTimecodePanel(QPainter& p, const QRectF& r);
void DrawTransportButton(QPainter& p, const QRectF& r, ETransportSymbol symbol, bool active);
// piece is 'B'egin, 'M'iddle or 'E'nd of a button that stretches between them.
void DrawButtonPiece(QPainter& p, const QRectF& r, const QColor& colour, bool down, char piece);
void DrawFaderTrack(QPainter& p, const QRectF& r, char piece);
void DrawFaderCap(QPainter& p, const QRectF& r);
void DrawKnob(QPainter& p, const QRectF& r);
void DrawTitleText(QPainter& p, const QRectF& r, const QString& text);
} // namespace NDrawImages
