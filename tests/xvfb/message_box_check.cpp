// Whether a message box of the real program on an X display shows a text,
// for the Xvfb runs:
//   message_box_check WINDOW_ID OUT.png TEXT
// Saves what WINDOW_ID shows into OUT.png, then draws a warning box with that
// text and an OK button, as the program's prompts fill it, and compares the
// two where the text stands, pixel for pixel. Exit code 0 when they are
// equal, 1 when not (or nothing was grabbed).

#include "tests/xvfb/LookAlikeApplication.h"

#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv)
{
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

    // Laid out as a shown box is, but never on the screen: the run's window
    // searches see only the program's windows.
    QMessageBox box(QMessageBox::Warning, QString(), QString::fromUtf8(argv[3]), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setAttribute(Qt::WA_DontShowOnScreen);
    box.show();
    QCoreApplication::processEvents();
    const QImage reference = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QLabel* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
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
