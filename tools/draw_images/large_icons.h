#pragma once

// The image generator's large icons: buttons and arrows in a 48-pixel design
// scaled to the rectangle, and pictures of computers and the interface box.
// Plain functions, called on the generator's only thread with a painter the
// caller owns.

#include <QRectF>

class QPainter;

namespace NDrawImages
{
void DrawNavButton(QPainter& p, const QRectF& r, double angle, bool enabled); // angle 0 points right
void DrawGreenArrow(QPainter& p, const QRectF& r, bool right);
void DrawBackupAll(QPainter& p, const QRectF& r);
void DrawHistory(QPainter& p, const QRectF& r);
void DrawMac(QPainter& p, const QRectF& r);
void DrawPc(QPainter& p, const QRectF& r);
void DrawDevice(QPainter& p, const QRectF& r);
} // namespace NDrawImages
