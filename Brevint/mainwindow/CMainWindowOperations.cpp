// The main window's operations: the menu's and the buttons' commands, the
// windows it shows and the transfers it starts.

#include "Brevint/mainwindow/CMainWindow.h"

#include "Brevint/browser/CArchiveTransfers.h"
#include "Brevint/browser/CHostBrowserMenu.h"
#include "Brevint/browser/CHostListItem.h"
#include "Brevint/browser/CHostListView.h"
#include "Brevint/browser/CHostListWidget.h"
#include "Brevint/cardlist/CCFListView.h"
#include "Brevint/common/CProgressWidget.h"
#include "Brevint/common/CWidgetPrompt.h"
#include "Brevint/firmware/CFirmwareWindow.h"
#include "Brevint/mainwindow/CMixerInfoBox.h"
#include "Brevint/meterbridge/CMeterBridgeWindow.h"
#include "Brevint/preferences/CPreferenceWindow.h"
#include "Brevint/routing/CRoutingScreen.h"
#include "Brevint/timecode/CTimecodeWindow.h"
#include "core/CFolderSaveFile.h"
#include "core/SafeFileName.h"
#include "link/CFirmwareUpdater.h"
#include "link/CMixerRegistry.h"
#include "link/CScreenShotReceiver.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTreeWidgetItemIterator>

namespace
{
const QString kPngSuffix = QStringLiteral(".png");
} // namespace

void CMainWindow::setPrompt(CPrompt* prompt)
{
    m_prompt = prompt ? prompt : m_ownPrompt.get();
    m_hostBrowser->setPrompt(m_prompt);
}

void CMainWindow::hideAllWindows()
{
    for (const auto& [token, bridge] : m_meterBridges)
        bridge->hide();
    m_timecodeWindow->hide();
    m_routingScreen->hide();
    m_firmwareWindow->hide();
    hide();
}

void CMainWindow::setCurrentMixer(tToken token)
{
    m_currentMixer = token;
    m_cardList->setMixerToken(token);
    // The status line names the console shown.
    m_mixerInfoBox->refreshConnectionStatus();
}

QString CMainWindow::hostFolder() const
{
    return m_hostBrowser->listView()->currentPath();
}

void CMainWindow::warnMidiDevicesChanged()
{
    if (!m_deviceChangeBox)
        m_deviceChangeBox = new QMessageBox(
            QMessageBox::NoIcon, QStringLiteral("WARNING"),
            QStringLiteral("One or more MIDI device is gone or added. \nPlease close application and launch again."),
            QMessageBox::Ok, this);
    if (!m_deviceChangeBox->isVisible())
        m_deviceChangeBox->show();
}

// The focus rule of Rename, Delete and the memo entry.
CMainWindow::EFocus CMainWindow::focusedList() const
{
    const QWidget* focus = focusWidget();
    if (!focus)
        return EFocus::kNone;
    if (focus == m_cardList)
        return EFocus::kCardList;
    if (focus == m_hostBrowser->listView())
        return EFocus::kHostList;
    return EFocus::kNone;
}

void CMainWindow::renameRequested()
{
    switch (focusedList()) {
    case EFocus::kCardList: m_cardList->renameSelectedProject(); break;
    case EFocus::kHostList: m_hostBrowser->renameSelectedItem(); break;
    case EFocus::kNone: break;
    }
}

void CMainWindow::deleteRequested()
{
    switch (focusedList()) {
    case EFocus::kCardList: m_cardList->deleteSelectedProject(); break;
    case EFocus::kHostList: m_hostBrowser->deleteSelectedFiles(); break;
    case EFocus::kNone: break;
    }
}

void CMainWindow::EditSelectedProjectMemo()
{
    switch (focusedList()) {
    case EFocus::kCardList: m_cardList->fetchProjectMemo(); break;
    case EFocus::kHostList: m_hostBrowser->editSelectedMemo(); break;
    case EFocus::kNone: break;
    }
}

void CMainWindow::TransportTargetMixerSelected(tToken token)
{
    m_timecodeWindow->SetTargetMixer(token);
}

// Nothing calls this: the firmware updater reboots the console itself.
void CMainWindow::RebootMixerFromBootloader()
{
    GetFirmwareUpdater().RebootFromBootLoader();
}

void CMainWindow::closeWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        active->close();
}

void CMainWindow::showAndActivate(QWidget& window)
{
    if (QApplication::activeWindow() != &window)
        window.activateWindow();
}

void CMainWindow::displayMainWindow()
{
    activateWindow();
}

void CMainWindow::displayTimecodePanel()
{
    m_timecodeWindow->show();
    showAndActivate(*m_timecodeWindow);
}

void CMainWindow::displayMeterBridge(int token)
{
    const auto found = m_meterBridges.find(token);
    if (found == m_meterBridges.end())
        return;
    found->second->show();
    showAndActivate(*found->second);
}

