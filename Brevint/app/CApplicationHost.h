#pragma once

#include "Brevint/common/CWidgetPrompt.h"
#include "projects/CProjectHost.h"

class CApplication;

// The application's side of the project manager: meter streams through the
// application object, the two settings from the stored settings, the real
// prompts, and the main window's progress window for each kind of job.
class CApplicationHost : public CProjectHost
{
public:
    explicit CApplicationHost(CApplication& application);

    void SetMeterStreams(bool on) override;
    bool SkipConfirmation() const override;
    bool HideProgress() const override;
    CPrompt& Prompt() override { return m_prompt; }
    CJobProgress& JobProgress(EJobWindow window) override;

private:
    CApplication& m_application;
    CWidgetPrompt m_prompt;
};
