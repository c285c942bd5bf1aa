/*
 * Stores the main widget as the link layer's receiver and reads it back by qobject_cast, which
 * yields null when that receiver is not a widget.
 */
#include "Brevint/mainwindow/MainWidget.h"

#include "link/CProjectEvent.h"

#include <QWidget>

QWidget* MainWidget() { return qobject_cast<QWidget*>(MainWidgetReceiver()); }

void SetMainWidget(QWidget* widget) { SetMainWidgetReceiver(widget); }

void CentreOverMainWidget(QWidget& widget) { CentreOver(widget, MainWidget()); }

void CentreOver(QWidget& widget, const QWidget* over)
{
    if (!over)
        return;
    widget.move(over->x() + over->width() / 2 - widget.width() / 2,
                over->y() + over->height() / 2 - widget.height() / 2);
}
