#pragma once

// The image generator's small icons, drawn in a 16-pixel design scaled to the
// rectangle (the triangles fill it as they are). Plain functions, called on
// the generator's only thread with a painter the caller owns.

#include <QRectF>

class QColor;
class QPainter;
class QString;

namespace NDrawImages
{
void DrawFolder(QPainter& p, const QRectF& r, bool open);
void DrawHardDisk(QPainter& p, const QRectF& r);
void DrawFile(QPainter& p, const QRectF& r, bool current, bool locked);
void DrawProject(QPainter& p, const QRectF& r, bool current, bool locked);
void DrawRoundBadge(QPainter& p, const QRectF& r, const QColor& light, const QColor& dark, const QString& glyph);
void DrawTriangle(QPainter& p, const QRectF& r, bool open, const QColor& colour);
} // namespace NDrawImages
