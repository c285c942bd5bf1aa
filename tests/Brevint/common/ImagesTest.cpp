/*
 * Checks the images that the widgets load from the Qt resource system by their ":/" paths. A
 * single table gives each path with the width and height the code relies on. One test loads every
 * entry as a QPixmap and compares its size, another checks that no image is a single flat colour,
 * and the last two check that the background textures have no alpha channel and that an unknown
 * name gives a null pixmap.
 */
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace
{
// One expected image: its resource path and its size in pixels.
struct ImageCase
{
    const char* path;
    int width;
    int height;
};

// Every image that a window or widget loads by name, at the size it relies on.
const ImageCase kImages[] = {
    {":/OWidgets/images/expansion_triangle_closed.png", 9, 9},
    {":/OWidgets/images/expansion_triangle_open.png", 9, 9},
    {":/OWidgets/images/MBMeterOff.png", 12, 81},
    {":/OWidgets/images/MBMeterOn.png", 12, 81},
    {":/OWidgets/images/MBRuler.png", 15, 81},
    {":/OWidgets/images/MeterVMOff.png", 7, 140},
    {":/OWidgets/images/MeterVMOn.png", 7, 140},
    {":/OWidgets/images/timecode.png", 186, 36},
    {":/OWidgets/images/RTZ.png", 49, 31},
    {":/OWidgets/images/RTZActive.png", 49, 31},
    {":/OWidgets/images/Record.png", 49, 31},
    {":/OWidgets/images/RecordActive.png", 49, 31},
    {":/OWidgets/images/Rewind.png", 43, 31},
    {":/OWidgets/images/RewindActive.png", 43, 31},
    {":/OWidgets/images/FF.png", 43, 31},
    {":/OWidgets/images/FFActive.png", 43, 31},
    {":/OWidgets/images/Stop.png", 43, 31},
    {":/OWidgets/images/StopActive.png", 43, 31},
    {":/OWidgets/images/Play.png", 43, 31},
    {":/OWidgets/images/PlayActive.png", 43, 31},
    {":/OWidgets/images/ButtonMGreenDB.png", 3, 15},
    {":/OWidgets/images/ButtonMGreenDE.png", 3, 15},
    {":/OWidgets/images/ButtonMGreenDM.png", 6, 15},
    {":/OWidgets/images/ButtonMGreenUB.png", 3, 15},
    {":/OWidgets/images/ButtonMGreenUE.png", 3, 15},
    {":/OWidgets/images/ButtonMGreenUM.png", 6, 15},
    {":/OWidgets/images/ButtonMOffDB.png", 3, 15},
    {":/OWidgets/images/ButtonMOffDE.png", 3, 15},
    {":/OWidgets/images/ButtonMOffDM.png", 6, 15},
    {":/OWidgets/images/faderVMB.png", 15, 8},
    {":/OWidgets/images/faderVMM.png", 15, 16},
    {":/OWidgets/images/faderVME.png", 15, 8},
    {":/OWidgets/images/faderVMC.png", 27, 14},
    {":/OWidgets/images/knob_37.png", 37, 39},
    {":/OWidgets/images/ClosedArrow.png", 12, 13},
    {":/OWidgets/images/OpenedArrow.png", 12, 13},
    {":/OWidgets/images/StripTexture.png", 456, 263},
    {":/OWidgets/images/StripTextureRed.png", 256, 256},
    {":/OWidgets/images/ORVANT.png", 100, 19},
    {":/OWidgets/images/XQ-ZB7.png", 300, 159},
    {":/OWidgets/images/xq-zb7-title.png", 168, 54},

    {":/Brevint/images/folder_closed.png", 16, 16},
    {":/Brevint/images/folder_opened.png", 16, 16},
    {":/Brevint/images/folder16.png", 16, 16},
    {":/Brevint/images/folder_closed16.png", 16, 16},
    {":/Brevint/images/harddisk16.png", 16, 16},
    {":/Brevint/images/file_normal.png", 16, 16},
    {":/Brevint/images/file_normal_locked.png", 16, 16},
    {":/Brevint/images/file_current.png", 16, 16},
    {":/Brevint/images/file_current_locked.png", 16, 16},
    {":/Brevint/images/proj_normal16.png", 16, 16},
    {":/Brevint/images/proj_locked16.png", 16, 16},
    {":/Brevint/images/proj_cur_normal16.png", 16, 16},
    {":/Brevint/images/proj_cur_locked16.png", 16, 16},
    {":/Brevint/images/help16.png", 16, 16},
    {":/Brevint/images/about16.png", 16, 16},
    {":/Brevint/images/back.png", 32, 32},
    {":/Brevint/images/forward.png", 32, 32},
    {":/Brevint/images/back48.png", 48, 48},
    {":/Brevint/images/back_disabled48.png", 48, 48},
    {":/Brevint/images/forward48.png", 48, 48},
    {":/Brevint/images/forward_disabled48.png", 48, 48},
    {":/Brevint/images/up48.png", 48, 48},
    {":/Brevint/images/history48.png", 48, 48},
    {":/Brevint/images/backup48.png", 48, 48},
    {":/Brevint/images/arrow_left_green48.png", 48, 48},
    {":/Brevint/images/arrow_right_green48.png", 48, 48},
    {":/Brevint/images/OpenedArrow.png", 12, 13},
    {":/Brevint/images/ClosedArrow.png", 12, 13},
    {":/Brevint/images/mac.png", 92, 66},
    {":/Brevint/images/pc.png", 66, 66},
    {":/Brevint/images/splash.png", 348, 169},
    {":/Brevint/images/StripTexture.png", 456, 263},
    {":/Brevint/images/WindowBottomTexture.png", 50, 15},
    {":/Brevint/images/BrevintIcon.png", 128, 128},
    {":/Brevint/images/BrevintIcon1.png", 128, 128},
    {":/Brevint/images/orvant_logo.png", 100, 15},
    {":/Brevint/images/keld50th.png", 126, 128},
    {":/Brevint/images/orvant_installer_title.bmp", 500, 70},
};
} // namespace

