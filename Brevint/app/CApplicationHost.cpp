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

// Each kind of job has a window of its own: a window shared with a job that
// was cancelled would drop the next job's caption while it is still marked
// cancelled.
CJobProgress& CApplicationHost::JobProgress(EJobWindow window)
{
    return *m_application.mainWindow()->jobProgressWidget(window);
}
