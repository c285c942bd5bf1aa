#pragma once

#include <QPixmap>
#include <QWidget>

#include <array>
#include <vector>

namespace NOrvant
{
// The fraction of a bar's height that a level in dB lights: piecewise linear
// through (-48, 0), (-42, 0.05), (-28, 0.2), (-20, 0.3), (-8, 0.6), (0, 1);
// 1 above 0 dB, and below -48 dB the first segment goes on below zero.
double MeterScaleFromDb(double db);

// A horizontal row of vertical bar meters with peak-hold lines, drawn from the
// widget images. A bound row (first index >= 0) reads two parameters every
// 40 ms while it is visible: levelParmId into the bars and peakParmId into the
// peak lines, at {consoleSlot, firstIndex + i}. It never writes a parameter.
//
// In the bridge style each group of meters starts with the ruler image and
// every group after the first with a gap of its own; the plain style has
// neither. The widget's size is fixed by its meters.
class CMeter : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxMeters = 48;

    // A meter count outside 1..48 is clamped into it, and fewer than one meter
    // per group becomes one, so nothing is stored or drawn outside the row.
    CMeter(QWidget* parent, int meterCount, int metersPerGroup, int firstIndex, bool bridgeStyle, int consoleSlot,
           int levelParmId, int peakParmId);
    ~CMeter() override;

    // Stores the value in dB clamped into the display range; ignored while the
    // widget is hidden, for a meter outside the row, and when it is unchanged.
    void SetLevel(double db, int meter);
    void SetPeak(double db, int meter);
    // Reads the bound parameters into the bars and peaks (what the timer does
    // before it repaints); nothing for an unbound row.
    void PollParameters();

    int GroupCount() const;
    int MetersInGroup(int group) const;
    // The ruler and the group's meters with their gaps.
    int GroupWidth(int group) const;

    int MeterCount() const { return m_meterCount; }
    int MetersPerGroup() const { return m_metersPerGroup; }
    int FirstIndex() const { return m_firstIndex; }
    double Level(int meter) const { return m_levels.at(meter); }
    double Peak(int meter) const { return m_peaks.at(meter); }
    double MinDb() const { return m_minDb; }
    double MaxDb() const { return m_maxDb; }
    // Left x of the meter's image.
    int MeterX(int meter) const { return m_xPos.at(meter); }
    int ImageWidth() const { return m_offImage.width(); }
    int RulerWidth() const { return m_rulerImage.isNull() ? 0 : m_rulerImage.width(); }
    int Gap() const { return m_gap; }
    int GroupGap() const { return m_groupGap; }

    // Rewritten by the meter bridge to switch the bars between the regular and
    // the average level.
    int levelParmId;

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ComputePositions();
    // Black with a ruler before each group: what every paint starts from.
    void DrawBase();
    void DrawMeter(QPainter& painter, int meter) const;
    void Store(std::array<double, kMaxMeters>& values, double db, int meter);

    int m_meterCount;
    int m_metersPerGroup;
    int m_firstIndex;
    int m_consoleSlot;
    int m_peakParmId;
    double m_minDb = -100.0;
    double m_maxDb = 0.0;
    std::array<double, kMaxMeters> m_levels{};
    std::array<double, kMaxMeters> m_peaks{};
    QPixmap m_offImage;
    QPixmap m_onImage;
    QPixmap m_rulerImage; // null in the plain style
    QPixmap m_base;
    std::vector<int> m_xPos;
    int m_gap = 0;
    int m_groupGap = 0;
    int m_timerId = 0;
};
} // namespace NOrvant
