#pragma once

#include <atomic>
#include <cstdint>

#include "core/CEventReceiver.h"

class CMTCTimeUnit;

// Feeds MIDI time code from any input device into a time-code object that the
// timecode display reads on its own: quarter frames (F1 dd) and the full-frame
// message F0 7F 7F 01 01 hh mm ss ff F7. Runs on the event-queue thread; the
// time-code object locks itself.
class CMTCReceiver : public CEventReceiver
{
public:
    // Registers for MIDI events on the queue; enabled. The time-code object is
    // not owned and must outlive the receiver.
    CMTCReceiver(std::uint32_t queueId, CMTCTimeUnit& timeCode);
    ~CMTCReceiver() override;

    // Time-code input on or off, from any thread (around card transfers).
    void SetEnabled(bool enabled) { m_enabled.store(enabled); }
    bool IsEnabled() const { return m_enabled.load(); }

    void OnEvent(const CRefHandle<CEvent>& event) override;

private:
    CMTCTimeUnit& m_timeCode;
    std::atomic<bool> m_enabled{true};
    const std::uint32_t m_queueId;
};
