// The emulated console's side of a card file read, driven frame by frame.

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "core/CTarHeader.h"
#include "link/FrameCodec.h"
#include "tests/support/EmulatedConsole.h"
#include "tests/support/HostCardFrame.h"

namespace {

// Builds the host's file request as frame 0x11 whose data is the sequence, the letter 'A', the
// path bytes and a closing zero; for example, FileRequest(5, "X") carries {5, 'A', 'X', 0}.
Bytes FileRequest(std::uint8_t sequence, const std::string& path)
{
    Bytes data{sequence, 'A'};
    data.insert(data.end(), path.begin(), path.end());
    data.push_back(0);
    return HostCardFrame(0x11, data);
}

// Builds the host's status frame 0x53 as sequence, packet, code and a trailing zero; the tests use
// code 0 to acknowledge a packet, 1 to ask for it again and 11 to abort.
Bytes HostStatus(std::uint8_t sequence, std::uint8_t packet, std::uint8_t code)
{
    return HostCardFrame(0x53, {sequence, packet, code, 0});
}

// One project, MYSONG, holding a single 1000-byte file whose bytes are i*7 cut to 8 bits, so the
// pattern wraps (i = 37 gives 259, stored as 3).
CEmulatedConsoleConfig SongCard()
{
    CEmulatedConsoleConfig config;
    CEmulatedProject song;
    song.name = "MYSONG";
    CEmulatedCardFile prj;
    prj.path = "MYSONG.prj";
    for (int i = 0; i < 1000; ++i)
        prj.data.push_back(static_cast<std::uint8_t>(i * 7));
    song.files = {prj};
    config.projects = {song};
    return config;
}

// One console reply split into its fields: the letter, sequence and packet come from bytes 5, 6
// and 7, and data is filled only for a 'T' packet.
struct CReceived
{
    std::uint8_t letter;
    std::uint8_t sequence;
    std::uint8_t packet;
    Bytes data; // unpacked
    std::uint8_t code = 0; // of a status
};

// Expects exactly one reply on port 0; otherwise it returns a zeroed CReceived whose letter 0 ends
// the callers' while and for loops.
CReceived Next(CEmulatedConsole& console)
{
    const std::vector<Bytes> replies = console.TakeReplies(0);
    EXPECT_EQ(replies.size(), 1u);
    if (replies.size() != 1)
        return {};
    const Bytes& r = replies[0];
    // The code is read from byte 8 only when the frame is longer than nine bytes; shorter frames
    // leave it 0.
    CReceived got{r[5], r[6], r[7], {}, r.size() > 9 ? r[8] : std::uint8_t(0)};
    if (got.letter == 'T') {
        // The 32-bit value at byte 8 is the packed payload length; a 'T' frame is 13 bytes before
        // the payload, plus that length, plus 2 after it.
        const std::uint32_t length = DecodeValue32(r.data() + 8);
        EXPECT_EQ(r.size(), length + 15);
        // Sizes the buffer to the largest possible unpacked size first, then shrinks it to the
        // count that Unpack7Bit reports.
        got.data.resize(static_cast<std::size_t>(Unpacked7BitSize(static_cast<int>(length))));
        got.data.resize(static_cast<std::size_t>(
            Unpack7Bit(r.data() + 13, got.data.data(), static_cast<int>(length))));
    }
    return got;
}

} // namespace

