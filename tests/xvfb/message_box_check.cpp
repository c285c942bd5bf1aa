// Whether a message box of the real program on an X display shows a text,
// for the Xvfb runs:
//   message_box_check WINDOW_ID OUT.png TEXT
// Saves what WINDOW_ID shows into OUT.png, then draws a warning box with that
// text and an OK button, as the program's prompts fill it, and compares the
// two where the text stands, pixel for pixel. A text that its own box can
// not show whole (cut off at the box's side or bottom) never passes. Exit
// code 0 when they are equal, 1 when not (or nothing was grabbed).

#include "Brevint/common/CWidgetPrompt.h"
#include "tests/xvfb/LookAlikeApplication.h"
#include "tests/xvfb/ShownWindow.h"

#include <QLabel>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char** argv)
{
    CLookAlikeApplication application(argc, argv);
    QImage shot;
    if (const int status = GrabForTextCheck(argc, argv, shot); status != 0)
        return status;

    // Laid out as a shown box is, but never on the screen: the run's window
    // searches see only the program's windows.
    QMessageBox box(QMessageBox::Warning, QString(), QString(), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setText(CWidgetPrompt::PlainBoxText(box, QString::fromUtf8(argv[3])));
    box.setAttribute(Qt::WA_DontShowOnScreen);
    box.show();
    QCoreApplication::processEvents();
    const QImage reference = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QLabel* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return 1;
    // What a box cut off (a word running out of its side, lines out of its
    // bottom) is no text of it, however alike the two boxes look.
    const QRect room = label->contentsRect();
    const QRect needed = label->fontMetrics().boundingRect(room, Qt::TextWordWrap, label->text());
    if (needed.width() > room.width() || needed.height() > room.height()) {
        std::fprintf(stderr, "the box can not show the text whole: it needs %dx%d, it has %dx%d\n", needed.width(),
                     needed.height(), room.width(), room.height());
        return 1;
    }
    return SameWithin(shot, reference, label->geometry(), "the text") ? 0 : 1;
}
