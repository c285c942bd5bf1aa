/*
 * Wraps the Fusion style and sets every layout margin and spacing to zero, leaving all other
 * metrics to Fusion.
 */
#include "Brevint/CBVTStyle.h"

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
        // Layouts that want gaps must set them themselves, as the main window's outer layout does.
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
