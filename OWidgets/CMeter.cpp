#include "OWidgets/CMeter.h"

#include "core/CParmRegistry.h"

#include <QPainter>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace NOrvant
{
namespace
{
const QString kImagePrefix = QStringLiteral(":/OWidgets/images/");

struct SScalePoint
{
    double db;
    double fraction;
};
constexpr SScalePoint kScale[] = {{-48, 0.0}, {-42, 0.05}, {-28, 0.2}, {-20, 0.3}, {-8, 0.6}, {0, 1.0}};

constexpr double kUnboundMinDb = -100.0;
constexpr double kBoundMinDb = -48.0;
constexpr int kPollMilliseconds = 40;

// The top row of a bar lit to `db` in an image `height` rows tall.
int TopRowOf(double db, int height) { return int(std::trunc(height - height * MeterScaleFromDb(db))); }
// An index the parameter refuses (a slot or meter it does not have) reads as
// nothing, not as 0 dB.
bool ReadDb(const CRefHandle<CParm>& parm, const CIndex& index, double& db)
{
    if (!parm)
        return false;
    CParmValue value;
    parm->GetValue(value, index);
    db = value.GetDouble();
    return value.GetType() != CParmValue::kEmpty;
}
} // namespace

double MeterScaleFromDb(double db)
{
    const SScalePoint* previous = &kScale[0];
    for (const SScalePoint& point : kScale) {
        if (&point == previous)
            continue;
        if (db <= point.db)
            return previous->fraction + (db - previous->db) / (point.db - previous->db) * (point.fraction - previous->fraction);
        previous = &point;
    }
    return 1.0;
}

CMeter::CMeter(QWidget* parent, int meterCount, int metersPerGroup, int firstIndex, bool bridgeStyle, int consoleSlot,
               int levelParmId, int peakParmId)
    : QWidget(parent)
    , levelParmId(levelParmId)
    , m_meterCount(std::clamp(meterCount, 1, kMaxMeters))
    , m_metersPerGroup(std::max(metersPerGroup, 1))
    , m_firstIndex(firstIndex)
    , m_consoleSlot(consoleSlot)
    , m_peakParmId(peakParmId)
{
    const bool bound = m_firstIndex != -1;
    if (bound) {
        m_minDb = kBoundMinDb;
        const CRefHandle<CParm> level = GetParmRegistry().GetParm(levelParmId);
        m_maxDb = level ? level->GetDoubleMax(CIndex(std::uint16_t(m_consoleSlot), std::uint16_t(m_firstIndex))) : 0.0;
    } else {
        m_minDb = kUnboundMinDb;
    }
    m_levels.fill(m_minDb);
    m_peaks.fill(m_minDb);

    if (bridgeStyle) {
        m_offImage = QPixmap(kImagePrefix + QStringLiteral("MBMeterOff.png"));
        m_onImage = QPixmap(kImagePrefix + QStringLiteral("MBMeterOn.png"));
        m_rulerImage = QPixmap(kImagePrefix + QStringLiteral("MBRuler.png"));
        m_gap = m_offImage.width() / 2;
        m_groupGap = m_offImage.width() + m_gap;
    } else {
        m_offImage = QPixmap(kImagePrefix + QStringLiteral("MeterVMOff.png"));
        m_onImage = QPixmap(kImagePrefix + QStringLiteral("MeterVMOn.png"));
    }
    ComputePositions();
    setFixedSize(m_xPos[m_meterCount - 1] + m_offImage.width() + m_gap, m_offImage.height());
    DrawBase();
    // Every paint covers the whole widget, so nothing beneath needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (bound)
        m_timerId = startTimer(kPollMilliseconds);
}

CMeter::~CMeter() = default;

void CMeter::Store(std::array<double, kMaxMeters>& values, double db, int meter)
{
    if (isHidden() || meter < 0 || meter >= m_meterCount || db == values[meter])
        return;
    values[meter] = std::clamp(db, m_minDb, m_maxDb);
}

void CMeter::SetLevel(double db, int meter) { Store(m_levels, db, meter); }

void CMeter::SetPeak(double db, int meter) { Store(m_peaks, db, meter); }

void CMeter::PollParameters()
{
    if (m_firstIndex == -1)
        return;
    CParmRegistry& registry = GetParmRegistry();
    const CRefHandle<CParm> level = registry.GetParm(levelParmId);
    const CRefHandle<CParm> peak = registry.GetParm(m_peakParmId);
    double db = 0;
    for (int i = 0; i < m_meterCount; ++i) {
        const CIndex index(std::uint16_t(m_consoleSlot), std::uint16_t(m_firstIndex + i));
        if (ReadDb(level, index, db))
            SetLevel(db, i);
        if (ReadDb(peak, index, db))
            SetPeak(db, i);
    }
}

int CMeter::GroupCount() const { return (m_meterCount + m_metersPerGroup - 1) / m_metersPerGroup; }

int CMeter::MetersInGroup(int group) const { return std::min(m_meterCount - group * m_metersPerGroup, m_metersPerGroup); }

int CMeter::GroupWidth(int group) const { return RulerWidth() + MetersInGroup(group) * (ImageWidth() + m_gap); }

void CMeter::ComputePositions()
{
    const int pitch = ImageWidth() + m_gap;
    m_xPos.resize(m_meterCount);
    for (int i = 0; i < m_meterCount; ++i) {
        const int group = i / m_metersPerGroup;
        m_xPos[i] = group * m_groupGap + i * pitch + RulerWidth() * (group + 1);
    }
}

void CMeter::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) {
        QWidget::timerEvent(event);
        return;
    }
    if (!isVisible())
        return;
    PollParameters();
    update();
}

