/*
 * Pins down three image helpers with worked numbers: piecewise-linear interpolation over point
 * tables, column shading of a QImage, and the same shading applied to a pixmap. The shading is
 * full at the middle columns, darker towards both side edges, forces alpha to 255 and keeps hue.
 * Images under 32 bits per pixel come back unchanged.
 */
#include "OWidgets/ImageHelpers.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace NOrvant;

TEST(InterpolatePiecewiseTest, SegmentsTheirEndsAndBeyond)
{
    // Seven points are given but the count passed is 6. Even so, x = 10 and x = 99 both give 50,
    // the seventh y, so xs[6] and ys[6] are read. Between points the value is linear: x = 6 lies
    // halfway from (4, 30) to (8, 70), giving 50. x = 9.5 lies halfway from (9, 60) to (10, 50),
    // giving 55.
    const float xs[] = {0.0f, 1.0f, 2.0f, 4.0f, 8.0f, 9.0f, 10.0f};
    const float ys[] = {0.0f, 10.0f, 30.0f, 30.0f, 70.0f, 60.0f, 50.0f};
    const struct
    {
        float x;
        float y;
    } cases[] = {
        {-1.0f, -10.0f}, // below the first point the first segment goes on
        {0.0f, 0.0f},    {0.5f, 5.0f},   {1.0f, 10.0f}, {1.5f, 20.0f}, {3.0f, 30.0f},
        {6.0f, 50.0f},   {8.5f, 65.0f},  // found after the first four segments
        {9.5f, 55.0f},   {10.0f, 50.0f}, // the last point and above it: its y
        {99.0f, 50.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(InterpolatePiecewise(c.x, xs, ys, 6), c.y) << c.x;
}

TEST(ShadeImageColumnsTest, DarkensTowardsTheEdgesAndMakesOpaque)
{
    // The image is 456 wide, so columns 228 and 229 are the middle pair and stay at 255. Column 0
    // drops to 170. Column 455 gives 171, the same as column 1, so the two edges differ by one
    // level. The fill alpha of 128 must come out as 255.
    QImage image(456, 3, QImage::Format_ARGB32);
    image.fill(QColor(255, 255, 255, 128));
    ShadeImageColumns(image);
    const struct
    {
        int column;
        int value;
    } cases[] = {{0, 170}, {1, 171}, {114, 222}, {228, 255}, {229, 255}, {455, 171}};
    for (const auto& c : cases) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor colour = image.pixelColor(c.column, y);
            EXPECT_EQ(colour.red(), c.value) << c.column;
            EXPECT_EQ(colour.green(), c.value) << c.column;
            EXPECT_EQ(colour.blue(), c.value) << c.column;
            EXPECT_EQ(colour.alpha(), 255) << c.column;
        }
    }
}

TEST(ShadeImageColumnsTest, KeepsHueAndLeavesImagesUnder32BitsAlone)
{
    QImage coloured(10, 1, QImage::Format_RGB32);
    coloured.fill(QColor(200, 100, 50));
    ShadeImageColumns(coloured);
    EXPECT_EQ(coloured.pixelColor(5, 0), QColor(200, 100, 50));
    EXPECT_EQ(coloured.pixelColor(0, 0).hue(), QColor(200, 100, 50).hue());
    // The edge factor seen on the wide white image, 170/255, applied to this colour's value of 200
    // gives 133.3. The expected 133 matches that, while column 5 of a 10-wide image is left
    // untouched.
    EXPECT_EQ(coloured.pixelColor(0, 0).value(), 133);

    // Grayscale8 has 8 bits per pixel, so the helper must leave the image equal to its copy.
    QImage grey(456, 2, QImage::Format_Grayscale8);
    grey.fill(255);
    const QImage before = grey;
    ShadeImageColumns(grey);
    EXPECT_EQ(grey, before);
}

TEST(ShadePixmapColumnsTest, ShadesThePixmapsImage)
{
    QImage white(456, 2, QImage::Format_RGB32);
    white.fill(Qt::white);
    QPixmap pixmap = QPixmap::fromImage(white);
    // The pixmap must keep its size after the round trip through an image, and show the same 170,
    // 255 and 171 as the image case.
    ShadePixmapColumns(pixmap);
    ASSERT_FALSE(pixmap.isNull());
    const QImage shaded = pixmap.toImage();
    EXPECT_EQ(shaded.size(), QSize(456, 2));
    EXPECT_EQ(qRed(shaded.pixel(0, 1)), 170);
    EXPECT_EQ(qRed(shaded.pixel(228, 1)), 255);
    EXPECT_EQ(qRed(shaded.pixel(455, 1)), 171);
}
