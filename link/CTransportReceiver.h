#pragma once

#include <cstdint>

#include "core/CEventReceiver.h"

class CMixerRegistry;

// Turns each console's transport status (F0 4E 7F 21 01 1B status cs F7) into
// parameter 20 at the console's position in the registry, and announces the
// change to every queue; the transport bar lights its buttons from it. Runs on
// the event-queue thread.
class CTransportReceiver : public CEventReceiver
{
public:
    static constexpr std::uint8_t kTransportStatusCommand = 0x1B;
    static constexpr int kTransportStatusLength = 9;

    // Registers for MIDI events on the queue. The registry must outlive it.
    CTransportReceiver(std::uint32_t queueId, CMixerRegistry& registry);
    ~CTransportReceiver() override;

    void OnEvent(const CRefHandle<CEvent>& event) override;

private:
    CMixerRegistry& m_registry;
    const std::uint32_t m_queueId;
};