TEST(EmulatedCardFileSender, FileGoesOutAsOneTarMemberInAcknowledgedPacketsThenEndOfData)
{
    CEmulatedConsole console(SongCard());
    console.Receive(FileRequest(5, "/ORVANT_VR-2200/bank001/MYSONG/MYSONG.prj"), 0);
    Bytes member;
    CReceived got = Next(console);
    int packets = 0;
    while (got.letter == 'T') {
        EXPECT_EQ(got.sequence, 5);
        EXPECT_EQ(got.packet, packets);
        EXPECT_LE(got.data.size(), 224u);
        member.insert(member.end(), got.data.begin(), got.data.end());
        // No reply may be pending before the ack, which shows the sender sends one packet at a
        // time.
        EXPECT_FALSE(console.HasPendingReplies()); // each packet waits for its ack
        console.Receive(HostStatus(5, got.packet, 0), 0);
        got = Next(console);
        ++packets;
    }
    // The tar member is a 512-byte header plus the 1000 data bytes, 1512 in all; at 224 bytes a
    // packet that is 6 full packets (1344) and a last one of 168, numbered 0 to 6.
    EXPECT_EQ(packets, 7); // 1512 bytes in 224-byte packets
    EXPECT_EQ(got.letter, 'U');
    // End of data 'U' takes the next packet number after the last 'T'.
    EXPECT_EQ(got.packet, 7);
    console.Receive(HostStatus(5, 7, 0), 0);
    EXPECT_FALSE(console.HasPendingReplies());
    EXPECT_FALSE(console.FileSender().Active());

    ASSERT_EQ(member.size(), 1512u);
    CTarHeader header(std::span<const char, 512>(reinterpret_cast<const char*>(member.data()), 512));
    EXPECT_TRUE(header.IsValid());
    EXPECT_EQ(header.GetPath(), "/ORVANT_VR-2200/bank001/MYSONG/MYSONG.prj");
    EXPECT_EQ(header.GetSize(), 1000u);
    // The data follows the header directly and the member ends with it: 512 + 1000 is exactly
    // 1512, with no padding.
    EXPECT_EQ(Bytes(member.begin() + 512, member.end()), SongCard().projects[0].files[0].data);
}

TEST(EmulatedCardFileSender, ResendOnCodeOneUnknownPathAndTheFolderItself)
{
    CEmulatedConsole console(SongCard());
    console.Receive(FileRequest(1, "/ORVANT_VR-2200/bank001/MYSONG/MYSONG.prj"), 0);
    const CReceived first = Next(console);
    console.Receive(HostStatus(1, 0, 1), 0);
    // Code 1 for packet 0 makes the sender send packet 0's data again.
    EXPECT_EQ(Next(console).data, first.data);
    console.Receive(HostStatus(1, 0, 0), 0);
    const CReceived second = Next(console);
    EXPECT_EQ(second.packet, 1);
    // Even after packet 1 has gone out, code 1 naming packet 0 brings back packet 0's data.
    console.Receive(HostStatus(1, 0, 1), 0); // the packet before, again
    EXPECT_EQ(Next(console).data, first.data);
    console.Receive(HostStatus(1, 0, 11), 0); // the host aborts
    EXPECT_FALSE(console.FileSender().Active());

    console.Receive(FileRequest(1, "/ORVANT_VR-2200/bank001/MYSONG/none"), 0);
    const CReceived missing = Next(console);
    // An unknown path is answered with a single 'S' status carrying code 3.
    EXPECT_EQ(missing.letter, 'S');
    EXPECT_EQ(missing.code, 3);
    EXPECT_EQ(console.TakeReplies(0).size(), 0u);

    console.Receive(FileRequest(1, "/ORVANT_VR-2200/bank001/MYSONG"), 0);
    Bytes folder;
    // Stops at the first reply that is not 'T'; the closing 'U' is not acknowledged here.
    for (CReceived got = Next(console); got.letter == 'T'; got = Next(console)) {
        folder.insert(folder.end(), got.data.begin(), got.data.end());
        console.Receive(HostStatus(1, got.packet, 0), 0);
    }
    // The folder itself is sent as a single 512-byte tar header, with no data, whose path ends in
    // a slash.
    ASSERT_EQ(folder.size(), 512u);
    CTarHeader header(std::span<const char, 512>(reinterpret_cast<const char*>(folder.data()), 512));
    EXPECT_TRUE(header.IsValid());
    EXPECT_EQ(header.GetPath(), "/ORVANT_VR-2200/bank001/MYSONG/");
}