void CMainWindow::displayRoutingScreen()
{
    m_routingScreen->show();
    m_routingScreen->raise();
    showAndActivate(*m_routingScreen);
}

void CMainWindow::displayFirmwarePanel()
{
    m_firmwareWindow->updateFirmwareInfo();
    m_firmwareWindow->move(pos() + QPoint(50, 50));
    m_firmwareWindow->show();
}

void CMainWindow::displayFirmwarePanelAndOpenPanel()
{
    displayFirmwarePanel();
    m_firmwareWindow->openFile();
}

QString CMainWindow::ScreenShotFileName(const QString& name)
{
    if (name.endsWith(kPngSuffix, Qt::CaseInsensitive))
        return name;
    return name + kPngSuffix;
}

// The dialog asks nothing about an existing file, as the name typed may lack
// the ".png" the picture is saved with: the question is asked here, about the
// file itself. No gives the dialog again, with that file's name in it.
QString CMainWindow::askScreenShotFile(const QString& caption)
{
    QString start = hostFolder();
    for (;;) {
        const QString name = m_prompt->SaveFileName(caption, start, QStringLiteral("PNG Files (*png)"));
        if (name.isEmpty())
            return {};
        const QString file = ScreenShotFileName(name);
        // A folder is not replaced: the receiver refuses it with the reason.
        if (!IsPathTaken(file) || IsFolderAt(file) || confirmReplace(file))
            return file;
        start = file;
    }
}

bool CMainWindow::confirmReplace(const QString& file)
{
    CPrompt::CMessage question;
    question.icon = CPrompt::EIcon::kWarning;
    question.title = QStringLiteral("Replace File");
    question.text = QFileInfo(file).fileName() + QStringLiteral(" already exists.\nDo you want to replace it?");
    question.buttons = {CPrompt::EButton::kYes, CPrompt::EButton::kNo};
    question.defaultButton = CPrompt::EButton::kNo;
    question.escapeButton = CPrompt::EButton::kNo;
    return m_prompt->Ask(question) == CPrompt::EButton::kYes;
}

void CMainWindow::takeScreenShot()
{
    const QString caption =
        tr("Screen shot: ") + QString::fromStdU16String(GetMixerRegistry().DisplayNameOf(m_currentMixer));
    const QString file = askScreenShotFile(caption);
    if (file.isEmpty())
        return;
    if (!m_screenShotReceiver) {
        m_screenShotReceiver = std::make_unique<CScreenShotReceiver>(m_progressWidget, kEventQueueId);
        m_screenShotReceiver->SetAutoHideSource([this] { return m_hideProgress; });
    }
    m_screenShotReceiver->SetTarget(m_currentMixer);
    m_screenShotReceiver->StartCapture(file);
}

void CMainWindow::displayPreferencePanel()
{
    m_preferenceWindow->setFixedSize(m_preferenceWindow->sizeHint());
    m_preferenceWindow->prepareToShow();
    m_preferenceWindow->move(pos() + QPoint(50, 50));
    m_preferenceWindow->show();
}

void CMainWindow::doNothing() {}

// A backup starts only on a console with nothing else running: a job started
// over another would take its replies.
bool CMainWindow::isCurrentMixerIdle() const
{
    if (m_currentMixer == kNoToken)
        return false;
    const CProjectManagerData* data = GetProjectManager().DataForMixer(m_currentMixer);
    return data && data->State() == CProjectManagerData::kIdle && !data->IsBusy();
}

void CMainWindow::backupProjectNames(const QStringList& names)
{
    // No names would leave the console in its backup state with nothing to wait for.
    if (names.isEmpty() || !isCurrentMixerIdle())
        return;
    GetProjectManager().BackupProjects(m_currentMixer, names, hostFolder());
}

void CMainWindow::backupProject()
{
    QStringList names;
    for (const QTreeWidgetItem* row : m_cardList->selectedProjectItems())
        names << row->text(0);
    backupProjectNames(names);
}

void CMainWindow::restoreProject()
{
    CArchiveTransfers& transfers = m_hostBrowser->listView()->transfers();
    if (!transfers.IsMixerReady(m_currentMixer))
        return;
    // Each row's own path: the list's current path also follows pressed folder rows.
    QStringList paths;
    for (const CHostListItem* row : m_hostBrowser->listView()->selectedRows())
        if (const QString path = row->fullPath(); path.endsWith(QStringLiteral(".opi"), Qt::CaseInsensitive))
            paths.append(path);
    if (!paths.isEmpty())
        transfers.RestoreProjects(m_currentMixer, paths);
}

void CMainWindow::backupAllProject()
{
    // Every row but the first, the root row that names the card.
    QStringList names;
    const QList<QTreeWidgetItem*> rows = m_cardList->selectedProjectItems(true);
    for (qsizetype i = 1; i < rows.size(); ++i)
        names << rows[i]->text(0);
    backupProjectNames(names);
}

void CMainWindow::openFirmwareFile(const QString& path)
{
    m_firmwareWindow->openFirmwareFile(path);
}
