#pragma once

#include <cstddef>

// A test binary that calls AllocationCount (or any function here) links the
// counting allocator: every operator new of that binary, on any thread, is
// counted, and the bytes it holds are tracked.
long AllocationCount();

// The bytes that operator new has handed out and not yet had back (as the
// C library sized the blocks), and the most they came to since the last
// ResetAllocationPeaks; the largest single block asked for since then.
std::size_t HeldBytes();
std::size_t PeakHeldBytes();
std::size_t LargestAllocation();
void ResetAllocationPeaks();
