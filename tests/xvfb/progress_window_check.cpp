// Whether the real program's progress window on an X display shows a text,
// for the Xvfb runs:
//   progress_window_check WINDOW_ID OUT.png TEXT
// Saves what WINDOW_ID shows into OUT.png, then gives the main window's own
// progress window, built here as the program builds it, that text and
// compares the two where the text stands, pixel for pixel (the bar and the
// button may show anything). Exit code 0 when they are equal, 1 when not
// (or nothing was grabbed).

#include "Brevint/mainwindow/CMainWindow.h"
#include "Brevint/common/CProgressWidget.h"
#include "tests/xvfb/LookAlikeApplication.h"

#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv)
{
    // The main window reaches the process-wide console link; this one must
    // not connect to the program's emulated consoles.
    qunsetenv("BREVINT_MIDI_LOOPBACK");
    CLookAlikeApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s WINDOW_ID OUT.png TEXT\n", argv[0]);
        return 2;
    }
    bool ok = false;
    const WId shown = QString::fromLocal8Bit(argv[1]).toULongLong(&ok);
    if (!ok)
        return 2;
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(shown).toImage().convertToFormat(QImage::Format_RGB32);
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[2]), "PNG"))
        return 1;

    // Never shown: drawn off the screen, so the run's window searches see
    // only the program's windows.
    CMainWindow window;
    CProgressWidget* progress = window.progressWidget();
    progress->SetLabel(argv[3]);
    QCoreApplication::processEvents();
    progress->layout()->activate();
    const QImage reference = progress->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QLabel* label = progress->findChild<QLabel*>();
    if (!label || reference.size() != shot.size()) {
        std::fprintf(stderr, "window %dx%d, expected %dx%d\n", shot.width(), shot.height(), reference.width(),
                     reference.height());
        return 1;
    }
    const QRect area = label->geometry();
    int different = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            different += shot.pixel(x, y) != reference.pixel(x, y) ? 1 : 0;
    if (different != 0) {
        std::fprintf(stderr, "%d pixels of the text differ\n", different);
        return 1;
    }
    return 0;
}
