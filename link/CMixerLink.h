#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/MixerToken.h"

// The communicator's state for one console. Guarded by the communicator's lock.
class CMixerLink
{
public:
    static constexpr int kFrameCapacity = 515;
    static constexpr std::uint8_t kLastSequence = 0x7E;

    explicit CMixerLink(tToken token) : token(token) {}

    // Advances the card protocol's sequence: 0..126, then 0 again; never 0x7F.
    std::uint8_t NextSequence();
    static std::uint8_t Following(std::uint8_t sequence)
    {
        return sequence >= kLastSequence ? 0 : static_cast<std::uint8_t>(sequence + 1);
    }
    std::uint8_t CurrentSequence() const { return sequence; }

    tToken token;
    std::uint8_t sequence = 0;
    // The last frame sent to this console through the communicator.
    std::array<std::uint8_t, kFrameCapacity> lastFrame{};
    int lastFrameLength = 0;
    // The console's output device as the registry gave it, while its device
    // changes count stays at outputDeviceChanges (0: not read yet).
    int outputDevice = -1;
    std::uint32_t outputDeviceChanges = 0;
    // The path of the last directory request.
    std::string directoryPath;
    // A request waits for its reply and is sent again at the deadline. The
    // request itself is kept apart from the last frame, so that a frame sent
    // in between does not take its place in the resend.
    bool resendPending = false;
    std::uint64_t resendDeadline = 0;
    int expectedReply = 0;
    std::array<std::uint8_t, kFrameCapacity> pendingFrame{};
    int pendingFrameLength = 0;
};
