#include "core/PortingTime.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

std::uint64_t SteadyMicroseconds()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

std::atomic<MicrosecondsSource> g_source{&SteadyMicroseconds};

} // namespace

std::uint64_t GetMicroseconds()
{
    return g_source.load(std::memory_order_acquire)();
}

std::uint64_t DeadlineAfterMicroseconds(std::uint64_t microseconds)
{
    // The steady clock itself, not the coarse one: a coarse reading may lag
    // by more than its stated resolution (on a virtual machine a delayed
    // tick leaves it behind by several), which would make the deadline early.
    return GetMicroseconds() + microseconds;
}

MicrosecondsSource SetMicrosecondsSource(MicrosecondsSource source)
{
    return g_source.exchange(source ? source : &SteadyMicroseconds, std::memory_order_acq_rel);
}

std::uint64_t TimedWaitSliceMicroseconds(std::uint64_t remaining)
{
    constexpr std::uint64_t kFakeClockSlice = 1000;
    // Caps the duration handed to the condition variable far below the
    // point where adding it to the steady clock could overflow.
    constexpr std::uint64_t kLongestSlice = 3600ull * 1000 * 1000;
    const bool steady = g_source.load(std::memory_order_acquire) == &SteadyMicroseconds;
    const std::uint64_t limit = steady ? kLongestSlice : kFakeClockSlice;
    return remaining < limit ? remaining : limit;
}

double GetEpochOffsetSeconds()
{
    // 1601-01-01 to 1970-01-01 is 11644473600 s; 1970 to 2005-01-01 is 1104537600 s.
    return 11644473600.0 + 1104537600.0;
}

double GetPrecisionSeconds()
{
    using namespace std::chrono;
    const auto sinceUnix = duration<double>(system_clock::now().time_since_epoch()).count();
    return sinceUnix - 1104537600.0;
}

std::int64_t GetTimeSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

int PortingSleep(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return 0;
}

void ReportSystemError(const char* message, int errorNumber, const char*)
{
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    std::printf("%s:%s\n", message, text);
    std::fflush(stdout);
}

void ReportSystemError(const char* message, const char* context)
{
    ReportSystemError(message, errno, context);
}