TEST(ImagesTest, EveryImageLoadsByItsResourceNameAtItsSize)
{
    for (const ImageCase& c : kImages) {
        SCOPED_TRACE(c.path);
        // The resource path is given as Latin-1; a missing resource or a file that cannot be
        // decoded gives a null pixmap.
        const QPixmap pixmap(QString::fromLatin1(c.path));
        // A fatal assertion ends the whole test at the first image that does not load, so the
        // images after it in the table are not checked in that run.
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.width(), c.width);
        EXPECT_EQ(pixmap.height(), c.height);
    }
}

TEST(ImagesTest, ImagesAreDrawnNotBlank)
{
    for (const ImageCase& c : kImages) {
        SCOPED_TRACE(c.path);
        // Converting to ARGB32 makes pixel() return comparable 32-bit values whatever the stored
        // format is, including the palette formats a BMP or PNG may use.
        const QImage image = QImage(QString::fromLatin1(c.path)).convertToFormat(QImage::Format_ARGB32);
        // Each pixel is compared with the top-left one, and the scan stops at the first
        // difference. An image of one colour fails, and so does a null image, whose zero height
        // leaves varies false.
        bool varies = false;
        for (int y = 0; y < image.height() && !varies; ++y)
            for (int x = 0; x < image.width() && !varies; ++x)
                varies = image.pixel(x, y) != image.pixel(0, 0);
        EXPECT_TRUE(varies);
    }
}

TEST(ImagesTest, BackgroundTexturesAreOpaque)
{
    // The textures are tiled as backgrounds, so none of them may carry an alpha channel.
    for (const char* path : {":/Brevint/images/StripTexture.png", ":/OWidgets/images/StripTexture.png",
                             ":/OWidgets/images/StripTextureRed.png"})
        EXPECT_FALSE(QImage(QString::fromLatin1(path)).hasAlphaChannel()) << path;
}

TEST(ImagesTest, AnUnknownNameGivesANullPixmap)
{
    // A null pixmap is what the first test sees for a missing resource, so it must fail there
    // rather than load something.
    EXPECT_TRUE(QPixmap(QStringLiteral(":/Brevint/images/no-such-image.png")).isNull());
}
