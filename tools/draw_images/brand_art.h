#pragma once

// The image generator's brand art: logo, application icon, splash, installer
// title and anniversary rosette. Plain functions, called on the generator's
// only thread with a painter the caller owns.

#include <QRectF>

class QColor;
class QPainter;

namespace NDrawImages
{
void DrawOrvantLogo(QPainter& p, const QRectF& r);
void DrawAppIcon(QPainter& p, const QRectF& r, const QColor& accent); // 128-pixel design, scaled
void DrawSplash(QPainter& p, const QRectF& r);
void DrawInstallerTitle(QPainter& p, const QRectF& r);
void DrawAnniversary(QPainter& p, const QRectF& r);
} // namespace NDrawImages
