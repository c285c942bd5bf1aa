// Saves what an X window shows, for the Xvfb runs of the real program:
//   grab_window OUT.png WINDOW_ID [LIT.png UNLIT.png]
// With the two images it succeeds only when the grab holds at least
// kLitPixels pixels of a colour that LIT has and UNLIT has not: meter segments
// that are lit, told apart from dark ones and from the rest of the window.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>

#include <cstdio>

namespace {

constexpr int kLitPixels = 20;

QSet<QRgb> ColoursOf(const QImage& image)
{
    QSet<QRgb> colours;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            colours.insert(rgb.pixel(x, y));
    return colours;
}

int CountLitPixels(const QImage& grab, const QImage& lit, const QImage& unlit)
{
    QSet<QRgb> litOnly = ColoursOf(lit);
    litOnly.subtract(ColoursOf(unlit));
    const QImage rgb = grab.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            count += litOnly.contains(rgb.pixel(x, y)) ? 1 : 0;
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s OUT.png WINDOW_ID [LIT.png UNLIT.png]\n", argv[0]);
        return 2;
    }
    bool ok = false;
    const WId window = QString::fromLocal8Bit(argv[2]).toULongLong(&ok);
    if (!ok)
        return 2;
    const QImage grab = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
    if (grab.isNull() || !grab.save(QString::fromLocal8Bit(argv[1])))
        return 1;
    if (argc == 3)
        return 0;
    const QImage lit(QString::fromLocal8Bit(argv[3]));
    const QImage unlit(QString::fromLocal8Bit(argv[4]));
    if (lit.isNull() || unlit.isNull())
        return 2;
    return CountLitPixels(grab, lit, unlit) >= kLitPixels ? 0 : 1;
}
