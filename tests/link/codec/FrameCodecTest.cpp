/*
 * Tests the frame codec's free functions: 7-bit packing of 8-bit data, 16- and 32-bit values
 * spread over 7-bit bytes, the 7-bit XOR checksum, the checks that accept console messages and
 * command replies, trimming of trailing spaces, and the readers of a version reply's
 * length-prefixed fields. The local Pack and Unpack helpers size a buffer from the codec's own
 * size functions, plus one sentinel byte, so any write past the computed size is caught.
 * StreamFrame builds valid frames that single tests then alter one byte at a time.
 */
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "link/FrameCodec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Pack(const Bytes& data)
{
    // One byte more than the computed size, filled with 0xEE. A write past the size overwrites
    // that last byte and fails the check below.
    Bytes packed(static_cast<std::size_t>(Packed7BitSize(static_cast<int>(data.size()))) + 1, 0xEE);
    const int written = Pack7Bit(data.data(), packed.data(), static_cast<int>(data.size()));
    EXPECT_EQ(packed.back(), 0xEE) << "wrote past the packed size";
    // Cut to the count the call reports, so the result is compared without the sentinel.
    packed.resize(static_cast<std::size_t>(written));
    return packed;
}

Bytes Unpack(const Bytes& packed)
{
    Bytes data(static_cast<std::size_t>(Unpacked7BitSize(static_cast<int>(packed.size()))) + 1, 0xEE);
    const int written = Unpack7Bit(packed.data(), data.data(), static_cast<int>(packed.size()));
    EXPECT_EQ(data.back(), 0xEE) << "wrote past the unpacked size";
    data.resize(static_cast<std::size_t>(written));
    return data;
}

Bytes RandomBytes(std::size_t count, std::mt19937& random)
{
    Bytes bytes(count);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

// A stream frame (group 0x21, sub-group 0x01) with a valid checksum.
Bytes StreamFrame(std::uint8_t device, std::uint8_t command, const Bytes& data)
{
    // Six header bytes, the data, then the checksum and F7.
    Bytes frame(data.size() + 8, 0);
    const std::uint8_t head[] = {0xF0, 0x4E, device, 0x21, 0x01, command};
    std::copy(std::begin(head), std::end(head), frame.begin());
    std::copy(data.begin(), data.end(), frame.begin() + 6);
    frame.back() = 0xF7;
    StoreFrameChecksum(frame.data(), static_cast<int>(frame.size()));
    return frame;
}

} // namespace

// From these cases, each group begins with a head byte holding the top bits of up to seven data
// bytes, the first byte's in bit 6 down to the seventh's in bit 0. The low seven bits of each data
// byte follow. For {0x80, 0x01, 0xFF} the head is 0x50 (bits 6 and 4), then 0x00, 0x01, 0x7F.
TEST(Pack7Bit, KnownGroups)
{
    struct Case {
        Bytes data;
        Bytes packed;
    };
    const Case cases[] = {
        {{0x80, 0x01, 0xFF}, {0x50, 0x00, 0x01, 0x7F}},
        {Bytes(7, 0xFF), {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F}},
        {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88},
         {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x40, 0x08}},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}, {0x01, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Pack(c.data), c.packed);
        EXPECT_EQ(Unpack(c.packed), c.data);
    }
}

// The packed size is n plus one head byte per started group of seven: 8 gives 8 + 2 = 10, and 256
// gives 256 + 37 = 293. Unpacking reverses this, so 10 bytes give 10 - 2 = 8.
TEST(Pack7Bit, SizesAtTheGroupEdges)
{
    EXPECT_EQ(Packed7BitSize(0), 0);
    // A negative count is treated like zero.
    EXPECT_EQ(Packed7BitSize(-3), 0);
    EXPECT_EQ(Packed7BitSize(1), 2);
    EXPECT_EQ(Packed7BitSize(7), 8);
    EXPECT_EQ(Packed7BitSize(8), 10);
    EXPECT_EQ(Packed7BitSize(256), 293);
    EXPECT_EQ(Unpacked7BitSize(0), 0);
    EXPECT_EQ(Unpacked7BitSize(1), 0);
    EXPECT_EQ(Unpacked7BitSize(2), 1);
    EXPECT_EQ(Unpacked7BitSize(8), 7);
    EXPECT_EQ(Unpacked7BitSize(9), 7); // a lone trailing head byte adds nothing
    EXPECT_EQ(Unpacked7BitSize(10), 8);

    const std::uint8_t seven[7] = {1, 2, 3, 4, 5, 6, 7};
    std::uint8_t out[16] = {};
    EXPECT_EQ(Pack7Bit(seven, out, 7), 8);
    EXPECT_EQ(Pack7Bit(seven, out, 0), 0);
    // A single packed byte is only a head byte, so no data comes out.
    EXPECT_EQ(Unpack7Bit(out, out + 8, 1), 0);
    EXPECT_EQ(Unpack7Bit(Bytes(9, 0).data(), out, 9), 7);
}

