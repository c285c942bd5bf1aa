#pragma once

#include <cstdint>
#include <vector>

// The one-byte key that scrambles every "buff" payload of every OFI file this
// program reads or writes.
inline constexpr std::uint8_t kOFIScrambleKey = 0xA5;

// One block of console memory: its region, and the data stored for the start
// of it (the rest of the region is zeros).
struct COFIMemoryBlock
{
    std::uint32_t address = 0;     // "dadr"
    std::uint32_t regionSize = 0;  // "dtsz"
    std::uint32_t storedSize = 0;  // "fbsz"
    std::uint32_t checksum = 0;    // "chsm"
    std::vector<std::uint8_t> data; // "buff", storedSize bytes once read

    // Frees the old data and makes room for storedSize bytes of zeros.
    void AllocateData();
    // Frees the data; the stored size becomes 0.
    void FreeData();
    // address + region size + stored size + every data byte taken as a signed
    // 8-bit value, wrapping in 32 bits.
    std::uint32_t ComputeChecksum() const;
    // A non-empty region inside the 32-bit address space, holding exactly the
    // stored data.
    bool IsWellFormed() const;
    // The end of the region, one past its last address (up to 2^32).
    std::uint64_t End() const { return std::uint64_t{address} + regionSize; }

    bool operator==(const COFIMemoryBlock& other) const;
};
