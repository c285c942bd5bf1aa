#pragma once

#include <cstdint>

// Where the communicator hands the card protocol on: the project manager
// implements it. Both calls come on the event-queue thread.
class CCardReplyHandler
{
public:
    virtual ~CCardReplyHandler() = default;
    // A message whose bytes 0, 1, 3 and 4 are F0 4E .. 21 00, as it arrived
    // on the input device.
    virtual void DispatchReply(const std::uint8_t* message, int inputDevice, int length) = 0;
    // Once per tick, with the tick's time in microseconds.
    virtual void CheckTimeouts(std::uint64_t now) = 0;
};
