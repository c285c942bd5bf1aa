#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QWidget>

#include "core/CParmRegistry.h"

namespace meter_test
{
// Parameter ids as the console link writes them: regular, peak and average
// levels of ten console slots by 102 meters, -100 to 0 dB.
constexpr int kLevel = 10;
constexpr int kPeak = 11;
constexpr int kAverage = 12;

inline void RegisterLevelParameters()
{
    for (int id : {kLevel, kPeak, kAverage})
        GetParmRegistry().EnsureParm(CParmDescriptor(id, "Level", -100.0, 0.0, -100.0, CIndex(10, 102), CParmLabelList("dB")));
}

inline void SetLevel(int id, int slot, int meter, double db)
{
    GetParmRegistry().GetParm(id)->SetDouble(CIndex(std::uint16_t(slot), std::uint16_t(meter)), db);
}

// The widget as it paints itself, in one format for comparisons.
inline QImage Grab(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

inline QImage Load(const char* name)
{
    return QImage(QStringLiteral(":/OWidgets/images/") + QLatin1String(name)).convertToFormat(QImage::Format_RGB32);
}

// Whether `part` equals the rectangle of `whole` at (x, y) of part's size.
inline bool RegionEquals(const QImage& whole, int x, int y, const QImage& part)
{
    return whole.copy(x, y, part.width(), part.height()) == part;
}

// Pumps events until the condition holds or the bound passes.
template <class Condition>
bool WaitFor(Condition condition, int milliseconds = 5000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
} // namespace meter_test
