#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/COFIData.h"

// Builds OFI firmware files for tests: a main-program image and, when asked,
// a boot-loader image ("pobs" set), each a list of memory blocks whose
// checksums are filled in. Files are written through the chunk library, so
// the data is scrambled with kOFIScrambleKey like every real file.
class OFIFixture
{
public:
    // Header defaults, dated and named like a release of the main program.
    OFIFixture();

    // A typical release: main program in two blocks with a gap, and a boot
    // loader ("BL1.20") in one block whose region is larger than its data.
    static OFIFixture Typical();
    // count bytes of a fixed pseudo-random pattern.
    static std::vector<std::uint8_t> Pattern(std::size_t count, std::uint32_t seed = 1);
    // A block with its stored size and checksum made to match data.
    static COFIMemoryBlock MakeBlock(std::uint32_t address, std::uint32_t regionSize,
                                     std::vector<std::uint8_t> data);

    COFIHeaderInfo& Header() { return m_data.header; }
    COFIData& Data() { return m_data; }
    const COFIData& Data() const { return m_data; }

    // Append to the main-program image (made on first use, ahead of the boot
    // loader) or the boot-loader image; "imct" follows the image count.
    OFIFixture& AddMainBlock(std::uint32_t address, std::uint32_t regionSize, std::vector<std::uint8_t> data);
    OFIFixture& AddBootLoaderBlock(std::uint32_t address, std::uint32_t regionSize,
                                   std::vector<std::uint8_t> data);
    // Sets "inbl", "blvn" and "fblr".
    OFIFixture& WithBootLoader(std::u16string version, bool force = false);

    // The file's bytes, and the file written at path (replacing it).
    std::vector<std::uint8_t> Bytes() const;
    void Write(const std::filesystem::path& path) const;

private:
    COFIImage& Image(bool bootLoader);

    COFIData m_data;
};