void CMeter::DrawBase()
{
    m_base = QPixmap(size());
    m_base.fill(Qt::black);
    if (m_rulerImage.isNull())
        return;
    QPainter painter(&m_base);
    for (int i = 0; i < m_meterCount; i += m_metersPerGroup)
        painter.drawPixmap(m_xPos[i] - m_rulerImage.width(), 0, m_rulerImage);
}

// Each row of the meter is drawn once, from the lit image where the bar or the
// peak line is and from the unlit one elsewhere: the same picture as the unlit
// image overdrawn by the peak line and then by the bar, at a third of the cost.
void CMeter::DrawMeter(QPainter& painter, int meter) const
{
    const int x = m_xPos[meter];
    const int width = m_onImage.width();
    const int height = m_offImage.height();
    // A value at the minimum draws nothing; a row at or below the bottom (an
    // unbound level under -48 dB) lights nothing either.
    const int barTop = m_levels[meter] > m_minDb ? std::min(TopRowOf(m_levels[meter], height), height) : height;
    int peakTop = barTop;
    int peakEnd = barTop;
    if (m_peaks[meter] > m_minDb) {
        peakTop = std::min(std::max(TopRowOf(m_peaks[meter], height), 0), barTop);
        peakEnd = std::min(peakTop + 2, barTop);
    }
    // A source height of 0 would mean the whole image, so empty parts are skipped.
    const auto copy = [&](const QPixmap& image, int top, int end) {
        if (end > top)
            painter.drawPixmap(x, top, image, 0, top, width, end - top);
    };
    copy(m_offImage, 0, peakTop);
    copy(m_onImage, peakTop, peakEnd);
    copy(m_offImage, peakEnd, barTop);
    copy(m_onImage, barTop, height);
}

void CMeter::paintEvent(QPaintEvent*)
{
    // The window's backing store is the off-screen buffer, copied to the screen
    // in one piece, so a repaint never flickers without a pixmap of our own.
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_base);
    for (int i = 0; i < m_meterCount; ++i)
        DrawMeter(painter, i);
}
} // namespace NOrvant
