/*
 * Builds OFI files byte by byte as RIFF chunks and checks how COFIFile reads them. The tests cover
 * header fields and their defaults, images flagged as boot loader, and memory blocks whose data is
 * stored scrambled and guarded by a 32-bit checksum. They also check that damaged, truncated or
 * malformed input is refused with CBaseError exceptions. The helpers in the anonymous namespace
 * produce the chunks, and ReadBytes wraps the bytes in a MemoryStorageFile and runs either a
 * header-only read or a full one. The COFIImageLayout tests lay the blocks out over the 32-bit
 * address space and check the span, the CRC-16 over stored data and zero fill, and the byte sum.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

#include "core/COFIChunk.h"
#include "core/COFIError.h"
#include "core/COFIFile.h"
#include "core/COFIImageLayout.h"
#include "core/CStorage.h"
#include "tests/support/MemoryStorageFile.h"
#include "tests/support/OFIFixture.h"
#include "tests/support/RIFFBytes.h"

using namespace RIFFBytes;

namespace {

// XOR with the key is its own inverse, so the same function both scrambles test data and recovers
// the plain bytes.
Bytes Scrambled(Bytes data)
{
    for (std::uint8_t& byte : data)
        byte ^= kOFIScrambleKey;
    return data;
}

Bytes U32(std::uint32_t value)
{
    return LittleEndian32(value);
}

// An "mblk" with the given stored data and a matching checksum.
Bytes BlockChunk(std::uint32_t address, std::uint32_t region, const Bytes& data)
{
    // The checksum adds the address, the region size and the stored size, then each plain byte
    // taken as signed, all modulo 2^32, so 0x80 counts as -128. "buff" carries the scrambled bytes
    // while the sum uses the plain ones.
    std::uint32_t sum = address + region + static_cast<std::uint32_t>(data.size());
    for (std::uint8_t byte : data)
        sum += static_cast<std::uint32_t>(static_cast<std::int8_t>(byte));
    return Chunk("mblk", Concat({Chunk("dadr", U32(address)), Chunk("dtsz", U32(region)),
                                 Chunk("fbsz", U32(static_cast<std::uint32_t>(data.size()))),
                                 Chunk("buff", Scrambled(data)), Chunk("chsm", U32(sum))}));
}

Bytes ImageChunk(bool flagged, const Bytes& blocks)
{
    // "pobs" holds a single flag byte, and an image written with 1 reads back as a boot loader.
    // "mbpv" holds the block chunks.
    return Chunk("imag", Concat({Chunk("pobs", {static_cast<std::uint8_t>(flagged ? 1 : 0)}), Chunk("mbpv", blocks)}));
}

Bytes OFIBytes(const Bytes& head, const Bytes& images)
{
    // Produces a RIFF form of type "ofi1" with a "head" list of header fields and a "body" list of
    // images.
    return File("ofi1", Concat({Chunk("head", head), Chunk("body", images)}));
}

Bytes OneBlockFile(const Bytes& blockChildren)
{
    // Produces one unflagged image holding a single "mblk" made from the given children as they
    // stand, with no checksum added.
    return OFIBytes({}, ImageChunk(false, Chunk("mblk", blockChildren)));
}

void ReadBytes(const Bytes& bytes, COFIData& data, bool headerOnly = false, bool verify = true)
{
    // The bytes are read from memory, not from disk. With verify false, ReadImage gets false and
    // the tests expect a wrong block checksum to pass.
    MemoryStorageFile file(bytes);
    COFIFile ofi(file, data);
    if (headerOnly)
        ofi.ReadHeaderOnly();
    else
        ofi.ReadImage(verify);
}

COFIData Read(const Bytes& bytes, bool headerOnly = false)
{
    COFIData data;
    ReadBytes(bytes, data, headerOnly);
    return data;
}

template <typename Operation>
std::string ErrorText(Operation operation)
{
    // Only CBaseError is caught: any other exception leaves the helper and fails the calling test.
    try {
        operation();
    } catch (const CBaseError& error) {
        return error.Text();
    }
    return "no error";
}

// Bit by bit, for checking the table-driven CRC.
std::uint16_t ReferenceCrc16(const Bytes& bytes)
{
    // Reflected CRC-16 with polynomial 0xA001 and start value 0, computed one bit at a time,
    // independent of the table in the code under test.
    std::uint16_t crc = 0;
    for (std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

} // namespace

TEST(OFIFile, ErrorTextsStandAsTheyAre)
{
    // Each error type carries a fixed text, compared here in full.
    EXPECT_EQ(ErrorText([] { throw COFIError(); }), "OFI: Unexpected error occurred!");
    EXPECT_EQ(ErrorText([] { throw COFIIncompatibleVersion(); }), "OFI: Incompitable OFI File Version.");
    EXPECT_EQ(ErrorText([] { throw COFICheckSumMismatch(); }),
              "OFI: Check sum mismatch.  File is probably corrupted.");
}

TEST(OFIFile, HeaderFieldsDefaultWhenAbsent)
{
    // Uses an empty head and an empty body, so every header field shows its default after a
    // header-only read.
    const COFIData data = Read(OFIBytes({}, {}), true);
    const COFIHeaderInfo& h = data.header;
    EXPECT_EQ(h.version, 1u);
    EXPECT_EQ(h.compatibility, 1u);
    EXPECT_EQ(h.year, 0u);
    // All five date and time parts default to zero.
    EXPECT_EQ(h.month + h.day + h.hour + h.minute + h.second, 0);
    EXPECT_EQ(h.manufacturerId, 0x4E);
    EXPECT_EQ(h.familyCodeHigh, 7);
    EXPECT_EQ(h.familyCodeLow, 1);
    EXPECT_EQ(h.memberCodeHigh, 0);
    EXPECT_EQ(h.memberCodeLow, 6);
    EXPECT_EQ(h.buildNumber, 0u);
    EXPECT_EQ(h.imageCount, 0u);
    EXPECT_TRUE(h.targetName.empty() && h.mainVersion.empty() && h.bootLoaderVersion.empty());
    EXPECT_FALSE(h.includesBootLoader);
    EXPECT_FALSE(h.forceBootLoaderUpdate);
    EXPECT_TRUE(data.images.empty());
}

TEST(OFIFile, HeaderIsWrittenInFieldOrderAndReadBack)
{
    OFIFixture fixture;
    COFIHeaderInfo& h = fixture.Header();
    h.version = 3;
    h.compatibility = 0;
    h.manufacturerId = 0x41;
    h.familyCodeHigh = 1;
    h.familyCodeLow = 2;
    h.memberCodeHigh = 3;
    h.memberCodeLow = 7;
    h.imageCount = 9;
    fixture.WithBootLoader(u"BL2.00", true);
    const Bytes bytes = fixture.Bytes();

    // The head's children, by id, in file order.
    std::string ids;
    // After the 12 bytes of RIFF header (id, size, form type) comes the 8-byte header of the
    // "head" chunk, whose size sits at bytes 16 to 19.
    const std::size_t headStart = 12 + 8;
    const std::uint32_t headSize = bytes[16] | bytes[17] << 8 | bytes[18] << 16 | bytes[19] << 24;
    // Walks the head's child chunks: a 4-byte id, a 4-byte little-endian size, the data, and a pad
    // byte when the size is odd.
    for (std::size_t at = headStart; at < headStart + headSize;) {
        ids.append(bytes.begin() + at, bytes.begin() + at + 4);
        const std::uint32_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | bytes[at + 7] << 24;
        at += 8 + size + size % 2;
    }
    // These are the ids of the head's children, joined in the order the writer emits them.
    EXPECT_EQ(ids, "verscbrayearmnthmdayhourminusecdtnamsmidfcmsfclsfmcmfmclosb#osvnimctinblblvnfblr");
    // The first child is the version: id, size 4, value 3.
    EXPECT_EQ(Bytes(bytes.begin() + 20, bytes.begin() + 32), Concat({Id("vers"), U32(4), U32(3)}));

    const COFIData read = Read(bytes, true);
    // The full header the fixture wrote, boot-loader fields included, must come back unchanged.
    EXPECT_EQ(read.header, fixture.Data().header);
    EXPECT_EQ(read.header.targetName, u"VR-4400");
    EXPECT_TRUE(read.images.empty()) << "a header-only read leaves the body";
}

TEST(OFIFile, ReadsAHandMadeMultiImageFile)
{
    const Bytes first = {0x01, 0x80, 0xFF};
    const Bytes second = {0x10, 0x20};
    const Bytes boot = {0x55};
    // The second block is written by hand with an extra "size" chunk the reader does not know. Its
    // checksum is 0x200 + 2 + 2 + (0x10 + 0x20).
    const Bytes blocks = Concat({BlockChunk(0x100, 0x10, first),
                                 Chunk("mblk", Concat({Chunk("dadr", U32(0x200)), Chunk("size", U32(7)),
                                                       Chunk("dtsz", U32(2)), Chunk("fbsz", U32(2)),
                                                       Chunk("buff", Scrambled(second)),
                                                       Chunk("chsm", U32(0x200 + 2 + 2 + 0x30))}))});
    // "osvn" is UTF-16LE with two bytes per character and reads back as u"2.1"; "inbl" is a
    // one-byte flag.
    const Bytes bytes = OFIBytes(Concat({Chunk("osb#", U32(321)), Chunk("osvn", {'2', 0, '.', 0, '1', 0}),
                                         Chunk("inbl", {1})}),
                                 Concat({ImageChunk(false, blocks), ImageChunk(true, BlockChunk(0, 4, boot))}));
    const COFIData data = Read(bytes);
    EXPECT_EQ(data.header.buildNumber, 321u);
    EXPECT_EQ(data.header.mainVersion, u"2.1");
    EXPECT_TRUE(data.header.includesBootLoader);
    ASSERT_EQ(data.images.size(), 2u);
    EXPECT_FALSE(data.images[0].bootLoader);
    EXPECT_TRUE(data.images[1].bootLoader);
    ASSERT_EQ(data.images[0].blocks.size(), 2u) << "two blocks in file order, the unknown chunk skipped";
    const COFIMemoryBlock& a = data.images[0].blocks[0];
    EXPECT_EQ(a.address, 0x100u);
    EXPECT_EQ(a.regionSize, 0x10u);
    EXPECT_EQ(a.storedSize, 3u);
    EXPECT_EQ(a.data, first) << "descrambled with the key";
    // The bytes 0x80 and 0xFF count as -128 and -1: 0x100 + 0x10 + 3 + 1 - 128 - 1.
    EXPECT_EQ(a.checksum, 0x100u + 0x10 + 3 + 1 - 128 - 1) << "data bytes count as signed";
    EXPECT_EQ(data.images[0].blocks[1].data, second);
    EXPECT_EQ(data.images[1].blocks[0].data, boot);
}

TEST(OFIFile, UnknownChunksInsideBodyAndBlockListAreSkipped)
{
    const Bytes first = {0x01, 0x02};
    const Bytes second = {0x03};
    // Unknown chunks sit before, between and after the blocks, and an "mblk" wrapped in a "LIST"
    // is not looked into.
    const Bytes blocks = Concat({Chunk("note", {'x', 'y'}), BlockChunk(0x100, 0x10, first),
                                 Chunk("LIST", Chunk("mblk", {})), BlockChunk(0x200, 0x10, second)});
    // The body gets an unknown chunk and an "imgx" whose content looks like an image, and neither
    // yields an image.
    const Bytes bytes = OFIBytes({}, Concat({Chunk("JUNK", {0, 0, 0, 0}), ImageChunk(false, blocks),
                                             Chunk("imgx", Chunk("mbpv", BlockChunk(0x300, 1, {9})))}));
    const COFIData data = Read(bytes);
    ASSERT_EQ(data.images.size(), 1u) << "only the \"imag\" chunk is an image";
    ASSERT_EQ(data.images[0].blocks.size(), 2u) << "only the \"mblk\" chunks are blocks";
    EXPECT_EQ(data.images[0].blocks[0].address, 0x100u);
    EXPECT_EQ(data.images[0].blocks[0].data, first);
    EXPECT_EQ(data.images[0].blocks[1].address, 0x200u);
    EXPECT_EQ(data.images[0].blocks[1].data, second);
}

TEST(OFIFile, FixtureFileOnDiskReadsBackWhole)
{
    // The temporary directory is removed when dir goes out of scope at the end of the test.
    QTemporaryDir dir;
    const std::filesystem::path path = std::filesystem::path(dir.path().toStdString()) / "image.ofi";
    const OFIFixture fixture = OFIFixture::Typical();
    fixture.Write(path);

    auto storage = CreateStorage();
    // This time the file is opened through CreateStorage's storage, so reading from disk is
    // covered as well as reading from memory.
    auto file = storage->OpenFile(path.u16string(), 0);
    COFIData data;
    COFIFile(*file, data).ReadImage(true);
    EXPECT_EQ(data, fixture.Data());
    EXPECT_EQ(data.header.imageCount, 2u);
    EXPECT_TRUE(data.header.includesBootLoader);
    EXPECT_EQ(data.header.bootLoaderVersion, u"BL1.20");

    // The data on disk is scrambled.
    const Bytes bytes = fixture.Bytes();
    // The plain bytes of the first block must not appear anywhere in the file, while their
    // scrambled form must.
    const Bytes plain = fixture.Data().images[0].blocks[0].data;
    const Bytes scrambled = Scrambled(plain);
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), plain.begin(), plain.end()), bytes.end());
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), scrambled.begin(), scrambled.end()), bytes.end());
}

TEST(OFIFile, ChecksumsAreVerifiedOrStored)
{
    OFIFixture fixture;
    fixture.AddMainBlock(0x10, 4, {1, 2, 3, 4});
    // The stored checksum is bumped by one before writing, so only that field is wrong.
    fixture.Data().images[0].blocks[0].checksum += 1;
    const Bytes bytes = fixture.Bytes();
    COFIData data;
    EXPECT_EQ(ErrorText([&] { ReadBytes(bytes, data); }), "OFI: Check sum mismatch.  File is probably corrupted.");
    COFIData unverified;
    // With verification off, the same bytes read without error and keep the wrong sum.
    EXPECT_NO_THROW(ReadBytes(bytes, unverified, false, false));
    // Recomputes each sum from its block: 0x10 + 4 + 4 + (1 + 2 + 3 + 4) = 34. The later call with
    // true raises nothing once the sums match.
    COFIFile::UpdateBlockChecksums(unverified, false);
    EXPECT_EQ(unverified.images[0].blocks[0].checksum, 0x10u + 4 + 4 + 10);
    EXPECT_NO_THROW(COFIFile::UpdateBlockChecksums(unverified, true));

    // The sum wraps in 32 bits, and bytes of 0x80 and above count negative.
    const COFIMemoryBlock wrapping = OFIFixture::MakeBlock(0xFFFFFFF0u, 0x10, {0x7F, 0x7F});
    // 0xFFFFFFF0 + 0x10 + 2 + 0x7F + 0x7F is 0x1_0000_0100, which wraps to 0x100.
    EXPECT_EQ(wrapping.checksum, 0xFFFFFFF0u + 0x10 + 2 + 0xFE);
    EXPECT_EQ(wrapping.checksum, 0x100u);
    // 0 + 2 + 2 - 1 - 128 goes below zero and wraps in unsigned arithmetic, as the expected value
    // does too.
    EXPECT_EQ(OFIFixture::MakeBlock(0, 2, {0xFF, 0x80}).checksum, 2u + 2 - 1 - 128);
}

TEST(OFIFile, UnsupportedVersionsAreRefused)
{
    struct Case
    {
        std::uint32_t version;
        std::uint32_t compatibility;
        bool refused;
    };
    // Refused: version 0, and version 1 with compatibility 2 or 0xFFFFFFFF. Accepted: version 2
    // with compatibility 0, and version 1 with compatibility 1.
    for (const Case c : {Case{0, 1, true}, Case{1, 2, true}, Case{1, 0xFFFFFFFFu, true}, Case{2, 0, false},
                         Case{1, 1, false}}) {
        const Bytes bytes = OFIBytes(Concat({Chunk("vers", U32(c.version)), Chunk("cbra", U32(c.compatibility))}), {});
        // The version check must fire on a header-only read as well as on a full one.
        for (bool headerOnly : {true, false}) {
            COFIData data;
            const std::string text = ErrorText([&] { ReadBytes(bytes, data, headerOnly); });
            EXPECT_EQ(text, c.refused ? "OFI: Incompitable OFI File Version." : "no error")
                << c.version << "/" << c.compatibility;
        }
    }
}

TEST(OFIFile, HeaderOnlyReadPassesOverADamagedBody)
{
    // The "mbpv" chunk claims 0x7FFFFFF0 bytes but holds four.
    const Bytes damaged = Chunk("imag", ChunkWithSize("mbpv", 0x7FFFFFF0u, {1, 2, 3, 4}));
    const Bytes bytes = OFIBytes(Chunk("osb#", U32(5)), damaged);
    // A header-only read never reaches the body, so the bad size only shows in the full read.
    EXPECT_EQ(Read(bytes, true).header.buildNumber, 5u);
    EXPECT_THROW(Read(bytes), CStorageBadRIFF);
}

TEST(OFIFile, AFileOfAnotherKindIsRefused)
{
    // A RIFF file of another form type is refused by its type, while four bytes and an empty file
    // are too short to be RIFF at all.
    EXPECT_THROW(Read(File("ofi2", Chunk("head", {}))), CStorageBadFormType);
    EXPECT_THROW(Read(Bytes{'R', 'I', 'F', 'F'}), CStorageBadRIFF);
    EXPECT_THROW(Read({}), CStorageBadRIFF);
}

TEST(OFIFile, MalformedBlocksAreRefusedWithoutBigAllocations)
{
    const Bytes data = {1, 2, 3, 4};
    const Bytes address = Chunk("dadr", U32(0x100));
    const Bytes region = Chunk("dtsz", U32(0x10));
    const Bytes sum = Chunk("chsm", U32(0));
    struct Case
    {
        const char* what;
        Bytes file;
        std::string text;
    };
    const std::string bad = "OFI: Malformed memory block.  File is probably corrupted.";
    const std::string badRiff = "Storage: RIFF File has illegal format";
    // Each case breaks one rule of a block, and most give the block error. A stored size near 4
    // GiB backed by four bytes must be refused before anything that large is allocated. A "buff"
    // whose own chunk size runs past the file is caught earlier, by the RIFF reader.
    const std::vector<Case> cases = {
        {"data before its stored size",
         OneBlockFile(Concat({address, region, Chunk("buff", data), Chunk("fbsz", U32(4)), sum})), bad},
        {"stored size near 4 GiB with little data",
         OneBlockFile(Concat({address, Chunk("dtsz", U32(0xFFFFFFF0u)), Chunk("fbsz", U32(0xFFFFFFF0u)),
                              Chunk("buff", data), sum})),
         bad},
        {"data size wrapping past the file",
         OneBlockFile(Concat({address, region, Chunk("fbsz", U32(0xFFFFFFFFu)),
                              ChunkWithSize("buff", 0xFFFFFFFFu, data)})),
         badRiff},
        {"more data than the stored size",
         OneBlockFile(Concat({address, region, Chunk("fbsz", U32(2)), Chunk("buff", data), sum})), bad},
        {"missing data", OneBlockFile(Concat({address, region, Chunk("fbsz", U32(4)), sum})), bad},
        {"stored size changed after the data",
         OneBlockFile(Concat({address, region, Chunk("fbsz", U32(4)), Chunk("buff", data), Chunk("fbsz", U32(3))})),
         bad},
        {"data larger than the region",
         OneBlockFile(Concat({address, Chunk("dtsz", U32(2)), Chunk("fbsz", U32(4)), Chunk("buff", data)})), bad},
        {"empty region", OneBlockFile(Concat({address, Chunk("dtsz", U32(0)), Chunk("fbsz", U32(0))})), bad},
        {"region past the address space",
         OneBlockFile(Concat({Chunk("dadr", U32(0xFFFFFFF8u)), region, Chunk("fbsz", U32(0))})), bad},
    };
    // Verification is off, so each refusal comes from the block checks rather than from a
    // checksum.
    for (const Case& c : cases) {
        COFIData read;
        EXPECT_EQ(ErrorText([&] { ReadBytes(c.file, read, false, false); }), c.text) << c.what;
    }
    // A block that ends exactly at the top of the address space is fine.
    EXPECT_EQ(ErrorText([&] { Read(OneBlockFile(Concat({Chunk("dadr", U32(0xFFFFFFF0u)), region, Chunk("fbsz", U32(4)),
                                             Chunk("buff", Scrambled(data)),
                                             Chunk("chsm", U32(0xFFFFFFF0u + 0x10 + 4 + 10))})));
              }),
              "no error");
}

TEST(OFIFile, EveryCutOfAGoodFileFailsCleanly)
{
    // The whole file reads, but every shorter prefix, down to zero bytes, must end in
    // CStorageBadRIFF.
    const Bytes whole = OFIFixture::Typical().Bytes();
    EXPECT_NO_THROW(Read(whole));
    for (std::size_t length = 0; length < whole.size(); ++length)
        EXPECT_THROW(Read(Bytes(whole.begin(), whole.begin() + length)), CStorageBadRIFF) << "cut at " << length;
}

TEST(OFIFile, EverySizeFieldDamagedFailsCleanly)
{
    // Each chunk size in turn set to values that wrap, run past the file or
    // are odd: the read ends with an error or reads less, never out of bounds.
    const Bytes whole = OFIFixture::Typical().Bytes();
    const std::vector<std::uint32_t> sizes = {0xFFFFFFFFu, 0xFFFFFFF8u, 0x80000000u, 1, 3};
    std::size_t refused = 0;
    // Every even offset from 4 is overwritten, not only the real size fields, since padding keeps
    // chunk headers two-byte aligned. The test only requires at least one refusal and no exception
    // other than CBaseError.
    for (std::size_t at = 4; at + 4 <= whole.size(); at += 2) {
        for (std::uint32_t size : sizes) {
            Bytes damaged = whole;
            std::copy_n(U32(size).begin(), 4, damaged.begin() + static_cast<std::ptrdiff_t>(at));
            COFIData data;
            try {
                ReadBytes(damaged, data);
            } catch (const CBaseError&) {
                ++refused;
            }
        }
    }
    EXPECT_GT(refused, 0u);
}

TEST(OFIFile, DeepNestingInsideABlockIsSkippedNotFollowed)
{
    Bytes nested;
    // Each pass wraps the previous result, giving 5000 nested "deep" chunks inside the block.
    for (int i = 0; i < 5000; ++i)
        nested = Chunk("deep", nested);
    const COFIData data = Read(OneBlockFile(Concat({Chunk("dadr", U32(0)), Chunk("dtsz", U32(1)),
                                                     Chunk("fbsz", U32(0)), nested, Chunk("chsm", U32(1))})));
    // The unknown chunk is skipped whole by its size, and the block around it is still read.
    ASSERT_EQ(data.images.size(), 1u);
    EXPECT_EQ(data.images[0].blocks.size(), 1u);
}

TEST(COFIImageLayout, Crc16IsTheArcCrc)
{
    const Bytes check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // For the digits 1 to 9 the ARC CRC is 0xBB3D. A longer pattern is then compared against the
    // bitwise reference.
    EXPECT_EQ(COFIImageLayout::UpdateCrc16(0, check.data(), check.size()), 0xBB3D);
    const Bytes pattern = OFIFixture::Pattern(1000);
    EXPECT_EQ(COFIImageLayout::UpdateCrc16(0, pattern.data(), pattern.size()), ReferenceCrc16(pattern));

    COFIData data;
    // A 9-byte region holds exactly the 9 check bytes, so the layout CRC covers only that data and
    // must give the same value.
    data.images.push_back({false, {OFIFixture::MakeBlock(0x4000, 9, check)}});
    COFIImageLayout layout;
    layout.Compute(data, false, 0);
    EXPECT_TRUE(layout.IsCrcValid());
    EXPECT_EQ(layout.Crc16(), 0xBB3D);
}

TEST(COFIImageLayout, ZeroRunsGiveTheSameCrcAsTheByteByByteWalk)
{
    // Start registers with high, low and mixed bits are run against every count up to 300 and
    // against counts around powers of two.
    const std::uint16_t starts[] = {0x0000, 0x0001, 0x8000, 0xBB3D, 0xFFFF, 0x1234};
    std::vector<std::uint64_t> counts;
    for (std::uint64_t count = 0; count <= 300; ++count)
        counts.push_back(count);
    for (const std::uint64_t count : {511u, 512u, 513u, 4095u, 4096u, 65535u, 65536u, 65537u, 100'003u})
        counts.push_back(count);
    for (const std::uint16_t start : starts) {
        for (const std::uint64_t count : counts) {
            const Bytes zeros(count, 0);
            std::uint16_t walked = start;
            // One byte at a time: the slow path that the zero-run shortcut must equal.
            for (const std::uint8_t byte : zeros)
                walked = COFIImageLayout::UpdateCrc16(walked, &byte, 1);
            ASSERT_EQ(COFIImageLayout::UpdateCrc16WithZeros(start, count), walked)
                << "start " << start << ", " << count << " zeros";
        }
    }
}

TEST(COFIImageLayout, AnImageSpanningTheWholeAddressSpaceIsComputed)
{
    // Two blocks at the ends of the address space: the gap between them is
    // almost 4 GiB of zeros, which a file from the user may well ask for.
    const Bytes a = OFIFixture::Pattern(0x10, 1);
    const Bytes b = OFIFixture::Pattern(0x10, 2);
    COFIData sparse;
    sparse.images.push_back(
        {false, {OFIFixture::MakeBlock(0x0, 0x10, a), OFIFixture::MakeBlock(0xFFFFFF00u, 0x100, b)}});
    COFIImageLayout layout;
    layout.Compute(sparse, false, 0);
    ASSERT_TRUE(layout.IsCrcValid());
    // From 0 to 0xFFFFFFFF inclusive is 2^32 bytes, more than 32 bits can hold.
    EXPECT_EQ(layout.Span(), 0x1'0000'0000u);
    // The same run taken in two unequal parts gives the same register.
    const std::uint64_t gap = 0xFFFFFF00u - 0x10u;
    std::uint16_t crc = COFIImageLayout::UpdateCrc16(0, a.data(), a.size());
    crc = COFIImageLayout::UpdateCrc16WithZeros(crc, 12345);
    crc = COFIImageLayout::UpdateCrc16WithZeros(crc, gap - 12345);
    crc = COFIImageLayout::UpdateCrc16(crc, b.data(), b.size());
    // The second block's region is 0x100 bytes with only 0x10 stored, and the rest counts as
    // zeros.
    crc = COFIImageLayout::UpdateCrc16WithZeros(crc, 0x100 - b.size());
    EXPECT_EQ(layout.Crc16(), crc);
}

TEST(COFIImageLayout, OneBlockCoversItsRegionWithZeros)
{
    const Bytes stored = OFIFixture::Pattern(0x80);
    COFIData data;
    data.images.push_back({false, {OFIFixture::MakeBlock(0x1000, 0x100, stored)}});
    COFIImageLayout layout;
    layout.Compute(data, false, 0x2000);
    EXPECT_EQ(layout.FirstAddress(), 0x1000u);
    // A region of 0x100 from 0x1000 ends at 0x10FF. Half of it is stored, so 50 percent is
    // unfilled.
    EXPECT_EQ(layout.LastAddress(), 0x10FFu);
    EXPECT_EQ(layout.Span(), 0x100u);
    Bytes covered = stored;
    covered.resize(0x100, 0);
    EXPECT_EQ(layout.Crc16(), ReferenceCrc16(covered));
    EXPECT_FLOAT_EQ(layout.UnfilledPercent(), 50.0f);
    // For a total size of 0x2000, the addresses before the first block and after its last count
    // 0xFF each. The zero fill inside the region adds nothing, and the stored bytes add their
    // unsigned values.
    std::uint32_t sum = 0x1000 * 0xFF + (0x2000 - 0x1100) * 0xFF;
    for (std::uint8_t byte : stored)
        sum += byte;
    EXPECT_TRUE(layout.IsByteSumValid());
    EXPECT_EQ(layout.ByteSum(), sum);
}

TEST(COFIImageLayout, GapsAreZerosAndOverlapsInvalidate)
{
    const Bytes a = OFIFixture::Pattern(0x10, 1);
    const Bytes b = OFIFixture::Pattern(0x10, 2);
    COFIData gap;
    // Given out of order: the layout sorts by address.
    gap.images.push_back({false, {OFIFixture::MakeBlock(0x20, 0x10, b), OFIFixture::MakeBlock(0x00, 0x10, a)}});
    COFIImageLayout layout;
    layout.Compute(gap, false, 0);
    ASSERT_EQ(layout.Blocks().size(), 2u);
    // After sorting, the block at 0x00 comes first.
    EXPECT_EQ(layout.Blocks()[0]->address, 0u);
    EXPECT_EQ(layout.Span(), 0x30u);
    // The 0x10 bytes between 0x10 and 0x20 enter the CRC as zeros.
    EXPECT_EQ(layout.Crc16(), ReferenceCrc16(Concat({a, Bytes(0x10, 0), b})));
    EXPECT_TRUE(layout.IsCrcValid());
    // 32 stored bytes over a span of 48 leave about 33.3 percent unfilled.
    EXPECT_FLOAT_EQ(layout.UnfilledPercent(), 100.0f - 32.0f / 48.0f * 100.0f);

    COFIData overlap;
    overlap.images.push_back(
        {false, {OFIFixture::MakeBlock(0x00, 0x20, a), OFIFixture::MakeBlock(0x10, 0x10, b)}});
    // Region 0x00 to 0x1F of the first block overlaps the second at 0x10. Both checks become
    // invalid, while the first address is still reported.
    layout.Compute(overlap, false, 0x1000);
    EXPECT_FALSE(layout.IsCrcValid());
    EXPECT_FALSE(layout.IsByteSumValid());
    EXPECT_EQ(layout.FirstAddress(), 0u);
}

TEST(COFIImageLayout, ByteSumDependsOnTheTotalSize)
{
    const Bytes stored = {1, 2, 3};
    COFIData data;
    data.images.push_back({false, {OFIFixture::MakeBlock(0x10, 4, stored)}});
    COFIImageLayout layout;
    layout.Compute(data, false, 0x14); // last + 1: no trailing fill
    EXPECT_TRUE(layout.IsByteSumValid());
    // 0x10 bytes of fill before the block plus 1 + 2 + 3; the fourth region byte is zero fill.
    EXPECT_EQ(layout.ByteSum(), 0x10u * 0xFF + 6);
    layout.Compute(data, false, 0x13); // at most last: no sum
    EXPECT_FALSE(layout.IsByteSumValid());
    EXPECT_TRUE(layout.IsCrcValid());
    layout.Compute(data, false, 0x20);
    // 0x20 - 0x14 = 0x0C bytes of trailing fill at 0xFF each.
    EXPECT_EQ(layout.ByteSum(), 0x10u * 0xFF + 6 + 0x0C * 0xFF);
}

TEST(COFIImageLayout, FlaggedImagesAndBadBlocks)
{
    OFIFixture fixture = OFIFixture::Typical();
    COFIImageLayout layout;
    layout.Compute(fixture.Data(), false, 0);
    EXPECT_EQ(layout.Blocks().size(), 2u) << "the boot-loader image is left out";
    EXPECT_EQ(layout.FirstAddress(), 0x10000u);
    // Including the flagged image adds its block at address 0, which becomes the first.
    layout.Compute(fixture.Data(), true, 0);
    EXPECT_EQ(layout.Blocks().size(), 3u);
    EXPECT_EQ(layout.FirstAddress(), 0u);

    COFIImageLayout empty;
    // With no blocks at all, the span is 0 and the CRC is invalid, whatever the total size.
    empty.Compute(COFIData{}, true, 100);
    EXPECT_TRUE(empty.Blocks().empty());
    EXPECT_EQ(empty.Span(), 0u);
    EXPECT_FALSE(empty.IsCrcValid());

    // A block that no file could hold: no last address, and no division by 0.
    for (auto [address, region] : {std::pair{0x100u, 0u}, std::pair{0xFFFFFFF0u, 0x20u}}) {
        // Covers a region of zero bytes and one that runs 0x10 past 0xFFFFFFFF. Both leave the
        // span and the unfilled percent at zero.
        COFIData bad;
        COFIMemoryBlock block;
        block.address = address;
        block.regionSize = region;
        bad.images.push_back({false, {block}});
        layout.Compute(bad, false, 0xFFFFFFFFu);
        EXPECT_FALSE(layout.IsCrcValid());
        EXPECT_FALSE(layout.IsByteSumValid());
        EXPECT_EQ(layout.Span(), 0u);
        EXPECT_EQ(layout.UnfilledPercent(), 0.0f);
    }

    // The top of the address space is reachable.
    COFIData top;
    top.images.push_back({false, {OFIFixture::MakeBlock(0xFFFFFF00u, 0x100, {7})}});
    layout.Compute(top, false, 0);
    // A 0x100 region from 0xFFFFFF00 ends exactly at 0xFFFFFFFF without wrapping.
    EXPECT_EQ(layout.LastAddress(), 0xFFFFFFFFu);
    EXPECT_EQ(layout.Span(), 0x100u);
    EXPECT_TRUE(layout.IsCrcValid());
}
