#pragma once

#include <QGroupBox>

class CMainWindow;

// The "Mixer information" box of the main window's left column.
class CMixerInfoBox : public QGroupBox
{
    Q_OBJECT

public:
    CMixerInfoBox(QWidget* parent, CMainWindow* mainWindow);

    void setupMixerInfoBox();
    void refreshConnectionStatus();

private:
    CMainWindow* m_mainWindow;
};