TEST(Pack7Bit, NullPointersWriteNothing)
{
    std::uint8_t buffer[8] = {};
    // A null source or destination is refused with 0 written.
    EXPECT_EQ(Pack7Bit(nullptr, buffer, 3), 0);
    EXPECT_EQ(Pack7Bit(buffer, nullptr, 3), 0);
    EXPECT_EQ(Unpack7Bit(nullptr, buffer, 3), 0);
    EXPECT_EQ(Unpack7Bit(buffer, nullptr, 3), 0);
}

TEST(Pack7Bit, RoundTripsEveryLengthAndStaysSevenBit)
{
    // A fixed seed keeps failures reproducible. Lengths 1 to 300 end a group at every remainder of
    // seven many times.
    std::mt19937 random(7);
    for (int n = 1; n <= 300; ++n) {
        const Bytes data = RandomBytes(static_cast<std::size_t>(n), random);
        const Bytes packed = Pack(data);
        ASSERT_EQ(static_cast<int>(packed.size()), Packed7BitSize(n)) << n;
        ASSERT_EQ(Unpacked7BitSize(Packed7BitSize(n)), n) << n;
        for (const auto b : packed)
            ASSERT_LT(b, 0x80) << "length " << n;
        ASSERT_EQ(Unpack(packed), data) << n;
    }
}

// From the cases, the 16-bit value is shifted left by 5 into 21 bits and sent as three 7-bit
// groups, high group first. For example, 0x0004 << 5 = 0x80, which gives {0x00, 0x01, 0x00}.
TEST(ValueEncoding, SixteenBitEdges)
{
    struct Case {
        std::uint16_t value;
        std::array<std::uint8_t, 3> bytes;
    };
    const Case cases[] = {
        {0x0000, {0x00, 0x00, 0x00}}, {0x0001, {0x00, 0x00, 0x20}}, {0x0003, {0x00, 0x00, 0x60}},
        {0x0004, {0x00, 0x01, 0x00}}, {0x01FF, {0x00, 0x7F, 0x60}}, {0x0200, {0x01, 0x00, 0x00}},
        {0x8000, {0x40, 0x00, 0x00}}, {0xFFFF, {0x7F, 0x7F, 0x60}},
    };
    for (const auto& c : cases) {
        // The fourth byte is a sentinel proving that exactly three bytes are written.
        std::array<std::uint8_t, 4> out{0, 0, 0, 0xEE};
        EXPECT_EQ(EncodeValue16(c.value, out.data()), 3);
        EXPECT_EQ((std::array<std::uint8_t, 3>{out[0], out[1], out[2]}), c.bytes) << c.value;
        EXPECT_EQ(out[3], 0xEE);
        EXPECT_EQ(DecodeValue16(c.bytes.data()), c.value);
    }
    // The loop variable is 32-bit, because a 16-bit counter would wrap at 0xFFFF and never end.
    // Every value is checked in both directions.
    for (std::uint32_t v = 0; v <= 0xFFFF; ++v) {
        std::uint8_t out[3];
        EncodeValue16(static_cast<std::uint16_t>(v), out);
        ASSERT_TRUE(out[0] < 0x80 && out[1] < 0x80 && out[2] < 0x80) << v;
        ASSERT_EQ(DecodeValue16(out), v);
    }
}

