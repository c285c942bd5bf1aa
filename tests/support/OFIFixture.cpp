/*
 * Assembles firmware-file data for tests in one COFIData. The constructor fills header defaults,
 * and the Add calls append blocks whose stored size and checksum come from their bytes. Image
 * creates each image on first use and keeps the header's image count in step. Bytes and Write both
 * hand a copy of the data to WriteData, so serialising leaves the fixture unchanged.
 */
#include "tests/support/OFIFixture.h"

#include <algorithm>

#include "core/COFIChunk.h"
#include "core/COFIFile.h"
#include "core/CRIFFFile.h"
#include "core/CRIFFWriter.h"
#include "core/CStorage.h"
#include "core/CWinStorageFile.h"
#include "tests/support/MemoryStorageFile.h"

namespace {

// Writes a copy: the writer scrambles the data in place while it works.
void WriteData(CStorageFile& file, COFIData data)
{
    // The root chunk wraps the copied data and is visited once; Close is called last, after every
    // chunk has gone to the stream.
    CRIFFFile stream(file, COFIFile::kFormType, true, false);
    COFIChunk root(data, false);
    CRIFFWriter(stream).Visit(root);
    stream.Close();
}

} // namespace

OFIFixture::OFIFixture()
{
    // These are only defaults; a test can change any field through Header() before writing.
    COFIHeaderInfo& h = m_data.header;
    h.year = 2007;
    h.month = 2;
    h.day = 14;
    h.hour = 13;
    h.minute = 5;
    h.second = 30;
    h.targetName = u"VR-4400";
    h.buildNumber = 120;
    h.mainVersion = u"1.20";
}

OFIFixture OFIFixture::Typical()
{
    OFIFixture fixture;
    // The first main block fills its region (0x800 of 0x800, ending at 0x10800). The second starts
    // at 0x10900, leaving a 0x100-byte gap, and stores 0x300 of 0x400. The boot-loader block
    // stores 0x180 of 0x200. Distinct seeds give each block different bytes.
    fixture.AddMainBlock(0x10000, 0x800, Pattern(0x800, 1))
        .AddMainBlock(0x10900, 0x400, Pattern(0x300, 2))
        .AddBootLoaderBlock(0x0000, 0x200, Pattern(0x180, 3))
        .WithBootLoader(u"BL1.20");
    return fixture;
}

std::vector<std::uint8_t> OFIFixture::Pattern(std::size_t count, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes(count);
    // The seed is mixed once, then each step is a linear congruential update and the byte is the
    // top eight bits, which vary more than the low ones. Arithmetic wraps modulo 2^32, so a seed
    // always gives the same bytes; a count of zero gives an empty vector.
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

COFIMemoryBlock OFIFixture::MakeBlock(std::uint32_t address, std::uint32_t regionSize,
                                      std::vector<std::uint8_t> data)
{
    COFIMemoryBlock block;
    block.address = address;
    block.regionSize = regionSize;
    block.storedSize = static_cast<std::uint32_t>(data.size());
    block.data = std::move(data);
    // Computed last, after address, sizes and data are all in place.
    block.checksum = block.ComputeChecksum();
    return block;
}

COFIImage& OFIFixture::Image(bool bootLoader)
{
    auto& images = m_data.images;
    auto found = std::find_if(images.begin(), images.end(),
                              [bootLoader](const COFIImage& image) { return image.bootLoader == bootLoader; });
    if (found == images.end()) {
        COFIImage image;
        image.bootLoader = bootLoader;
        // Inserting at the front or the back keeps the main image first whatever the call order;
        // the count is refreshed only when an image is added.
        found = images.insert(bootLoader ? images.end() : images.begin(), image);
        m_data.header.imageCount = static_cast<std::uint32_t>(images.size());
    }
    return *found;
}

OFIFixture& OFIFixture::AddMainBlock(std::uint32_t address, std::uint32_t regionSize, std::vector<std::uint8_t> data)
{
    Image(false).blocks.push_back(MakeBlock(address, regionSize, std::move(data)));
    return *this;
}

OFIFixture& OFIFixture::AddBootLoaderBlock(std::uint32_t address, std::uint32_t regionSize,
                                           std::vector<std::uint8_t> data)
{
    Image(true).blocks.push_back(MakeBlock(address, regionSize, std::move(data)));
    return *this;
}

OFIFixture& OFIFixture::WithBootLoader(std::u16string version, bool force)
{
    m_data.header.includesBootLoader = true;
    m_data.header.bootLoaderVersion = std::move(version);
    m_data.header.forceBootLoaderUpdate = force;
    return *this;
}

std::vector<std::uint8_t> OFIFixture::Bytes() const
{
    MemoryStorageFile file;
    // m_data is copied into WriteData's by-value parameter, which is what lets this const method
    // hand it to a writer that changes it.
    WriteData(file, m_data);
    return file.Bytes();
}

void OFIFixture::Write(const std::filesystem::path& path) const
{
    auto storage = CreateStorage();
    auto file = storage->OpenFile(path.u16string(), CWinStorageFile::kOpenAlways | CWinStorageFile::kReadWrite);
    WriteData(*file, m_data);
}
