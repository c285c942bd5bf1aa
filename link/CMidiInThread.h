#pragma once

#include "core/CPortingSemaphore.h"
#include "core/CPortingThread.h"

class CMidiInPort;

// The "MIDI In Thread" of one input port: wakes on every returned buffer (and
// at least every 200 ms to notice a stop) and hands the ring to the consumers.
class CMidiInThread : public CPortingThread
{
public:
    static constexpr std::uint64_t kWakeMicroseconds = 200'000;

    explicit CMidiInThread(CMidiInPort& port);
    ~CMidiInThread() override;

    // One unit per returned buffer, one to wake it for a stop.
    CPortingSemaphore& GetSemaphore() { return m_semaphore; }

protected:
    int Run() override;

private:
    CMidiInPort& m_port;
    CPortingSemaphore m_semaphore{0};
};
