#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "projects/CProjectHost.h"
#include "tests/support/RecordingPrompt.h"
#include "tests/support/RecordingProgress.h"

// The application's side of the project manager for tests: a recording
// prompt, one recording progress per job window, settable settings, and a
// record of the meter-stream switches.
class RecordingProjectHost : public CProjectHost
{
public:
    void SetMeterStreams(bool on) override;
    bool SkipConfirmation() const override { return skipConfirmation.load(); }
    bool HideProgress() const override { return hideProgress.load(); }
    CPrompt& Prompt() override { return prompt; }
    CJobProgress& JobProgress(EJobWindow window) override;

    RecordingProgress& Progress(EJobWindow window) { return static_cast<RecordingProgress&>(JobProgress(window)); }
    // Every SetMeterStreams, in order.
    std::vector<bool> MeterStreamCalls() const;

    RecordingPrompt prompt;
    std::atomic<bool> skipConfirmation{false};
    std::atomic<bool> hideProgress{false};

private:
    std::array<RecordingProgress, 4> m_progress;
    mutable std::mutex m_mutex;
    std::vector<bool> m_meterStreamCalls;
};
