/*
 * All instances share one atomic counter. The constructor sets it and installs FakeNow as the
 * clock source, and the destructor restores the source it replaced.
 */
#include "tests/support/FakeClock.h"

#include <atomic>

namespace {
std::atomic<std::uint64_t> g_now{0};
std::uint64_t FakeNow() { return g_now.load(std::memory_order_acquire); }
} // namespace

FakeClock::FakeClock(std::uint64_t startMicroseconds)
{
    g_now.store(startMicroseconds);
    m_previous = SetMicrosecondsSource(&FakeNow);
}

FakeClock::~FakeClock() { SetMicrosecondsSource(m_previous); }

std::uint64_t FakeClock::Now() const { return g_now.load(); }
void FakeClock::Set(std::uint64_t microseconds) { g_now.store(microseconds); }
void FakeClock::Advance(std::uint64_t microseconds) { g_now.fetch_add(microseconds); }