// Here the value is shifted left by 3 into 35 bits, in five groups. For example, 300 << 3 = 2400 =
// 18 * 128 + 96, which gives 0x12 and 0x60 as the last two bytes.
TEST(ValueEncoding, ThirtyTwoBitEdges)
{
    struct Case {
        std::uint32_t value;
        std::array<std::uint8_t, 5> bytes;
    };
    const Case cases[] = {
        {0x00000000, {0x00, 0x00, 0x00, 0x00, 0x00}}, {0x00000001, {0x00, 0x00, 0x00, 0x00, 0x08}},
        {0x0000000F, {0x00, 0x00, 0x00, 0x00, 0x78}}, {0x00000010, {0x00, 0x00, 0x00, 0x01, 0x00}},
        {300, {0x00, 0x00, 0x00, 0x12, 0x60}},        {0x80000000, {0x40, 0x00, 0x00, 0x00, 0x00}},
        {0x7FFFFFFF, {0x3F, 0x7F, 0x7F, 0x7F, 0x78}}, {0xFFFFFFFF, {0x7F, 0x7F, 0x7F, 0x7F, 0x78}},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, 6> out{0, 0, 0, 0, 0, 0xEE};
        EXPECT_EQ(EncodeValue32(c.value, out.data()), 5);
        EXPECT_EQ((std::array<std::uint8_t, 5>{out[0], out[1], out[2], out[3], out[4]}), c.bytes) << c.value;
        EXPECT_EQ(out[5], 0xEE);
        EXPECT_EQ(DecodeValue32(c.bytes.data()), c.value);
    }
    std::mt19937 random(32);
    for (int i = 0; i < 100000; ++i) {
        const std::uint32_t v = static_cast<std::uint32_t>(random());
        std::uint8_t out[5];
        EncodeValue32(v, out);
        for (const auto b : out)
            ASSERT_LT(b, 0x80);
        ASSERT_EQ(DecodeValue32(out), v);
    }
}

TEST(Checksum, XorMaskedToSevenBits)
{
    const std::uint8_t bytes[] = {0x4E, 0x7F, 0x21, 0x00, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0x60};
    // These are the bytes from the manufacturer byte to the last data byte of the
    // project-entry-300 request, whose frame carries 0x67.
    EXPECT_EQ(XorChecksum(static_cast<int>(sizeof bytes), bytes), 0x67);
    const std::uint8_t high[] = {0xFF, 0x80};
    // 0xFF ^ 0x80 = 0x7F, so the top bit is masked off even when the raw XOR keeps it.
    EXPECT_EQ(XorChecksum(2, high), 0x7F);
    EXPECT_EQ(XorChecksum(0, bytes), 0);
}

TEST(Checksum, EveryLengthAndStartMatchesTheByteByByteXor)
{
    // Long enough for several whole words plus every remainder, from every
    // alignment, with the top bits set in some bytes.
    Bytes bytes(160 + 8);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 0x91);
    for (int start = 0; start < 8; ++start) {
        std::uint8_t expected = 0;
        for (int count = 0; count <= 160; ++count) {
            // Checked before the byte is added, so a count of 0 expects 0. The reference keeps all
            // eight bits and is masked only for the comparison.
            EXPECT_EQ(XorChecksum(count, bytes.data() + start), expected & 0x7F) << start << " " << count;
            expected ^= bytes[static_cast<std::size_t>(start + count)];
        }
    }
}

TEST(Checksum, AnyFlippedBitFailsTheFrame)
{
    const Bytes good = StreamFrame(0x7F, 0x1B, {0x01, 0x22, 0x33, 0x7F, 0x00});
    const int n = static_cast<int>(good.size());
    // The arguments after the command are the minimum and maximum message lengths.
    ASSERT_TRUE(IsConsoleMessage(0x7F, n, good.data(), 0x1B, 7, 64));
    ASSERT_TRUE(HasValidFrameChecksum(good.data(), n));
    // Every data-carrying bit from the manufacturer byte to the checksum itself.
    for (int at = 1; at <= n - 2; ++at) {
        for (int bit = 0; bit < 7; ++bit) {
            Bytes bad = good;
            // Only bits 0 to 6 are flipped, the ones a 7-bit byte can carry. Any single flip
            // changes either the XOR of the covered bytes or the stored checksum, so the two no
            // longer match.
            bad[static_cast<std::size_t>(at)] ^= static_cast<std::uint8_t>(1u << bit);
            EXPECT_FALSE(HasValidFrameChecksum(bad.data(), n)) << "byte " << at << " bit " << bit;
            EXPECT_FALSE(IsConsoleMessage(0x7F, n, bad.data(), 0x1B, 7, 64)) << "byte " << at << " bit " << bit;
        }
    }
}

