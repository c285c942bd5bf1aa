#pragma once

#include <cstdint>

// The program's one event queue, on whose thread every receiver of the link runs.
inline constexpr std::uint32_t kMainEventQueueId = 0xF00000F7;
