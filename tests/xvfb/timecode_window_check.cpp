// Compares the real program's "Timecode/Transport" window on an X display
// with the same window drawn here, for the Xvfb runs:
//   timecode_window_check WINDOW_ID OUT.png normal|big HH:MM:SS:FF STATUS
// Saves what WINDOW_ID shows into OUT.png, then draws a timecode window of
// its own at the grab's size: its display in that mode, showing a full frame
// of that time, and its lamps lit as that transport status says. Exit code 0
// when the two are equal pixel for pixel, 1 when not (or nothing was grabbed).

#include "Brevint/common/CBVTStyle.h"
#include "Brevint/timecode/CTimecodeWindow.h"
#include "Brevint/app/StartupResources.h"
#include "OWidgets/CTransport.h"
#include "tests/xvfb/ShownWindow.h"
#include "timecode/CMTCTimeUnit.h"

#include <QApplication>
#include <QImage>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
struct COptions
{
    WId window = 0;
    QString out;
    bool big = false;
    std::array<std::uint8_t, 10> fullFrame{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0, 0, 0, 0, 0xF7};
    int status = 0;
};

bool ParseOptions(int argc, char** argv, COptions& options)
{
    if (argc != 6)
        return false;
    bool ok = false;
    options.window = QString::fromLocal8Bit(argv[1]).toULongLong(&ok);
    options.out = QString::fromLocal8Bit(argv[2]);
    const QString mode = QString::fromLocal8Bit(argv[3]);
    options.big = mode == QLatin1String("big");
    int t[4];
    if (!ok || (!options.big && mode != QLatin1String("normal")) ||
        std::sscanf(argv[4], "%d:%d:%d:%d", &t[0], &t[1], &t[2], &t[3]) != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        options.fullFrame[5 + i] = static_cast<std::uint8_t>(t[i]);
    options.status = std::atoi(argv[5]);
    return true;
}

// The window as the program would show it in that state.
QImage Reference(CTimecodeWindow& window, const COptions& options, const QSize& size)
{
    window.mtcUnit()->DecodeFullFrame(options.fullFrame.data(), options.fullFrame.size());
    window.transport()->SetLamps(options.status);
    // As the program restores the stored mode once its style is set.
    window.SetDisplayMode(options.big);
    if (options.big)
        window.resize(size);
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}
} // namespace

int main(int argc, char** argv)
{
    // The window reaches the process-wide console link; this one must not
    // connect to the program's emulated consoles.
    qunsetenv("BREVINT_MIDI_LOOPBACK");
    InstallProgramResources();
    QApplication application(argc, argv);
    InstallFontSubstitutions();
    // Built before the program's style is set, as the main window builds it:
    // its normal size comes from the default style.
    CTimecodeWindow window(nullptr, Qt::Window);
    application.setStyle(new CBVTStyle);

    COptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s WINDOW_ID OUT.png normal|big HH:MM:SS:FF STATUS\n", argv[0]);
        return 2;
    }
    const QImage shot = GrabShownWindow(options.window, options.out);
    if (shot.isNull())
        return 1;
    const QImage reference = Reference(window, options, shot.size());
    return SameWithin(shot, reference, shot.rect(), "the window") ? 0 : 1;
}
