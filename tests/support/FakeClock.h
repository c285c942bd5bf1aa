#pragma once

#include <cstdint>

#include "core/PortingTime.h"

// Replaces the microsecond clock for the lifetime of the object, so tests
// drive time-outs by advancing time instead of sleeping.
class FakeClock
{
public:
    explicit FakeClock(std::uint64_t startMicroseconds = 1'000'000);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    std::uint64_t Now() const;
    void Set(std::uint64_t microseconds);
    void Advance(std::uint64_t microseconds);
    void AdvanceMilliseconds(std::uint64_t milliseconds) { Advance(milliseconds * 1000); }

private:
    MicrosecondsSource m_previous;
};
