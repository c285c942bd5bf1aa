#pragma once

#include <QProxyStyle>

// The application style: Fusion, except that layouts start with no margins and
// no spacing, so every layout of the program sets its own. Message boxes,
// whose layouts Qt builds, keep Fusion's.
class CBVTStyle : public QProxyStyle
{
public:
    CBVTStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};
