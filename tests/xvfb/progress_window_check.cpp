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
#include "tests/xvfb/ShownWindow.h"

#include <QLabel>
#include <QLayout>

int main(int argc, char** argv)
{
    // The main window reaches the process-wide console link; this one must
    // not connect to the program's emulated consoles.
    qunsetenv("BREVINT_MIDI_LOOPBACK");
    CLookAlikeApplication application(argc, argv);
    QImage shot;
    if (const int status = GrabForTextCheck(argc, argv, shot); status != 0)
        return status;

    // Never shown: drawn off the screen, so the run's window searches see
    // only the program's windows.
    CMainWindow window;
    CProgressWidget* progress = window.progressWidget();
    progress->SetLabel(argv[3]);
    QCoreApplication::processEvents();
    progress->layout()->activate();
    const QImage reference = progress->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QLabel* label = progress->findChild<QLabel*>();
    if (!label)
        return 1;
    return SameWithin(shot, reference, label->geometry(), "the text") ? 0 : 1;
}
