#pragma once

// Status results of the core library and of the layers that follow its style.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusAbsent = -1;     // absent, or already present
inline constexpr int kStatusFailed = -2;
inline constexpr int kStatusTimedOut = -3;
inline constexpr int kStatusWouldBlock = -4; // a zero-time-out attempt found the semaphore taken
