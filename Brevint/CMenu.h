#pragma once

#include <QMenuBar>

class CMainWindow;

// The main window's menu bar, created once after a console search found
// consoles. Its entries come with the main window's operations.
class CMenu : public QMenuBar
{
    Q_OBJECT

public:
    explicit CMenu(CMainWindow* mainWindow);

private:
    CMainWindow* m_mainWindow;
};
