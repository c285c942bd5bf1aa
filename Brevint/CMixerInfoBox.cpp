/*
 * Keeps the main window pointer for the group box; setup and status refresh do nothing.
 */
#include "Brevint/CMixerInfoBox.h"

#include "Brevint/CMainWindow.h"

CMixerInfoBox::CMixerInfoBox(QWidget* parent, CMainWindow* mainWindow)
    : QGroupBox(parent)
    , m_mainWindow(mainWindow)
{
}

void CMixerInfoBox::setupMixerInfoBox() {}

void CMixerInfoBox::refreshConnectionStatus() {}
