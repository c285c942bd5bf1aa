#include "tests/support/CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Only pulled out of the support library into binaries that call
// AllocationCount, so other tests keep the standard allocator.
namespace {
std::atomic<long> g_allocations{0};
}

long AllocationCount() { return g_allocations.load(); }

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
