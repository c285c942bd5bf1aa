#pragma once

#include "OWidgets/CDragTrackingWidget.h"
#include "timecode/CTimeCodeTimeUnit.h"

#include <QPixmap>
#include <QString>

namespace NOrvant
{
// Shows a timecode as text: small over the "timecode.png" panel, or in big
// mode red on black and scaled to fill the widget. It polls the shared unit
// (which another thread may write under the unit's own lock) every 33 ms while
// shown and repaints only when hours, minutes, seconds, frames or sign changed.
// Without a unit it shows a free-running clock of the program's microsecond
// clock, at 30 frames, wrapping every 24 hours. A left click switches the mode.
class CTimecodeDisplay : public CDragTrackingWidget
{
    Q_OBJECT

public:
    static constexpr int kPollMilliseconds = 33;

    // The unit is not owned and must outlive the display; null for the clock.
    explicit CTimecodeDisplay(QWidget* parent = nullptr, CTimeCodeTimeUnit* unit = nullptr,
                              const char* name = nullptr, Qt::WindowFlags flags = {});

    // Big: resizable, text scaled to the widget; normal: fixed to the panel's
    // size. Emits nothing.
    void SetBigMode(bool big);
    bool IsBigMode() const { return m_bigMode; }

    // Whether a paint would show another time than the last one painted
    // (always without a unit); subframes do not count.
    bool IsTimeChanged() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void DisplayModeChanged(bool bigDisplay);

public slots:
    virtual void polish();

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The text to paint now; with a unit, lastShown becomes the time it shows.
    QString TakeTextToShow();
    QFont BigFontFor(const QString& text) const;

    QPixmap m_background;
    CTimeCodeTimeUnit* m_unit;
    CTimeCodeTimeUnit m_lastShown;
    bool m_bigMode = false;
    bool m_fullFill = true;
    int m_timerId = 0;
};
} // namespace NOrvant
