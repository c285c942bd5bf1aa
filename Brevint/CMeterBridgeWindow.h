#pragma once

#include "link/MixerToken.h"

#include <QWidget>

// One console's meter bridge: built hidden after the console search; its own
// show and hide start and stop the meter stream.
class CMeterBridgeWindow : public QWidget
{
    Q_OBJECT

public:
    CMeterBridgeWindow(QWidget* parent, tToken token, Qt::WindowFlags flags);

    virtual void show();
    virtual void hide();

    tToken Token() const { return m_token; }

private:
    tToken m_token;
};
