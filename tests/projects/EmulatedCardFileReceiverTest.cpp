// The emulated console's side of the host's data packets, fed frames by hand:
// 'R' with the sequence, each 'T' and the 'U' acknowledged by number, the
// stream unpacked into the project its paths name and stored on the step
// after the 'U''s status, 'A' CardNotice::kNoticeRestoreStepDone afterwards.

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <span>

#include "core/CTarHeader.h"
#include "core/CTarMemberHead.h"
#include "link/FrameCodec.h"
#include "tests/support/EmulatedConsole.h"
#include "tests/support/HostCardFrame.h"
#include "tests/support/ProjectArchiveBytes.h"

namespace {

constexpr std::uint8_t kSequence = 0x23;

Bytes DataFrame(std::uint8_t number, const std::uint8_t* bytes, int count)
{
    Bytes packed(static_cast<std::size_t>(Packed7BitSize(count)));
    const int packedLength = Pack7Bit(bytes, packed.data(), count);
    Bytes data{kSequence, number, 0, 0, 0, 0, 0};
    EncodeValue32(static_cast<std::uint32_t>(packedLength), data.data() + 2);
    data.insert(data.end(), packed.begin(), packed.begin() + packedLength);
    return HostCardFrame(0x54, data);
}

// A whole restore onto `console`: the transfer session, the request, the
// stream in packets of 256 bytes, the end of data, and the step on which the
// console stores what it took.
void RestoreOnto(CEmulatedConsole& console, const Bytes& stream, std::uint64_t now)
{
    console.Receive(HostCardFrame(0x14, {1}), now);
    console.Receive(HostCardFrame(0x12, {kSequence, 0x00}), now);
    std::uint8_t number = 0;
    for (std::size_t at = 0; at < stream.size(); at += 256, number = (number + 1) % 128) {
        const int count = static_cast<int>(std::min<std::size_t>(256, stream.size() - at));
        console.Receive(DataFrame(number, stream.data() + at, count), now);
    }
    console.Receive(HostCardFrame(0x55, {kSequence, number}), now);
    console.TakeReplies(now);
    console.TakeReplies(now);
}

struct CAck
{
    std::uint8_t letter;
    std::uint8_t number;
    std::int8_t code;
};

class FileReceiver : public testing::Test
{
protected:
    // A restore comes inside a transfer session.
    void SetUp() override { Send(HostCardFrame(0x14, {1})); }
    std::vector<CAck> Send(const Bytes& frame)
    {
        console.Receive(frame, now);
        std::vector<CAck> acks;
        for (const Bytes& reply : console.TakeReplies(now))
            acks.push_back({reply[5], reply[7], static_cast<std::int8_t>(reply[8])});
        return acks;
    }
    // Sends the stream in packets of 256 bytes from the restore request on;
    // the acks of every 'T' and of the 'U'.
    std::vector<CAck> Restore(const Bytes& stream)
    {
        Send(HostCardFrame(0x12, {kSequence, 0x00}));
        std::vector<CAck> acks;
        std::uint8_t number = 0;
        for (std::size_t at = 0; at < stream.size(); at += 256, number = (number + 1) % 128) {
            const int count = static_cast<int>(std::min<std::size_t>(256, stream.size() - at));
            for (const CAck& ack : Send(DataFrame(number, stream.data() + at, count)))
                acks.push_back(ack);
        }
        for (const CAck& ack : Send(HostCardFrame(0x55, {kSequence, number})))
            acks.push_back(ack);
        return acks;
    }

    CEmulatedConsole console;
    std::uint64_t now = 1'000'000;
};

} // namespace

TEST_F(FileReceiver, RestoreRequestIsAnsweredWithReadyCarryingItsSequence)
{
    Send(HostCardFrame(0x14, {0}));
    console.Receive(HostCardFrame(0x12, {kSequence, 0x00}), now);
    EXPECT_TRUE(console.TakeReplies(now).empty()) << "no session, no 'R'";

    Send(HostCardFrame(0x14, {1}));
    console.Receive(HostCardFrame(0x12, {kSequence, 0x00}), now);
    const std::vector<Bytes> replies = console.TakeReplies(now);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0][5], 'R');
    EXPECT_EQ(replies[0][6], kSequence);
    EXPECT_EQ(replies[0].size(), 14u);
}

