#pragma once

#include "link/MixerToken.h"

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

public slots:
    void SetTargetMixer(tToken token);

private:
    tToken m_targetToken = -1;
};
