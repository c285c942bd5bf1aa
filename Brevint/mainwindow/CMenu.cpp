/*
 * Builds the window's own menu bar for the main window: a File menu and a Window menu whose
 * actions call the main window's slots directly. The Meter Bridge submenu is filled from the mixer
 * registry once, at construction, and its single triggered handler maps an entry back to a console
 * token. The firmware and screen shot entries exist only when the registry's search state is not
 * offline. The enable and disable methods let the main window switch Rename and Delete on and off.
 */
#include "Brevint/mainwindow/CMenu.h"

#include "Brevint/mainwindow/CMainWindow.h"
#include "link/CMixerRegistry.h"

#include <QAction>
#include <QMenu>

namespace
{
const QString kEllipsis = QStringLiteral("...");
const QString kFirmwareText = QStringLiteral("&Firmware Update") + kEllipsis;
const QString kScreenShotText = QStringLiteral("&Screen shot") + kEllipsis;
const QString kPreferencesText = QStringLiteral("&Preferences") + kEllipsis;
} // namespace

CMenu::CMenu(CMainWindow* mainWindow)
    : QMenuBar(mainWindow)
{
    // Keeps the bar inside the window even on platforms that otherwise move it to a global menu
    // bar.
    setNativeMenuBar(false);
    buildFileMenu(mainWindow);
    buildWindowMenu(mainWindow);
}

void CMenu::buildFileMenu(CMainWindow* mainWindow)
{
    // The menus are parented to the main window, so Qt deletes them along with it.
    m_fileMenu = new QMenu(QStringLiteral("&File"), mainWindow);
    m_renameItem = m_fileMenu->addAction(QStringLiteral("&Rename"), mainWindow, &CMainWindow::renameRequested);
    m_deleteItem = m_fileMenu->addAction(QStringLiteral("&Delete"), mainWindow, &CMainWindow::deleteRequested);
    m_fileMenu->addAction(tr("Edit Project Memo"), QKeySequence(QStringLiteral("Ctrl+E")), mainWindow,
                          &CMainWindow::EditSelectedProjectMemo);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(QStringLiteral("&About"), mainWindow, &CMainWindow::displayAboutBox);
    m_fileMenu->addAction(QStringLiteral("&Quit"), mainWindow, &CMainWindow::quitRequested);
    addMenu(m_fileMenu);
}

void CMenu::buildWindowMenu(CMainWindow* mainWindow)
{
    m_windowMenu = new QMenu(QStringLiteral("&Window"), mainWindow);
    m_windowMenu->addAction(QStringLiteral("&Timecode/Transport"), QKeySequence(QStringLiteral("Ctrl+T")), mainWindow,
                            &CMainWindow::displayTimecodePanel);
    buildMeterBridgeMenu(mainWindow);
    // While offline, these two entries and their Ctrl+F and Ctrl+S shortcuts do not exist at all.
    if (GetMixerRegistry().GetSearchState() != kSearchStateOffline) {
        m_windowMenu->addAction(kFirmwareText, QKeySequence(QStringLiteral("Ctrl+F")), mainWindow,
                                &CMainWindow::displayFirmwarePanel);
        m_windowMenu->addAction(kScreenShotText, QKeySequence(QStringLiteral("Ctrl+S")), mainWindow,
                                &CMainWindow::takeScreenShot);
    }
    m_windowMenu->addAction(kPreferencesText, mainWindow, &CMainWindow::displayPreferencePanel);
    addMenu(m_windowMenu);
}

// One entry per console known now, in token order; consoles found later get none.
void CMenu::buildMeterBridgeMenu(CMainWindow* mainWindow)
{
    m_meterBridgeMenu = new QMenu(QStringLiteral("Meter &Bridge"), mainWindow);
    const CMixerRegistry& registry = GetMixerRegistry();
    for (const tToken token : registry.GetMixerTokens()) {
        QAction* entry = m_meterBridgeMenu->addAction(QString::fromStdU16String(registry.DisplayNameOf(token)));
        // Each entry carries its console token, which the triggered handler reads back with toInt.
        entry->setData(token);
    }
    // One connection serves the whole submenu. A token with no bridge in the main window's map
    // makes displayMeterBridge do nothing.
    connect(m_meterBridgeMenu, &QMenu::triggered, mainWindow,
            [mainWindow](QAction* entry) { mainWindow->displayMeterBridge(entry->data().toInt()); });
    m_windowMenu->addMenu(m_meterBridgeMenu);
}

// Each of these four methods checks the action for null before changing it.
void CMenu::EnableRenameMenuItem()
{
    if (m_renameItem)
        m_renameItem->setEnabled(true);
}

void CMenu::DisableRenameMenuItem()
{
    if (m_renameItem)
        m_renameItem->setEnabled(false);
}

void CMenu::EnableDeleteMenuItem()
{
    if (m_deleteItem)
        m_deleteItem->setEnabled(true);
}

void CMenu::DisableDeleteMenuItem()
{
    if (m_deleteItem)
        m_deleteItem->setEnabled(false);
}