TEST_F(FileReceiver, ArchiveArrivesWholeAndBecomesTheProjectItsPathsName)
{
    const Bytes archive = ProjectArchive("MYSONG", {{"song.dat", PatternBytes(33 * 1024)}, {"memo.txt", {'h', 'i'}}});
    const std::vector<CAck> acks = Restore(archive);

    const std::size_t packets = (archive.size() + 255) / 256;
    ASSERT_EQ(acks.size(), packets + 1);
    for (std::size_t i = 0; i < acks.size(); ++i) {
        EXPECT_EQ(acks[i].letter, 'S');
        EXPECT_EQ(acks[i].number, i % 128) << "numbers wrap from 127 to 0";
        EXPECT_EQ(acks[i].code, 0);
    }
    // The 'U''s status came before the project is stored: a request
    // meanwhile meets the card without it.
    EXPECT_TRUE(console.Config().projects.empty()) << "stored before the end of data was answered";
    EXPECT_TRUE(console.IsStoringProject());
    console.Receive(HostCardFrame(0x03, {0x00, 0x00}), now);
    const std::vector<Bytes> count = console.TakeReplies(now);
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(count[0][5], 'C');
    EXPECT_EQ(DecodeValue32(count[0].data() + 6), 0u);
    // Stored on that next step.
    ASSERT_EQ(console.Config().projects.size(), 1u);
    EXPECT_EQ(console.Config().projects[0].name, "MYSONG");
    ASSERT_EQ(console.RestoredArchives().count("MYSONG"), 1u);
    EXPECT_EQ(console.RestoredArchives().at("MYSONG"), archive);

    // The step-done notice follows the 'U''s status after the set delay.
    EXPECT_TRUE(console.TakeReplies(now + 199'999).empty());
    const std::vector<Bytes> notice = console.TakeReplies(now + 200'000);
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_EQ(notice[0][5], 'A');
    EXPECT_EQ(notice[0][6], 1);
}

// However the packets cut the stream (a head split across two or three of
// them, a long name's head, a member that begins exactly where a packet
// does, data that end in the middle of one), the card gets every file byte
// for byte and the archive is put together again as it came.
TEST_F(FileReceiver, MembersAreJoinedAcrossPackets)
{
    const std::vector<CArchiveMember> members{{"empty.txt", {}},
                                              {"one.dat", PatternBytes(1, 3)},
                                              {"block.dat", PatternBytes(512, 5)},
                                              {std::string(120, 'n') + "/long.dat", PatternBytes(1500, 7)},
                                              {"odd.dat", PatternBytes(513, 9)}};
    const Bytes archive = ProjectArchive("JOIN", members);
    for (const std::size_t packet : {std::size_t{1}, std::size_t{7}, std::size_t{256}, std::size_t{511},
                                     std::size_t{512}, std::size_t{513}, std::size_t{1000}, archive.size()}) {
        SCOPED_TRACE(packet);
        CEmulatedConsole fresh;
        fresh.Receive(HostCardFrame(0x14, {1}), now);
        fresh.Receive(HostCardFrame(0x12, {kSequence, 0x00}), now);
        std::uint8_t number = 0;
        for (std::size_t at = 0; at < archive.size(); at += packet, number = (number + 1) % 128) {
            const std::size_t count = std::min(packet, archive.size() - at);
            fresh.Receive(DataFrame(number, archive.data() + at, static_cast<int>(count)), now);
        }
        fresh.Receive(HostCardFrame(0x55, {kSequence, number}), now);
        fresh.TakeReplies(now);
        fresh.TakeReplies(now);
        EXPECT_EQ(fresh.RejectedArchives(), 0);
        ASSERT_EQ(fresh.Config().projects.size(), 1u);
        const std::vector<CEmulatedCardFile>& files = fresh.Config().projects[0].files;
        ASSERT_EQ(files.size(), members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            EXPECT_EQ(files[i].path, members[i].path);
            EXPECT_EQ(files[i].data, members[i].data) << members[i].path;
        }
        EXPECT_EQ(fresh.RestoredArchives().at("JOIN"), archive);
    }
}

TEST_F(FileReceiver, BrokenStreamsAreNotStored)
{
    Bytes badChecksum = ProjectArchive("A", {{"x", PatternBytes(100)}, {"y", PatternBytes(10)}});
    badChecksum[1024] ^= 0x01; // the second member's header
    Bytes noEnd = ProjectArchive("A", {{"x", PatternBytes(100)}});
    noEnd.resize(noEnd.size() - 512);
    for (const Bytes& stream : {badChecksum, noEnd}) {
        Restore(stream);
        EXPECT_TRUE(console.RestoredArchives().empty());
        EXPECT_TRUE(console.Config().projects.empty());
    }
    EXPECT_EQ(console.RejectedArchives(), 2);
    EXPECT_FALSE(console.HasPendingReplies()) << "no step-done notice";
}

// A damage to a member's head is taken alike whether a long name (GNU 'L')
// opens the head or not: refused with nothing stored where the header alone
// is refused, stored where it is not (the magic is not tested, only the
// checksum that covers it). The streams are first fed in a child process that
// an alarm ends, so that one the unpacker can not get past fails the case
// rather than hang it.
TEST_F(FileReceiver, DamagedHeadsAreTakenAlikeBehindALongName)
{
    using Block = std::span<std::uint8_t, CTarHeader::kBlockSize>;
    struct CDamage
    {
        const char* what;
        bool ownHeader; // the member's own header, else the head's first block (the long name's, when there is one)
        std::function<void(Block)> change; // none: the stream ends 100 bytes into the block
        bool checksumMadeGood;
        bool stored;
    };
    const auto setByte = [](std::size_t at, std::uint8_t value) { return [=](Block block) { block[at] = value; }; };
    const auto sizeNoNumber = [](Block block) { std::fill_n(block.begin() + 124, 11, std::uint8_t{'z'}); };
    const std::vector<CDamage> damages = {
        {"checksum", true, setByte(0, 'Q'), false, false},
        {"checksum of the first block", false, setByte(0, 'Q'), false, false},
        {"magic, checksum left", true, setByte(257, 'X'), false, false},
        {"magic, checksum made good", true, setByte(257, 'X'), true, true},
        {"size no number", true, sizeNoNumber, true, false},
        {"type of a long name", true, setByte(CTarHeader::kTypeFlagOffset, 'L'), true, false},
        {"cut in the header", true, nullptr, false, false},
        {"cut in the first block", false, nullptr, false, false},
    };
    // The second member's name, in its header's own fields or behind a long name.
    const std::vector<std::string> names = {"y.dat", std::string(120, 'n')};
    // Where the second member's head begins, and how long it is.
    const auto secondHead = [](const Bytes& stream) {
        const std::size_t at = 2 * CTarHeader::kBlockSize;
        const std::span<const char> rest(reinterpret_cast<const char*>(stream.data()) + at, stream.size() - at);
        return std::pair{at, CTarMemberHead::Read(rest).bytes.size()};
    };
    const auto archive = [](const std::string& name) {
        return ProjectArchive("A", {{"x.dat", PatternBytes(100)}, {name, PatternBytes(10)}});
    };
    ASSERT_EQ(secondHead(archive(names[0])).second, CTarHeader::kBlockSize);
    ASSERT_EQ(secondHead(archive(names[1])).second, 3 * CTarHeader::kBlockSize) << "no long name";
    const auto damaged = [&](const CDamage& damage, const std::string& name) {
        Bytes stream = archive(name);
        const auto [head, headBytes] = secondHead(stream);
        const std::size_t at = damage.ownHeader ? head + headBytes - CTarHeader::kBlockSize : head;
        if (!damage.change) {
            stream.resize(at + 100);
            return stream;
        }
        const Block block(stream.data() + at, CTarHeader::kBlockSize);
        damage.change(block);
        if (damage.checksumMadeGood) {
            CTarHeader header(std::span<const char, CTarHeader::kBlockSize>(
                reinterpret_cast<const char*>(block.data()), CTarHeader::kBlockSize));
            header.UpdateChecksum();
            std::copy(header.GetBlock().begin(), header.GetBlock().end(), block.begin());
        }
        return stream;
    };

    const auto restoreEach = [&](const std::function<void(const CDamage&, const std::string&, CEmulatedConsole&)>& check) {
        for (const CDamage& damage : damages)
            for (const std::string& name : names) {
                CEmulatedConsole fresh;
                RestoreOnto(fresh, damaged(damage, name), now);
                check(damage, name, fresh);
            }
    };
    const std::string death = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_EXIT(
        {
            ::alarm(30);
            restoreEach([](const CDamage&, const std::string&, CEmulatedConsole&) {});
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "")
        << "a damaged stream was never got past";
    GTEST_FLAG_SET(death_test_style, death);

    restoreEach([](const CDamage& damage, const std::string& name, CEmulatedConsole& console) {
        SCOPED_TRACE(std::string(damage.what) + (name.size() > 100 ? ", behind a long name" : ""));
        EXPECT_EQ(console.RejectedArchives(), damage.stored ? 0 : 1);
        ASSERT_EQ(console.Config().projects.size(), damage.stored ? 1u : 0u);
        EXPECT_EQ(console.RestoredArchives().size(), damage.stored ? 1u : 0u);
        if (damage.stored) {
            EXPECT_EQ(console.Config().projects[0].files.at(1).path, name);
        }
        EXPECT_EQ(console.HasPendingReplies(), damage.stored) << "a step-done notice only for a stored project";
    });
}

TEST_F(FileReceiver, FaultsOnAPacket)
{
    const Bytes stream = PatternBytes(600);
    struct CCase
    {
        CFileReceiveFault fault;
        std::vector<std::int8_t> codesOfSecondPacket;
        std::uint8_t ackedNumber;
    };
    const std::vector<CCase> cases = {
        {{CFileReceiveFault::EKind::kStatusInstead, 2, 1}, {1}, 1},
        {{CFileReceiveFault::EKind::kStatusInstead, 2, 2}, {2}, 1},
        {{CFileReceiveFault::EKind::kStatusInstead, 2, 5}, {5}, 1},
        {{CFileReceiveFault::EKind::kWrongNumber, 2}, {0}, 2},
        {{CFileReceiveFault::EKind::kNoAnswer, 2}, {}, 0},
    };
    for (const CCase& c : cases) {
        CEmulatedConsole fresh;
        fresh.FileReceiver().SetFaults({c.fault});
        fresh.Receive(HostCardFrame(0x14, {1}), now);
        fresh.Receive(HostCardFrame(0x12, {kSequence, 0x00}), now);
        fresh.Receive(DataFrame(0, stream.data(), 256), now);
        fresh.TakeReplies(now);
        fresh.Receive(DataFrame(1, stream.data() + 256, 256), now);
        const std::vector<Bytes> replies = fresh.TakeReplies(now);
        ASSERT_EQ(replies.size(), c.codesOfSecondPacket.size());
        for (std::size_t i = 0; i < replies.size(); ++i) {
            EXPECT_EQ(static_cast<std::int8_t>(replies[i][8]), c.codesOfSecondPacket[i]);
            EXPECT_EQ(replies[i][7], c.ackedNumber);
        }
    }
    // Busy: the ack follows by itself.
    CEmulatedConsole busy;
    busy.FileReceiver().SetFaults({{CFileReceiveFault::EKind::kStatusInstead, 1, 2, 1'000'000}});
    busy.Receive(HostCardFrame(0x14, {1}), now);
    busy.Receive(HostCardFrame(0x12, {kSequence, 0x00}), now);
    busy.TakeReplies(now);
    busy.Receive(DataFrame(0, stream.data(), 256), now);
    EXPECT_EQ(busy.TakeReplies(now).size(), 1u);
    const std::vector<Bytes> later = busy.TakeReplies(now + 1'000'000);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0][8], 0);
}

TEST_F(FileReceiver, WrongNumberFromTheHostIsRefused)
{
    const Bytes stream = PatternBytes(300);
    Send(HostCardFrame(0x12, {kSequence, 0x00}));
    const std::vector<CAck> acks = Send(DataFrame(1, stream.data(), 256));
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_NE(acks[0].code, 0);
    EXPECT_EQ(console.FileReceiver().WrongNumbers(), 1);
}

TEST_F(FileReceiver, DeleteAnswersByProject)
{
    console.Config().projects = {{"Alpha"}, {"Locked", 2026, 1, 1, 0, 0, 0, true}};
    const auto deleteCode = [&](const std::string& name) {
        Bytes data{0x00, 0x00};
        data.insert(data.end(), name.begin(), name.end());
        data.push_back(0);
        return Send(HostCardFrame(0x16, data)).at(0).code;
    };
    EXPECT_EQ(deleteCode("Alpha"), 0);
    EXPECT_EQ(deleteCode("Alpha"), 3);
    EXPECT_EQ(deleteCode("Locked"), 12);
    ASSERT_EQ(console.Config().projects.size(), 1u);
}
