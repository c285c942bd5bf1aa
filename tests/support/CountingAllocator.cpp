/*
 * Replaces the binary's global operator new and delete so that every allocation is counted and the
 * bytes held are tracked. Held bytes use malloc_usable_size of each block, so they may exceed the
 * sizes asked for, while the largest mark records the requested size. All counters are atomics, so
 * any thread may allocate, and the marks are raised without locks.
 */
#include "tests/support/CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

// Only pulled out of the support library into binaries that call one of its
// functions, so other tests keep the standard allocator.
namespace {
std::atomic<long> g_allocations{0};
std::atomic<std::size_t> g_held{0};
std::atomic<std::size_t> g_peak{0};
std::atomic<std::size_t> g_largest{0};

void RaiseTo(std::atomic<std::size_t>& mark, std::size_t value)
{
    std::size_t seen = mark.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads seen, so the loop ends once this thread stores
    // value or another thread has already raised the mark to value or above.
    while (seen < value && !mark.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}
} // namespace

long AllocationCount() { return g_allocations.load(); }
std::size_t HeldBytes() { return g_held.load(); }
std::size_t PeakHeldBytes() { return g_peak.load(); }
std::size_t LargestAllocation() { return g_largest.load(); }

void ResetAllocationPeaks()
{
    // The peak restarts from what is held now, not from zero, so later readings cover only the
    // growth after the reset.
    g_peak.store(g_held.load());
    g_largest.store(0);
}

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-size request still gets a distinct non-null block, as operator new must return one.
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    // fetch_add returns the value before the add, so the size is added again to get the total
    // including this block.
    const std::size_t held = g_held.fetch_add(malloc_usable_size(block), std::memory_order_relaxed)
                             + malloc_usable_size(block);
    RaiseTo(g_peak, held);
    RaiseTo(g_largest, size);
    return block;
}
void operator delete(void* block) noexcept
{
    if (block)
        g_held.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
    std::free(block);
}
// The sized delete forwards, so both forms subtract the same usable size.
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
