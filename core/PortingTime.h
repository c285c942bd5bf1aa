#pragma once

#include <cstdint>

// The one clock of ticks, deadlines and meter timing: monotonic microseconds,
// 64-bit, so it never wraps. Tests replace the source with a fake clock.
std::uint64_t GetMicroseconds();

// The time `microseconds` after now on that clock: never early, whatever the
// machine's clock sources do, and exactly now + microseconds with a replaced
// source. Cheap enough for deadlines re-armed with every packet.
std::uint64_t DeadlineAfterMicroseconds(std::uint64_t microseconds);

using MicrosecondsSource = std::uint64_t (*)();
// Installs a replacement source; nullptr restores the steady clock.
// Returns the source that was installed before.
MicrosecondsSource SetMicrosecondsSource(MicrosecondsSource source);

// How long a timed wait that still has `remaining` microseconds to go may sleep
// in real time before it reads the clock again. With the steady clock that is
// all of it; with a replaced source it is a short slice, so that a test which
// advances its fake clock ends the wait without anyone sleeping through it.
std::uint64_t TimedWaitSliceMicroseconds(std::uint64_t remaining);

// Seconds since 2005-01-01 00:00 UTC, from the precision clock.
double GetPrecisionSeconds();
// Seconds from 1601-01-01 to 2005-01-01 00:00 UTC.
double GetEpochOffsetSeconds();
// Calendar time in whole seconds since 1970.
std::int64_t GetTimeSeconds();
int PortingSleep(unsigned milliseconds);

// Writes "message:system text" for the calling thread's last error (errno) to
// standard output. The context is not used.
void ReportSystemError(const char* message, const char* context = "CPortingOS");
// The same with an explicit error number (for APIs that return it).
void ReportSystemError(const char* message, int errorNumber, const char* context);
