/*
 * Records each meter-stream switch under a mutex and hands out one recording progress per job
 * window, indexed by the window's value.
 */
#include "tests/support/RecordingProjectHost.h"

void RecordingProjectHost::SetMeterStreams(bool on)
{
    std::lock_guard hold(m_mutex);
    m_meterStreamCalls.push_back(on);
}

CJobProgress& RecordingProjectHost::JobProgress(EJobWindow window)
{
    // at() throws std::out_of_range for a window value of 4 or more.
    return m_progress.at(static_cast<std::size_t>(window));
}

std::vector<bool> RecordingProjectHost::MeterStreamCalls() const
{
    std::lock_guard hold(m_mutex);
    return m_meterStreamCalls;
}
