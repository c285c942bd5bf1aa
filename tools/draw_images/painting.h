#pragma once

// Painting helpers the image generator's drawings share: the one sans font,
// colour mixing, brushed metal, and the brushed-metal textures. Plain
// functions, called on the generator's only thread; nothing is kept.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>

class QPainter;

namespace NDrawImages
{
QFont SansFont(double pixelSize, int weight = QFont::Bold); // Liberation Sans, unhinted
QColor Mix(const QColor& a, const QColor& b, double t);     // a at t = 0, b at t = 1

// Brushed metal that tiles both ways; the same seed gives the same image.
QImage BrushedMetal(int width, int height, const QColor& base, unsigned seed, double streakStrength);

void DrawStripTexture(QPainter& p, const QRectF& r);
void DrawStripTextureRed(QPainter& p, const QRectF& r);
void DrawWindowBottomTexture(QPainter& p, const QRectF& r);
} // namespace NDrawImages
