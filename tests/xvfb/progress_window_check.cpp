// Whether the real program's progress window on an X display shows a text,
// for the Xvfb runs:
//   progress_window_check WINDOW_ID OUT.png TEXT
//   progress_window_check --tip TIP_WINDOW_ID OUT.png TEXT
// The first saves what WINDOW_ID shows into OUT.png, then gives the main
// window's own progress window, built here as the program builds it, that
// text and compares the two wherever the text stands, pixel for pixel (the
// bar and the button may show anything). Beforehand it makes sure that its
// own window shows every character of the text but the middles of the names
// it shortened, all within the label: what the first lines alone show, or a
// text cut off at the label's edge, never passes.
// The second compares the tip window the program shows over the status line
// (TIP_WINDOW_ID, saved into OUT.png) with the tip this helper's progress
// window shows for that text: the whole text, the middles of names included.
// Exit code 0 when they are equal, 1 when not (or nothing was grabbed), 2
// for arguments that do not fit.

#include "Brevint/mainwindow/CMainWindow.h"
#include "Brevint/common/CProgressWidget.h"
#include "Brevint/common/ShortenedNames.h"
#include "tests/xvfb/LookAlikeApplication.h"
#include "tests/xvfb/ShownWindow.h"

#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QToolTip>

#include <cstdio>
#include <cstring>

namespace
{
// Whether `shown` is `whole` with only middles of it left out, each where
// an ellipsis stands.
bool ShowsAllButCutMiddles(const QString& whole, const QString& shown)
{
    const QStringList pieces = shown.split(QChar(0x2026));
    if (!whole.startsWith(pieces.first()) || !whole.endsWith(pieces.last()))
        return false;
    qsizetype at = pieces.first().size();
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        // A cut leaves out at least one character.
        const qsizetype found = i + 1 == pieces.size() ? whole.size() - pieces.last().size()
                                                       : whole.indexOf(pieces[i], at + 1);
        if (found <= at)
            return false;
        at = found + pieces[i].size();
    }
    return at == whole.size();
}

// Whether the label shows the text as far as a reader of the window can
// tell: whole but for cut middles, within its room.
bool ShowsWhole(const QLabel& label, const QString& whole)
{
    const QString shown = label.text();
    if (!ShowsAllButCutMiddles(whole, shown)) {
        std::fprintf(stderr, "the window shows \"%s\", not all of the text\n", qPrintable(shown));
        return false;
    }
    const QFontMetrics metrics(label.font());
    const QRect room = label.contentsRect();
    if (!FitsInLines(shown, metrics, room.width(), room.height() / metrics.lineSpacing())) {
        std::fprintf(stderr, "the text does not fit in the window: \"%s\"\n", qPrintable(shown));
        return false;
    }
    return true;
}

// The tip over the label, as a user's hover would bring it.
QImage TipOver(QLabel& label)
{
    const QPoint inside(5, 5);
    QHelpEvent help(QEvent::ToolTip, inside, label.mapToGlobal(inside));
    QCoreApplication::sendEvent(&label, &help);
    QCoreApplication::processEvents();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible()) {
            const QImage tip = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QToolTip::hideText();
            return tip;
        }
    }
    return {};
}
} // namespace

int main(int argc, char** argv)
{
    // The main window reaches the process-wide console link; this one must
    // not connect to the program's emulated consoles.
    qunsetenv("BREVINT_MIDI_LOOPBACK");
    CLookAlikeApplication application(argc, argv);
    const bool tip = argc > 1 && std::strcmp(argv[1], "--tip") == 0;
    if (tip) {
        --argc;
        ++argv;
    }
    // Grabbed first: nothing of this helper's own can cover it yet.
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
    QLabel* label = progress->findChild<QLabel*>();
    if (!label)
        return 1;
    const QString whole = QString::fromLatin1(argv[3]);
    if (tip) {
        const QImage reference = TipOver(*label);
        if (reference.isNull()) {
            std::fprintf(stderr, "no tip to compare with\n");
            return 1;
        }
        return SameWithin(shot, reference, reference.rect(), "the tip") ? 0 : 1;
    }
    if (!ShowsWhole(*label, whole))
        return 1;
    const QImage reference = progress->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return SameWithin(shot, reference, label->geometry(), "the text") ? 0 : 1;
}
