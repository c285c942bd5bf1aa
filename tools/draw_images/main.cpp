// Draws every image the program and the widget library load, at the sizes the
// widgets rely on, and writes them as PNG (and one BMP) files:
//
//   QT_QPA_PLATFORM=offscreen build/tools/draw_images <repository top>
//
// writes <top>/OWidgets/images/ and <top>/Brevint/images/. The drawing is
// deterministic (fixed seeds), so running it again changes nothing unless the
// drawing code or the installed fonts changed.
//
// This file holds the table of every image and writes the files; the drawings
// sit beside it, one file per kind of image. Run from main() on the GUI thread.

#include "brand_art.h"
#include "large_icons.h"
#include "painting.h"
#include "small_icons.h"
#include "widget_parts.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <functional>
#include <vector>

using namespace NDrawImages;

namespace
{
using Draw = std::function<void(QPainter&, const QRectF&)>;

// One output file: the folder it goes under, its file name (whose extension also picks how it is
// written), its pixel size, and the callback that paints it into a rectangle at the origin of
// exactly that size.
struct ImageSpec
{
    // Joined into the path <top>/<folder>/images by WriteImage.
    QString folder; // "OWidgets" or "Brevint"
    QString name;
    int width;
    int height;
    Draw draw;
};

// Builds the full list in the order main() writes it. Several pictures are listed twice, under
// different names or in both folders, and each entry is drawn and saved on its own. An entry with
// the same folder and name as an earlier one would overwrite its file.
std::vector<ImageSpec> AllImages()
{
    const QString o = QStringLiteral("OWidgets");
    const QString b = QStringLiteral("Brevint");
    std::vector<ImageSpec> images;
    // Takes the name as a Latin-1 C string and moves the callback into the table; entries whose
    // name is built at run time use push_back directly.
    auto add = [&images](const QString& folder, const char* name, int w, int h, Draw draw) {
        images.push_back({folder, QString::fromLatin1(name), w, h, std::move(draw)});
    };
    // One colour for every expansion triangle and arrow in both folders. The closures capture it
    // by value, so it stays valid after this function returns.
    const QColor triangle(60, 64, 72);

    // The widget library's set.
    add(o, "expansion_triangle_closed.png", 9, 9, [=](QPainter& p, const QRectF& r) { DrawTriangle(p, r, false, triangle); });
    // The same drawing as the 12x13 arrows below; DrawTriangle fits its shape to each rectangle,
    // so only the size differs.
    add(o, "expansion_triangle_open.png", 9, 9, [=](QPainter& p, const QRectF& r) { DrawTriangle(p, r, true, triangle); });
    add(o, "MBMeterOff.png", 12, 81, [](QPainter& p, const QRectF& r) { DrawMeterColumn(p, r, false); });
    add(o, "MBMeterOn.png", 12, 81, [](QPainter& p, const QRectF& r) { DrawMeterColumn(p, r, true); });
    add(o, "MBRuler.png", 15, 81, DrawMeterRuler);
    add(o, "MeterVMOff.png", 7, 140, [](QPainter& p, const QRectF& r) { DrawMeterColumn(p, r, false); });
    add(o, "MeterVMOn.png", 7, 140, [](QPainter& p, const QRectF& r) { DrawMeterColumn(p, r, true); });
    add(o, "timecode.png", 186, 36, DrawTimecodePanel);
    // Each row yields two 31-pixel-high files, for example "Rewind.png" and "RewindActive.png".
    // RTZ and Record are 49 wide, the other four 43.
    const struct
    {
        const char* name;
        ETransportSymbol symbol;
        int width;
    } transport[] = {{"RTZ", ETransportSymbol::RTZ, 49},       {"Rewind", ETransportSymbol::Rewind, 43},
                     {"FF", ETransportSymbol::FF, 43},         {"Stop", ETransportSymbol::Stop, 43},
                     {"Play", ETransportSymbol::Play, 43},     {"Record", ETransportSymbol::Record, 49}};
    for (const auto& t : transport) {
        for (bool active : {false, true}) {
            // For t.name "Play" with active true this gives "PlayActive.png"; with active false it
            // gives "Play.png".
            const QString name = QString::fromLatin1(t.name) + (active ? QStringLiteral("Active") : QString()) + QStringLiteral(".png");
            // symbol and active are captured by value, so each closure keeps its own pair after
            // the loop and the local array are gone.
            const ETransportSymbol symbol = t.symbol;
            images.push_back({o, name, t.width, 31,
                              [=](QPainter& p, const QRectF& r) { DrawTransportButton(p, r, symbol, active); }});
        }
    }
    const QColor green(60, 176, 70);
    const QColor off(120, 124, 132);
    // Piece sizes: begin (B) and end (E) are 3 wide and the middle (M) is 6, all 15 high. D passes
    // down = true and U passes false. The off colour is written in its down state only.
    add(o, "ButtonMGreenDB.png", 3, 15, [=](QPainter& p, const QRectF& r) { DrawButtonPiece(p, r, green, true, 'B'); });
    add(o, "ButtonMGreenDE.png", 3, 15, [=](QPainter& p, const QRectF& r) { DrawButtonPiece(p, r, green, true, 'E'); });
    add(o, "ButtonMGreenDM.png", 6, 15, [=](QPainter& p, const QRectF& r) { DrawButtonPiece(p, r, green, true, 'M'); });
    add(o, "ButtonMGreenUB.png", 3, 15, [=](QPainter& p, const QRectF& r) { DrawButtonPiece(p, r, green, false, 'B'); });
    add(o, "ButtonMGreenUE.png", 3, 15, [=](QPainter& p, const QRectF& r) { DrawButtonPiece(p, r, green, false, 'E'); });
    add(o, "ButtonMGreenUM.png", 6, 15, [=](QPainter& p, const QRectF& r) { DrawButtonPiece(p, r, green, false, 'M'); });
    add(o, "ButtonMOffDB.png", 3, 15, [=](QPainter& p, const QRectF& r) { DrawButtonPiece(p, r, off, true, 'B'); });
    add(o, "ButtonMOffDE.png", 3, 15, [=](QPainter& p, const QRectF& r) { DrawButtonPiece(p, r, off, true, 'E'); });
    add(o, "ButtonMOffDM.png", 6, 15, [=](QPainter& p, const QRectF& r) { DrawButtonPiece(p, r, off, true, 'M'); });
    // The begin and end pieces are 8 high and the middle piece 16; DrawFaderTrack shapes each
    // piece to join the next.
    add(o, "faderVMB.png", 15, 8, [](QPainter& p, const QRectF& r) { DrawFaderTrack(p, r, 'B'); });
    add(o, "faderVMM.png", 15, 16, [](QPainter& p, const QRectF& r) { DrawFaderTrack(p, r, 'M'); });
    add(o, "faderVME.png", 15, 8, [](QPainter& p, const QRectF& r) { DrawFaderTrack(p, r, 'E'); });
    add(o, "faderVMC.png", 27, 14, DrawFaderCap);
    add(o, "knob_37.png", 37, 39, DrawKnob);
    add(o, "ClosedArrow.png", 12, 13, [=](QPainter& p, const QRectF& r) { DrawTriangle(p, r, false, triangle); });
    add(o, "OpenedArrow.png", 12, 13, [=](QPainter& p, const QRectF& r) { DrawTriangle(p, r, true, triangle); });
    add(o, "StripTexture.png", 456, 263, DrawStripTexture);
    add(o, "StripTextureRed.png", 256, 256, DrawStripTextureRed);
    add(o, "ORVANT.png", 100, 19, DrawOrvantLogo);
    add(o, "XQ-ZB7.png", 300, 159, DrawDevice);
    add(o, "xq-zb7-title.png", 168, 54, [](QPainter& p, const QRectF& r) { DrawTitleText(p, r, QStringLiteral("XQ-ZB7")); });

    // The application's set.
    add(b, "folder_closed.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawFolder(p, r, false); });
    add(b, "folder_opened.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawFolder(p, r, true); });
    // folder16.png repeats folder_opened.png, and folder_closed16.png repeats folder_closed.png,
    // under the names the application also loads.
    add(b, "folder16.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawFolder(p, r, true); });
    add(b, "folder_closed16.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawFolder(p, r, false); });
    add(b, "harddisk16.png", 16, 16, DrawHardDisk);
    add(b, "file_normal.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawFile(p, r, false, false); });
    add(b, "file_normal_locked.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawFile(p, r, false, true); });
    add(b, "file_current.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawFile(p, r, true, false); });
    add(b, "file_current_locked.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawFile(p, r, true, true); });
    add(b, "proj_normal16.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawProject(p, r, false, false); });
    add(b, "proj_locked16.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawProject(p, r, false, true); });
    add(b, "proj_cur_normal16.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawProject(p, r, true, false); });
    add(b, "proj_cur_locked16.png", 16, 16, [](QPainter& p, const QRectF& r) { DrawProject(p, r, true, true); });
    // help16 and about16 share both colours and differ only in the glyph.
    add(b, "help16.png", 16, 16, [](QPainter& p, const QRectF& r) {
        DrawRoundBadge(p, r, QColor(120, 180, 255), QColor(20, 80, 170), QStringLiteral("?"));
    });
    add(b, "about16.png", 16, 16, [](QPainter& p, const QRectF& r) {
        DrawRoundBadge(p, r, QColor(120, 180, 255), QColor(20, 80, 170), QStringLiteral("i"));
    });
    // The back images pass 180 and the forward images 0. Only the 48-pixel back and forward
    // buttons also get a disabled version.
    add(b, "back.png", 32, 32, [](QPainter& p, const QRectF& r) { DrawNavButton(p, r, 180, true); });
    add(b, "forward.png", 32, 32, [](QPainter& p, const QRectF& r) { DrawNavButton(p, r, 0, true); });
    add(b, "back48.png", 48, 48, [](QPainter& p, const QRectF& r) { DrawNavButton(p, r, 180, true); });
    add(b, "back_disabled48.png", 48, 48, [](QPainter& p, const QRectF& r) { DrawNavButton(p, r, 180, false); });
    add(b, "forward48.png", 48, 48, [](QPainter& p, const QRectF& r) { DrawNavButton(p, r, 0, true); });
    add(b, "forward_disabled48.png", 48, 48, [](QPainter& p, const QRectF& r) { DrawNavButton(p, r, 0, false); });
    add(b, "up48.png", 48, 48, [](QPainter& p, const QRectF& r) { DrawNavButton(p, r, -90, true); });
    add(b, "history48.png", 48, 48, DrawHistory);
    add(b, "backup48.png", 48, 48, DrawBackupAll);
    add(b, "arrow_left_green48.png", 48, 48, [](QPainter& p, const QRectF& r) { DrawGreenArrow(p, r, false); });
    add(b, "arrow_right_green48.png", 48, 48, [](QPainter& p, const QRectF& r) { DrawGreenArrow(p, r, true); });
    // Separate copies of the widget library's arrows, drawn the same way into the application's
    // folder.
    add(b, "OpenedArrow.png", 12, 13, [=](QPainter& p, const QRectF& r) { DrawTriangle(p, r, true, triangle); });
    add(b, "ClosedArrow.png", 12, 13, [=](QPainter& p, const QRectF& r) { DrawTriangle(p, r, false, triangle); });
    add(b, "mac.png", 92, 66, DrawMac);
    add(b, "pc.png", 66, 66, DrawPc);
    add(b, "splash.png", 348, 169, DrawSplash);
    add(b, "StripTexture.png", 456, 263, DrawStripTexture);
    add(b, "WindowBottomTexture.png", 50, 15, DrawWindowBottomTexture);
    // The two application icons differ only in their accent colour.
    add(b, "BrevintIcon.png", 128, 128, [](QPainter& p, const QRectF& r) { DrawAppIcon(p, r, QColor(70, 200, 90)); });
    add(b, "BrevintIcon1.png", 128, 128, [](QPainter& p, const QRectF& r) { DrawAppIcon(p, r, QColor(70, 150, 240)); });
    add(b, "orvant_logo.png", 100, 15, DrawOrvantLogo);
    add(b, "keld50th.png", 126, 128, DrawAnniversary);
    // The only .bmp entry; WriteImage renders it on white without an alpha channel.
    add(b, "orvant_installer_title.bmp", 500, 70, DrawInstallerTitle);
    return images;
}

// Stops at the first pixel whose alpha is not 255. An image with no pixels counts as solid.
bool IsSolid(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 255)
                return false;
    return true;
}

// Returns false when the folder cannot be created or the file cannot be saved. Each call paints
// into a fresh image and painter, so no transform or state carries over from one image to the
// next.
bool WriteImage(const QString& top, const ImageSpec& spec)
{
    // The check is case-sensitive, so a name ending in ".BMP" would be rendered with transparency.
    const bool opaque = spec.name.endsWith(QStringLiteral(".bmp"));
    QImage image(spec.width, spec.height, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    // A freshly constructed QImage holds uninitialised memory, so it must be filled first. BMP
    // output gets white under anything drawn partly transparent; every other image starts fully
    // transparent.
    image.fill(opaque ? Qt::white : Qt::transparent);
    {
        // The painter lives in its own scope so that painting has ended before the image is
        // checked, converted and saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The drawings scale from r.width() and assume an origin of (0, 0), so the rectangle must
        // match the image exactly.
        spec.draw(painter, QRectF(0, 0, spec.width, spec.height));
    }
    const QString folder = top + QLatin1Char('/') + spec.folder + QStringLiteral("/images");
    // mkpath creates any missing parent folders and also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return false;
    // Textures without any transparency are written without an alpha channel.
    const bool solid = opaque || IsSolid(image);
    // Solid images drop the alpha channel (RGB888). The others are converted from premultiplied to
    // straight ARGB32 before saving. save() picks the file format from the extension.
    const QImage out = solid ? image.convertToFormat(QImage::Format_RGB888) : image.convertToFormat(QImage::Format_ARGB32);
    return out.save(folder + QLatin1Char('/') + spec.name);
}
} // namespace

// Exit codes are 0 when every file is written, 1 when any write fails and 2 on wrong usage.
int main(int argc, char* argv[])
{
    // Only fills in offscreen when the variable is unset or empty, so a platform the caller chose
    // is kept. It must be set before QGuiApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The argument count is checked after the application object exists, because QGuiApplication
    // takes out the Qt options it recognises and lowers argc.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <repository top>\n", argv[0]);
        return 2;
    }
    const QString top = QString::fromLocal8Bit(argv[1]);
    int failures = 0;
    // A failed file does not stop the run: the remaining files are still written, and each failure
    // is reported.
    for (const ImageSpec& spec : AllImages()) {
        if (!WriteImage(top, spec)) {
            std::fprintf(stderr, "could not write %s/images/%s\n", qPrintable(spec.folder), qPrintable(spec.name));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
