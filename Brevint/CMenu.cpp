/*
 * Makes the menu bar a child of the main window and keeps a pointer to that window.
 */
#include "Brevint/CMenu.h"

#include "Brevint/CMainWindow.h"

CMenu::CMenu(CMainWindow* mainWindow)
    : QMenuBar(mainWindow)
    , m_mainWindow(mainWindow)
{
}
