#pragma once

// What the Xvfb runs' window checks share: the grab of a window the real
// program shows, and its comparison with the check's own drawing of it.
// Called on the check's main thread, once its application exists.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>

#include <cstdio>

// The window with that X id as it shows, also saved into `out` (PNG); null
// when nothing was grabbed or saved.
inline QImage GrabShownWindow(WId window, const QString& out)
{
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
    if (shot.isNull() || !shot.save(out, "PNG"))
        return {};
    return shot;
}

// The arguments "WINDOW_ID OUT.png TEXT" of a check of a window's text: the
// window's grab into `shot` (and OUT.png), and 0; else the check's exit
// code: 2 for arguments that do not fit, 1 when nothing was grabbed.
inline int GrabForTextCheck(int argc, char** argv, QImage& shot)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s WINDOW_ID OUT.png TEXT\n", argv[0]);
        return 2;
    }
    bool ok = false;
    const WId shown = QString::fromLocal8Bit(argv[1]).toULongLong(&ok);
    if (!ok)
        return 2;
    shot = GrabShownWindow(shown, QString::fromLocal8Bit(argv[2]));
    return shot.isNull() ? 1 : 0;
}

// Whether the shot has the reference's size and its pixels within `area`;
// says on stderr why not, naming the area `what`.
inline bool SameWithin(const QImage& shot, const QImage& reference, const QRect& area, const char* what)
{
    if (reference.size() != shot.size()) {
        std::fprintf(stderr, "window %dx%d, expected %dx%d\n", shot.width(), shot.height(), reference.width(),
                     reference.height());
        return false;
    }
    int different = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            different += shot.pixel(x, y) != reference.pixel(x, y) ? 1 : 0;
    if (different != 0) {
        std::fprintf(stderr, "%d pixels of %s differ\n", different, what);
        return false;
    }
    return true;
}
