#pragma once

#include <QMenuBar>

class CMainWindow;
class QAction;
class QMenu;

// The main window's menu bar, built once after a console search that found
// consoles: "&File" for the selected project or archive and for leaving, and
// "&Window" for the other windows, with one meter bridge entry per console
// (its token in the entry's data). Every entry calls a slot of the main
// window. Drawn inside the window, never as a desktop's global menu.
class CMenu : public QMenuBar
{
    Q_OBJECT

public:
    explicit CMenu(CMainWindow* mainWindow);

    QMenu* fileMenu() const { return m_fileMenu; }
    QMenu* windowMenu() const { return m_windowMenu; }
    QMenu* meterBridgeMenu() const { return m_meterBridgeMenu; }

public slots:
    // Nothing connects these yet, so both entries stay enabled.
    void EnableRenameMenuItem();
    void DisableRenameMenuItem();
    void EnableDeleteMenuItem();
    void DisableDeleteMenuItem();

private:
    void buildFileMenu(CMainWindow* mainWindow);
    void buildWindowMenu(CMainWindow* mainWindow);
    void buildMeterBridgeMenu(CMainWindow* mainWindow);

    QMenu* m_fileMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    QAction* m_renameItem = nullptr;
    QAction* m_deleteItem = nullptr;
    QMenu* m_meterBridgeMenu = nullptr;
};
