/*
 * Stands in for a progress window by logging every call, with its text, percent or flag, in order.
 * It also keeps the latest value each setter gave, so a test can check either the sequence or the
 * final state. One mutex covers the log and the state, so calls may come from a worker thread
 * while the test reads.
 */
#include "tests/support/RecordingProgress.h"

void RecordingProgress::Record(Call call)
{
    std::lock_guard lock(m_mutex);
    // Setters update the matching state field; Reset, IsCancelled and any other call fall to the
    // default and are only logged.
    switch (call.call) {
    case ECall::Show: m_visible = call.flag; break;
    case ECall::SetCaption: m_caption = call.text; break;
    case ECall::SetProgress: m_percent = call.percent; break;
    case ECall::SetLabel: m_label = call.text; break;
    case ECall::SetButtonText: m_buttonText = call.text; break;
    case ECall::EnableCancel: m_cancelEnabled = call.flag; break;
    case ECall::SetAutoHide: m_autoHide = call.flag; break;
    case ECall::SetAcknowledgeMode: m_acknowledge = call.flag; break;
    default: break;
    }
    m_calls.push_back(std::move(call));
}

void RecordingProgress::Reset()
{
    // Logged before the base reset runs.
    Record({ECall::Reset, {}, 0, false});
    CProgress::Reset();
}

void RecordingProgress::Show(bool visible) { Record({ECall::Show, {}, 0, visible}); }
void RecordingProgress::SetCaption(const std::string& caption) { Record({ECall::SetCaption, caption, 0, false}); }
void RecordingProgress::SetProgress(float percent) { Record({ECall::SetProgress, {}, percent, false}); }
void RecordingProgress::SetLabel(const std::string& label) { Record({ECall::SetLabel, label, 0, false}); }
void RecordingProgress::SetButtonText(const std::string& text) { Record({ECall::SetButtonText, text, 0, false}); }
void RecordingProgress::EnableCancel(bool enabled) { Record({ECall::EnableCancel, {}, 0, enabled}); }
void RecordingProgress::SetAutoHide(bool autoHide) { Record({ECall::SetAutoHide, {}, 0, autoHide}); }
void RecordingProgress::SetAcknowledgeMode(bool acknowledge) { Record({ECall::SetAcknowledgeMode, {}, 0, acknowledge}); }

bool RecordingProgress::IsCancelled()
{
    const bool cancelled = m_cancelled.load();
    // The answer is logged as well, so a test sees how often cancellation was polled and with what
    // result.
    Record({ECall::IsCancelled, {}, 0, cancelled});
    return cancelled;
}

std::vector<RecordingProgress::Call> RecordingProgress::Calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<RecordingProgress::Call> RecordingProgress::CallsOf(ECall call) const
{
    std::vector<Call> matching;
    // Calls returns a copy taken under the lock, and the filtering runs on that copy without it.
    for (const Call& each : Calls())
        if (each.call == call)
            matching.push_back(each);
    return matching;
}

void RecordingProgress::Clear()
{
    std::lock_guard lock(m_mutex);
    // Only the log is cleared; the state getters keep the last values set.
    m_calls.clear();
}

bool RecordingProgress::IsVisible() const { std::lock_guard lock(m_mutex); return m_visible; }
std::string RecordingProgress::Caption() const { std::lock_guard lock(m_mutex); return m_caption; }
std::string RecordingProgress::Label() const { std::lock_guard lock(m_mutex); return m_label; }
std::string RecordingProgress::ButtonText() const { std::lock_guard lock(m_mutex); return m_buttonText; }
float RecordingProgress::Percent() const { std::lock_guard lock(m_mutex); return m_percent; }
bool RecordingProgress::IsCancelEnabled() const { std::lock_guard lock(m_mutex); return m_cancelEnabled; }
bool RecordingProgress::IsAutoHide() const { std::lock_guard lock(m_mutex); return m_autoHide; }
bool RecordingProgress::IsAcknowledgeMode() const { std::lock_guard lock(m_mutex); return m_acknowledge; }

std::vector<float> RecordingProgress::Percentages() const
{
    std::vector<float> percentages;
    // Values come in call order: SetProgress(10) then SetProgress(55.5) give {10, 55.5}.
    for (const Call& call : CallsOf(ECall::SetProgress))
        percentages.push_back(call.percent);
    return percentages;
}
