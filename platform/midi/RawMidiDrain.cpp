/*
 * Polls the pending byte count until it reaches zero or the deadline, each wait capped at the time
 * left; drop runs on every exit.
 */
#include "platform/midi/RawMidiDrain.h"

bool DrainRawMidiOutput(const CRawMidiDrainCalls& calls, std::uint64_t boundMicroseconds)
{
    const std::uint64_t deadline = calls.nowMicroseconds() + boundMicroseconds;
    bool drained = false;
    for (;;) {
        const long pending = calls.pendingBytes();
        if (pending <= 0) {
            // A negative count (device gone) ends the loop undrained.
            drained = pending == 0;
            break;
        }
        const std::uint64_t now = calls.nowMicroseconds();
        if (now >= deadline)
            break;
        calls.wait(deadline - now);
    }
    calls.drop();
    return drained;
}
