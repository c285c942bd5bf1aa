#pragma once

#include <cstdint>

#include "core/CEventReceiver.h"
#include "link/ConsoleClock.h"
#include "link/EventQueueId.h"

class CMixerRegistry;

// Answers what the consoles ask of the host's clock, on the event-queue
// thread: a date-and-time request (0x05, exactly 8 bytes) with the computer's
// date and time (SendCurrentDateTime), and a diagnostics message (0x30, at
// least 11 bytes) with a time stamp to every console (BroadcastDateTime) and
// then the message itself, as command 0x31 with its checksum recomputed, to
// every console. Both answers go to every console, whichever asked.
class CDiagnosticsReceiver : public CEventReceiver
{
public:
    // Registers for MIDI input (class 3) on the queue. Without a registry it
    // uses the process-wide one, looked up only when a message needs it.
    explicit CDiagnosticsReceiver(std::uint32_t queueId = kMainEventQueueId, CMixerRegistry* registry = nullptr,
                                  tDateTimeSource now = CurrentLocalDateTime,
                                  tRandomSource random = StandardRandom);
    ~CDiagnosticsReceiver() override;

    void OnEvent(const CRefHandle<CEvent>& event) override;
    // One whole message from any console.
    void OnSysEx(const std::uint8_t* message, int length);

    std::uint32_t GetQueueId() const { return m_queueId; }

private:
    CMixerRegistry& Registry() const;
    void EchoDiagnostics(const std::uint8_t* message, int length);

    const std::uint32_t m_queueId;
    CMixerRegistry* m_registry;
    tDateTimeSource m_now;
    tRandomSource m_random;
};
