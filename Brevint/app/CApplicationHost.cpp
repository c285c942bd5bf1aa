#include "Brevint/app/CApplicationHost.h"

#include "Brevint/app/CApplication.h"
#include "Brevint/mainwindow/CMainWindow.h"
#include "Brevint/common/CProgressWidget.h"
#include "Brevint/app/CSettings.h"

CApplicationHost::CApplicationHost(CApplication& application)
    : m_application(application)
{
}

void CApplicationHost::SetMeterStreams(bool on) { m_application.setMeterStreams(on); }

bool CApplicationHost::SkipConfirmation() const { return CSettings().GetSkipConfirmation(); }

bool CApplicationHost::HideProgress() const { return CSettings().GetHideProgress(); }

CJobProgress& CApplicationHost::JobProgress(EJobWindow)
{
    // One progress window serves every job.
    return *m_application.mainWindow()->progressWidget();
}
