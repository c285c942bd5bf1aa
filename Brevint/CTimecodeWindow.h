#pragma once

#include "link/MixerToken.h"

#include <QSize>
#include <QWidget>

// The "Timecode/Transport" window: built once, hidden; its own show and hide
// start and stop its work.
class CTimecodeWindow : public QWidget
{
    Q_OBJECT

public:
    CTimecodeWindow(QWidget* parent, Qt::WindowFlags flags);

    virtual void show();
    virtual void hide();

    // The window's size in big mode and the display's mode; the stored
    // settings keep both.
    QSize BigSize() const { return m_bigSize; }
    void SetBigSize(const QSize& size) { m_bigSize = size; }
    bool IsBigMode() const { return m_bigMode; }
    void SetDisplayMode(bool big) { m_bigMode = big; }
    // Whether received MIDI time code reaches the display.
    bool IsMtcInputEnabled() const { return m_mtcInputEnabled; }
    void SetMtcInputEnabled(bool enabled) { m_mtcInputEnabled = enabled; }
    tToken TargetMixer() const { return m_targetToken; }

public slots:
    void SetTargetMixer(tToken token);

private:
    tToken m_targetToken = -1;
    QSize m_bigSize{-1, -1};
    bool m_bigMode = false;
    bool m_mtcInputEnabled = true;
};
