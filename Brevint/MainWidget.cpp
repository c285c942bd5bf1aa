/*
 * Keeps one process-wide guarded pointer to the main widget and centres other widgets over it.
 */
#include "Brevint/MainWidget.h"

#include <QPointer>
#include <QWidget>

namespace
{
QPointer<QWidget>& MainWidgetPointer()
{
    // A QPointer resets to null when its widget is destroyed, so MainWidget() then returns null
    // and centring does nothing.
    static QPointer<QWidget> mainWidget;
    return mainWidget;
}
} // namespace

QWidget* MainWidget() { return MainWidgetPointer().data(); }

void SetMainWidget(QWidget* widget) { MainWidgetPointer() = widget; }

void CentreOverMainWidget(QWidget& widget)
{
    const QWidget* main = MainWidget();
    if (!main)
        return;
    widget.move(main->x() + main->width() / 2 - widget.width() / 2,
                main->y() + main->height() / 2 - widget.height() / 2);
}
