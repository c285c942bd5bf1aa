#pragma once

#include <cstdint>

// Names one MIDI output device (and so one console) for the life of the
// process. Tokens travel inside the version request and come back in the
// reply, which ties a reply to the output that asked.
using tToken = std::int32_t;
inline constexpr tToken kNoToken = -1;
