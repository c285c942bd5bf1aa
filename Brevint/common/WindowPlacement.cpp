#include "Brevint/common/WindowPlacement.h"

#include <QPoint>
#include <QWidget>
#include <QWindow>

void MoveFrameTo(QWidget& window, const QPoint& framePosition)
{
    window.move(framePosition);
    QWindow* handle = window.windowHandle();
    const bool frameUnknown = window.frameGeometry().topLeft() == window.geometry().topLeft();
    if (handle && window.testAttribute(Qt::WA_WState_Created) && frameUnknown) {
        // Asks the window manager to put the frame at the point (north-west
        // gravity) rather than the client area (static gravity). A hidden
        // widget's resize has not reached its native window yet; the native
        // window takes the widget's geometry now, so that showing the widget
        // finds nothing to change and leaves the request as it is.
        handle->resize(window.size());
        handle->setFramePosition(framePosition);
    }
}