TEST(Checksum, FrameHelpersCoverManufacturerToLastDataByte)
{
    Bytes frame{0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x12, 0x60, 0x55, 0xF7};
    StoreFrameChecksum(frame.data(), static_cast<int>(frame.size()));
    // The checksum is stored at size minus 2 and equals 0x67, the value the XOR test computes for
    // the same covered bytes.
    EXPECT_EQ(frame[13], 0x67);
    // F0 and F7 are outside the sum; a frame too short for a checksum never passes.
    frame[0] = 0x00;
    frame[14] = 0x00;
    EXPECT_TRUE(HasValidFrameChecksum(frame.data(), static_cast<int>(frame.size())));
    // A length of 3 is too short to hold a checksum.
    EXPECT_FALSE(HasValidFrameChecksum(frame.data(), 3));
    EXPECT_FALSE(HasValidFrameChecksum(nullptr, 15));
}

TEST(IsConsoleMessage, EachStep)
{
    const Bytes frame = StreamFrame(0x10, 0x1B, {0x01, 0x02});
    // Six header bytes, two data bytes, the checksum and F7.
    const int n = static_cast<int>(frame.size()); // 10
    // The length bounds are inclusive: a minimum and a maximum both equal to the length pass.
    EXPECT_TRUE(IsConsoleMessage(0x10, n, frame.data(), 0x1B, n, n));
    EXPECT_FALSE(IsConsoleMessage(0x11, n, frame.data(), 0x1B, 0, 100)) << "other device";
    EXPECT_FALSE(IsConsoleMessage(0x10, n, frame.data(), 0x1C, 0, 100)) << "other command";
    EXPECT_FALSE(IsConsoleMessage(0x10, n, frame.data(), 0x1B, n + 1, 100)) << "below minimum";
    EXPECT_FALSE(IsConsoleMessage(0x10, n, frame.data(), 0x1B, 0, n - 1)) << "above maximum";
    EXPECT_FALSE(IsConsoleMessage(0x10, n, nullptr, 0x1B, 0, 100));

    // Device 0x7F in a frame is accepted for any expected device.
    const Bytes broadcast = StreamFrame(0x7F, 0x1B, {});
    for (const std::uint8_t expected : {0x00, 0x10, 0x7F})
        EXPECT_TRUE(IsConsoleMessage(expected, 8, broadcast.data(), 0x1B, 0, 100)) << int(expected);
    // Six bytes are refused even though the buffer holds a valid frame.
    EXPECT_FALSE(IsConsoleMessage(0x7F, 6, broadcast.data(), 0x1B, 0, 100)) << "shorter than 7";

    Bytes otherMaker = frame;
    otherMaker[1] = 0x41;
    // The checksum is recomputed so that only the manufacturer byte is wrong. The same is done for
    // the group and sub-group bytes below.
    StoreFrameChecksum(otherMaker.data(), n);
    EXPECT_FALSE(IsConsoleMessage(0x10, n, otherMaker.data(), 0x1B, 0, 100));
    // Group 0x21 with sub-group 0x01 is required, and changing either byte alone is refused.
    for (const auto& [group, sub] : {std::pair{0x20, 0x01}, std::pair{0x21, 0x00}}) {
        Bytes other = frame;
        other[3] = static_cast<std::uint8_t>(group);
        other[4] = static_cast<std::uint8_t>(sub);
        StoreFrameChecksum(other.data(), n);
        EXPECT_FALSE(IsConsoleMessage(0x10, n, other.data(), 0x1B, 0, 100)) << group << "/" << sub;
    }
}

