#pragma once

class CJobProgress;
class CPrompt;

// What the project manager and its jobs need of the application, which
// implements it (tests use tests/support's RecordingProjectHost): the meter
// streams, two stored settings, the prompts and the jobs' progress windows.
class CProjectHost
{
public:
    // The progress windows a job reports through.
    enum class EJobWindow { kBackup, kRestore, kDelete, kScreenShot };

    virtual ~CProjectHost() = default;

    // Switches the meter stream of every console whose meter bridge is shown
    // off or on around a transfer. Any thread.
    virtual void SetMeterStreams(bool on) = 0;
    // "/window/brconf": backup and restore start without asking when nothing
    // would be overwritten.
    virtual bool SkipConfirmation() const = 0;
    // "/window/hideprog": a job's progress window hides itself at 100 %.
    virtual bool HideProgress() const = 0;
    virtual CPrompt& Prompt() = 0;
    // Never null; the window lives as long as the application.
    virtual CJobProgress& JobProgress(EJobWindow window) = 0;
};
