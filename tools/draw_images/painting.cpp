// Painting helpers every drawing shares (the font, colour mixing, brushed
// metal) and the tiling textures made of brushed metal.

#include "painting.h"

#include <QPainter>

#include <cmath>
#include <random>
#include <vector>

namespace NDrawImages
{
namespace
{
// If this family is not installed, Qt substitutes another one and the text in the images changes.
const QString kSans = QStringLiteral("Liberation Sans");
} // namespace

QFont SansFont(double pixelSize, int weight)
{
    QFont font(kSans);
    // The size is rounded to whole pixels, for example 27.0 for a 54-pixel title plate. Hinting is
    // off so glyph outlines are not fitted to the pixel grid.
    font.setPixelSize(int(std::lround(pixelSize)));
    font.setWeight(QFont::Weight(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QColor Mix(const QColor& a, const QColor& b, double t)
{
    // Straight linear interpolation of each channel, alpha included. For example, Mix(black,
    // white, 0.5) gives mid grey with each channel at 0.5.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Brushed metal that tiles in both directions: horizontal streaks come from
// noise blurred along each row with wrap-around, and rows are independent.
QImage BrushedMetal(int width, int height, const QColor& base, unsigned seed, double streakStrength)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    QImage image(width, height, QImage::Format_RGB32);
    std::vector<double> row(static_cast<std::size_t>(width));
    std::vector<double> blurred(static_cast<std::size_t>(width));
    const int radius = 24;
    for (int y = 0; y < height; ++y) {
        for (double& v : row)
            v = noise(random);
        // This is a box blur over 49 samples (radius 24) with wrap-around. sum starts as the
        // window around x = 0, and each step adds the sample entering at x + 25 and drops the one
        // at x − 24, so the row's last column blends into its first.
        double sum = 0;
        for (int k = -radius; k <= radius; ++k)
            sum += row[std::size_t((k + width) % width)];
        for (int x = 0; x < width; ++x) {
            blurred[std::size_t(x)] = sum / (2 * radius + 1);
            sum += row[std::size_t((x + radius + 1) % width)] - row[std::size_t((x - radius + width) % width)];
        }
        // Each row gets its own brightness offset plus per-pixel grain. Blue moves 5 % further
        // than red and green; with base 190 and d = 10, blue becomes 200 (190 + 10.5, truncated)
        // and red 200.
        const double rowShade = noise(random) * 2.2;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double d = rowShade + blurred[std::size_t(x)] * streakStrength + noise(random) * 1.1;
            line[x] = qRgb(qBound(0, int(base.red() + d), 255), qBound(0, int(base.green() + d), 255),
                           qBound(0, int(base.blue() + d * 1.05), 255));
        }
    }
    return image;
}

void DrawStripTexture(QPainter& p, const QRectF& r)
{
    // Each texture has its own seed and base colour, so the textures differ from each other, yet
    // each comes out the same on every run.
    p.drawImage(0, 0, BrushedMetal(int(r.width()), int(r.height()), QColor(190, 194, 199), 1201, 22.0));
}

void DrawStripTextureRed(QPainter& p, const QRectF& r)
{
    p.drawImage(0, 0, BrushedMetal(int(r.width()), int(r.height()), QColor(150, 38, 36), 1202, 18.0));
}

void DrawWindowBottomTexture(QPainter& p, const QRectF& r)
{
    p.drawImage(0, 0, BrushedMetal(int(r.width()), int(r.height()), QColor(92, 96, 102), 1203, 10.0));
    // Both lines sit on half-pixel coordinates, so each 1-pixel line fills exactly the top or the
    // bottom pixel row.
    p.setPen(QColor(255, 255, 255, 70));
    p.drawLine(QPointF(0, 0.5), QPointF(r.width(), 0.5));
    p.setPen(QColor(0, 0, 0, 90));
    p.drawLine(QPointF(0, r.height() - 0.5), QPointF(r.width(), r.height() - 0.5));
}
} // namespace NDrawImages
