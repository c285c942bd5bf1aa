#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/CJobProgress.h"

// A CProgress that records every call, in order, from any thread, and whose
// cancel state a test sets. Jobs are tested with it in place of the window.
class RecordingProgress : public CJobProgress
{
public:
    enum class ECall { Reset, Show, SetCaption, SetProgress, SetLabel, SetButtonText, EnableCancel, IsCancelled,
                       SetAutoHide, SetAcknowledgeMode };

    struct Call
    {
        ECall call;
        std::string text;    // caption, label, button text
        float percent = 0;   // SetProgress
        bool flag = false;   // Show, EnableCancel, SetAutoHide, SetAcknowledgeMode, the answer of IsCancelled
    };

    // Reset is recorded once, then runs the inherited sequence of five calls
    // (which are recorded too).
    void Reset() override;
    void Show(bool visible) override;
    void SetCaption(const std::string& caption) override;
    void SetProgress(float percent) override;
    void SetLabel(const std::string& label) override;
    void SetButtonText(const std::string& text) override;
    void EnableCancel(bool enabled) override;
    bool IsCancelled() override;
    void SetAutoHide(bool autoHide) override;
    void SetAcknowledgeMode(bool acknowledge) override;

    // What IsCancelled answers from now on.
    void SetCancelled(bool cancelled) { m_cancelled.store(cancelled); }

    std::vector<Call> Calls() const;
    std::vector<Call> CallsOf(ECall call) const;
    void Clear();

    // The state a window would show now.
    bool IsVisible() const;
    std::string Caption() const;
    std::string Label() const;
    std::string ButtonText() const;
    float Percent() const;
    bool IsCancelEnabled() const;
    bool IsAutoHide() const;
    bool IsAcknowledgeMode() const;
    // Every percentage set, in order.
    std::vector<float> Percentages() const;

private:
    void Record(Call call);

    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    bool m_visible = false;
    std::string m_caption;
    std::string m_label;
    std::string m_buttonText;
    float m_percent = 0;
    bool m_cancelEnabled = false;
    bool m_autoHide = false;
    bool m_acknowledge = false;
    std::atomic<bool> m_cancelled{false};
};