// Replies are group 0x21 with sub-group 0x00. The device byte is never checked, so byte 2 is left
// out of the loop below.
TEST(CommandReply, RecognisesCardFramesOfAnyDevice)
{
    const Bytes reply{0xF0, 0x4E, 0x05, 0x21, 0x00, 0x44, 0x00, 0xF7};
    EXPECT_TRUE(IsCommandReply(8, reply.data()));
    EXPECT_FALSE(IsCommandReply(7, reply.data())) << "shorter than any card frame";
    EXPECT_FALSE(IsCommandReply(8, nullptr));
    EXPECT_EQ(ReplyCommand(8, reply.data()), 0x44);
    // ReplyCommand needs only byte 5 to be present, so a length of 6 is enough.
    EXPECT_EQ(ReplyCommand(6, reply.data()), 0x44);
    EXPECT_EQ(ReplyCommand(5, reply.data()), -1) << "byte 5 is outside a 5-byte message";
    EXPECT_EQ(ReplyCommand(4, reply.data()), -1);
    EXPECT_EQ(ReplyCommand(8, nullptr), -1);

    for (const int at : {0, 1, 3, 4}) {
        Bytes other = reply;
        other[static_cast<std::size_t>(at)] ^= 0x01;
        EXPECT_FALSE(IsCommandReply(8, other.data())) << at;
        EXPECT_EQ(ReplyCommand(8, other.data()), -1) << at;
    }
}

TEST(TrimTrailingSpaces, RemovesOnlyTrailingBlanks)
{
    const std::pair<QString, QString> cases[] = {
        {"", ""}, {"   ", ""}, {"memo  ", "memo"}, {"  memo", "  memo"},
        {"a b", "a b"}, {"tab\t ", "tab\t"}, {"x \n", "x \n"},
    };
    // Taken by value, because the trimming edits its argument and the cases are const.
    for (auto [text, expected] : cases) {
        TrimTrailingSpaces(text);
        EXPECT_EQ(text, expected);
    }
}

namespace {

// Version reply with model name field "VR-2200\0" (L = 8), version 0x01020304
// and version text field "1.02\0" (T = 5).
Bytes VersionReply()
{
    // Sixteen header bytes. Index 15 holds the name length 8, so the name fills 16 to 23, the
    // packed tag 24 to 30, the version 31 to 35, the text length 36, and the text 37 to 41. The
    // whole reply is 44 bytes.
    Bytes r{0xF0, 0x4E, 0x10, 0x20, 0x01, 0x00, 0, 0, 0, 0x03, 0x38, 0x07, 0x01, 0x00, 0x06, 8};
    for (const char c : std::string("VR-2200"))
        r.push_back(static_cast<std::uint8_t>(c));
    r.push_back(0);
    r.insert(r.end(), 7, 0x11); // identity tag, packed
    std::uint8_t version[5];
    EncodeValue32(0x01020304, version);
    r.insert(r.end(), version, version + 5);
    r.push_back(5);
    for (const char c : std::string("1.02"))
        r.push_back(static_cast<std::uint8_t>(c));
    r.push_back(0);
    r.push_back(1);
    r.push_back(0xF7);
    return r;
}

} // namespace

TEST(VersionReplyReaders, ReadWholeFieldsAndRefuseWhatDoesNotFit)
{
    const Bytes reply = VersionReply();
    const int n = static_cast<int>(reply.size());
    // The name and text are returned with their terminating zero, since each length byte counts
    // it.
    EXPECT_EQ(ReplyModelName(n, reply.data()), std::string("VR-2200\0", 8));
    EXPECT_EQ(ReplyVersionNumber(n, reply.data()), 0x01020304u);
    EXPECT_EQ(ReplyVersionText(n, reply.data()), std::string("1.02\0", 5));

    // Cut inside the version text, inside the number, inside the name.
    EXPECT_EQ(ReplyVersionText(n - 4, reply.data()), "");
    EXPECT_EQ(ReplyVersionNumber(n - 4, reply.data()), 0x01020304u);
    // 35 bytes end one byte before the version's last byte at 35.
    EXPECT_EQ(ReplyVersionNumber(23 + 8 + 4, reply.data()), 0u);
    EXPECT_EQ(ReplyModelName(20, reply.data()), "");
    // 15 bytes do not reach the name's length byte.
    EXPECT_EQ(ReplyModelName(15, reply.data()), "");

    Bytes lying = reply;
    // Every later field is located through the name length, so one false length makes all three
    // readers give up.
    lying[15] = 0x7F; // a name field longer than the message
    EXPECT_EQ(ReplyModelName(n, lying.data()), "");
    EXPECT_EQ(ReplyVersionNumber(n, lying.data()), 0u);
    EXPECT_EQ(ReplyVersionText(n, lying.data()), "");
    EXPECT_EQ(ReplyModelName(n, nullptr), "");
}
