// The main window's events, and quitting.

#include "Brevint/mainwindow/CMainWindow.h"

#include "Brevint/browser/CHostListWidget.h"
#include "Brevint/firmware/CFirmwareWindow.h"
#include "Brevint/preferences/CPreferenceWindow.h"
#include "Brevint/timecode/CTimecodeWindow.h"
#include "core/CPrompt.h"
#include "link/CProjectEvent.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>

namespace
{
const QString kQuitQuestion = QStringLiteral("Do you want to quit Brevint?");
} // namespace

int CMainWindow::confirmQuit()
{
    if (m_firmwareBusy && m_firmwareBusy())
        return 1;
    if (m_noQuitConfirmation)
        return 0;
    CPrompt::CMessage question;
    question.icon = CPrompt::EIcon::kInformation;
    question.title = QStringLiteral("Brevint");
    question.text = kQuitQuestion;
    question.buttons = {CPrompt::EButton::kYes, CPrompt::EButton::kNo};
    question.defaultButton = CPrompt::EButton::kNo;
    question.escapeButton = CPrompt::EButton::kNo;
    return m_prompt->Ask(question) == CPrompt::EButton::kYes ? 0 : 1;
}

// exit, not quit: quit would first ask every window to close, and the main
// window would save and ask a second time.
void CMainWindow::exitApplication()
{
    m_exiting = true;
    QCoreApplication::exit(0);
}

void CMainWindow::quitRequested()
{
    saveSettings();
    if (!confirmQuit())
        exitApplication();
}

void CMainWindow::customEvent(QEvent* event)
{
    const auto* project = dynamic_cast<const CProjectEvent*>(event);
    if (!project)
        return;
    switch (project->GetKind()) {
    case CProjectEvent::kArchiveListChanged: m_hostBrowser->refresh(); break;
    case CProjectEvent::kMtcInput: m_timecodeWindow->SetMtcInputEnabled(project->GetValue() != 0); break;
    default: break;
    }
}

void CMainWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5)
        m_hostBrowser->refresh();
    QMainWindow::keyPressEvent(event);
}

void CMainWindow::keyReleaseEvent(QKeyEvent* event)
{
    event->ignore();
}

void CMainWindow::closeEvent(QCloseEvent* event)
{
    if (m_exiting) {
        event->accept();
        return;
    }
    saveSettings();
    if (confirmQuit()) {
        event->ignore();
        return;
    }
    event->accept();
    // A shown bridge or timecode window has no parent: the last window is
    // not closing, so this close ends the program itself.
    exitApplication();
}

void CMainWindow::timerUpdate()
{
    if (m_preferenceWindow->isVisible())
        m_preferenceWindow->updateSystemTime();
    if (m_firmwareWindow->isVisible())
        m_firmwareWindow->checkProgressCancelled();
}
