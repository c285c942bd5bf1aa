#pragma once

// A test binary that calls AllocationCount links the counting allocator: every
// operator new of that binary, on any thread, is counted.
long AllocationCount();
