#include "Brevint/common/CBVTStyle.h"

#include <QMessageBox>
#include <QStyleFactory>

CBVTStyle::CBVTStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

int CBVTStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_LayoutLeftMargin:
    case PM_LayoutTopMargin:
    case PM_LayoutRightMargin:
    case PM_LayoutBottomMargin:
    case PM_LayoutHorizontalSpacing:
    case PM_LayoutVerticalSpacing:
        // A message box lays itself out from these metrics and sets none of
        // its own: without them its icon, text and buttons touch its edges.
        if (qobject_cast<const QMessageBox*>(widget))
            return QProxyStyle::pixelMetric(metric, option, widget);
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
