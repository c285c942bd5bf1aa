#pragma once

class QImage;
class QPixmap;

namespace NOrvant
{
// Piecewise-linear lookup over `segments` segments of segments + 1 points in
// ascending x. Below the first point the first segment is extended; at or above
// the last point the result is the last y.
float InterpolatePiecewise(float x, const float* xs, const float* ys, int segments);

// Darkens each column by its distance from the nearer side edge: the edges keep
// two thirds of their value, the centre column all of it; every pixel becomes
// opaque. Images of fewer than 32 bits per pixel are left as they are.
void ShadeImageColumns(QImage& image);
// ShadeImageColumns on the pixmap's image, assigned back to the pixmap.
void ShadePixmapColumns(QPixmap& pixmap);
} // namespace NOrvant
