/*
 * Makes the preferences window a child of the main window and gives it its object name.
 */
#include "Brevint/CPreferenceWindow.h"

#include "Brevint/CMainWindow.h"

CPreferenceWindow::CPreferenceWindow(CMainWindow* mainWindow, Qt::WindowFlags flags)
    : QWidget(mainWindow, flags)
    , m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("Setting/Preference"));
}
