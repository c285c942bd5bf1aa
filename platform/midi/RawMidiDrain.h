#pragma once

#include <cstdint>
#include <functional>

// The calls a closing rawmidi output makes to let the kernel send what it
// still holds, as a seam, so the bound can be checked without a sound device.
struct CRawMidiDrainCalls
{
    // Bytes still in the kernel's output buffer; negative when unknown (the device is gone).
    std::function<long()> pendingBytes;
    // Waits up to the time given for the buffer to empty (or anything to change).
    std::function<void(std::uint64_t microseconds)> wait;
    // Throws away whatever is left.
    std::function<void()> drop;
    std::function<std::uint64_t()> nowMicroseconds;
};

// Waits until the output buffer is empty, at most boundMicroseconds, then
// drops what a device that stopped taking bytes left. True when it drained.
bool DrainRawMidiOutput(const CRawMidiDrainCalls& calls, std::uint64_t boundMicroseconds);
