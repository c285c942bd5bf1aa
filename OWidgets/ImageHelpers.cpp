/*
 * Shades images column by column. Each column's distance from the nearer edge, scaled from 0 to 1,
 * goes through a piecewise-linear curve and becomes a QColor::darker factor: 150 at the edges and
 * 100 at the centre.
 */
#include "OWidgets/ImageHelpers.h"

#include <QColor>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace NOrvant
{
namespace
{
// Darkening factor (QColor::darker) over the distance from the edge, 0 at the
// edge to 1 at the centre.
const float kShadeXs[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
const float kShadeYs[] = {0.0f, 0.4f, 0.7f, 0.9f, 1.0f};
constexpr int kShadeSegments = 4;

int ColumnShadeFactor(int column, int width)
{
    const int half = width / 2;
    // A half of 0 (an image one pixel wide) is the centre.
    const float t = half == 0 ? 1.0f : column < half ? float(column) / float(half) : float(width - column) / float(half);
    const float s = InterpolatePiecewise(t, kShadeXs, kShadeYs, kShadeSegments);
    // At t = 0.5, s = 0.7 and the factor is 100 + trunc(15) = 115; at the edge, s = 0 gives 150.
    return 100 + int(std::trunc(50.0f * (1.0f - s)));
}
} // namespace

float InterpolatePiecewise(float x, const float* xs, const float* ys, int segments)
{
    const float* end = xs + segments + 1;
    // Searching from the second point, an x below xs[0] still lands on segment 0, which extends
    // the first segment.
    const float* above = std::upper_bound(xs + 1, end, x);
    if (above == end)
        return ys[segments];
    const auto i = above - xs - 1;
    return ys[i] + (x - xs[i]) / (xs[i + 1] - xs[i]) * (ys[i + 1] - ys[i]);
}

void ShadeImageColumns(QImage& image)
{
    if (image.depth() < 32)
        return;
    const int width = image.width();
    for (int x = 0; x < width; ++x) {
        const int factor = ColumnShadeFactor(x, width);
        for (int y = 0; y < image.height(); ++y) {
            QColor colour = image.pixelColor(x, y).darker(factor);
            colour.setAlpha(255);
            image.setPixelColor(x, y, colour);
        }
    }
}

void ShadePixmapColumns(QPixmap& pixmap)
{
    QImage image = pixmap.toImage();
    ShadeImageColumns(image);
    pixmap = QPixmap::fromImage(image);
}
} // namespace NOrvant
