/*
 * Tests that CVRCommunicator builds each host command frame byte for byte and sends it only to the
 * console that a token names. The fixture finds a large-model console on device 0 and a default
 * one on device 1, and takes their tokens from the registry. Frames are read either from the raw
 * link (SentOn) or, after a pump, from a console's log. Byte 6 of a frame varies by command: for
 * some it is a model flag (1 on the large model, 0 on the small), and for others it is a sequence
 * number kept per console. Senders return 0 when the frame was built and -2 when it would exceed
 * 512 bytes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "link/CMixerRegistry.h"
#include "link/CVRCommunicator.h"
#include "link/FrameCodec.h"
#include "tests/support/LinkHarness.h"

namespace {

// A found VR-4400 on device 0 and VR-2200 on device 1.
class HostCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        link.AddConsole(CEmulatedConsoleConfig::VR4400());
        link.AddConsole(CEmulatedConsoleConfig());
        link.Start();
        link.RunSearch();
        large = link.Registry().TokenOfOutputDevice(0);
        small = link.Registry().TokenOfOutputDevice(1);
        ASSERT_NE(large, kNoToken);
        ASSERT_NE(small, kNoToken);
        // The model flag checks below rely on device 0 being the large model.
        ASSERT_TRUE(link.Registry().IsLargeModel(large));
        // Drops the search traffic, so each test's last frame is its own.
        link.Console(0).ClearLog();
        link.Console(1).ClearLog();
    }
    void TearDown() override { EXPECT_EQ(link.BadFrameCount(), 0); }

    // Runs the loopback hops first, so what was sent has arrived.
    const Bytes& LastFrameOn(int device)
    {
        link.Pump();
        return link.Console(device).Log().back().bytes;
    }
    CVRCommunicator& Comm() { return link.Communicator(); }

    CLinkHarness link;
    tToken large = kNoToken;
    tToken small = kNoToken;
};

struct CFrameCase
{
    const char* name;
    std::function<int(CVRCommunicator&, tToken)> send;
    Bytes expected;
};

} // namespace

TEST_F(HostCommands, EveryCardCommandByteForByte)
{
    const std::uint8_t packed[] = {0x01, 0x02, 0x03};
    // In the project entry frame, 300 appears as EncodeValue32's 00 00 00 12 60. The data packet
    // carries packet number 5 at byte 7, then its length 3 as 00 00 00 00 18 (3 << 3), then the
    // data.
    const CFrameCase cases[] = {
        {"card info part 2", [](CVRCommunicator& c, tToken t) { return c.RequestCardInfo(t, 2); },
         {0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x02, 0x02, 0x10, 0xF7}},
        {"project count", [](CVRCommunicator& c, tToken t) { return c.RequestProjectCount(t); },
         {0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x03, 0x01, 0x00, 0x12, 0xF7}},
        {"project entry 300", [](CVRCommunicator& c, tToken t) { return c.RequestProjectEntry(t, 300); },
         {0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x12, 0x60, 0x67, 0xF7}},
        {"current project name", [](CVRCommunicator& c, tToken t) { return c.RequestCurrentProjectName(t); },
         {0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x05, 0x15, 0xF7}},
        {"command 0F", [](CVRCommunicator& c, tToken t) { return c.SendCommand0F(t); },
         {0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x0F, 0x1F, 0xF7}},
        {"directory", [](CVRCommunicator& c, tToken t) { return c.RequestDirectory(t, "SONGS/A"); },
         {0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x10, 0x01, 0x41, 'S', 'O', 'N', 'G', 'S', '/', 'A', 0x00, 0x68, 0xF7}},
        {"file download", [](CVRCommunicator& c, tToken t) { return c.RequestFileDownload(t, "A.TXT"); },
         {0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x11, 0x00, 0x41, 'A', '.', 'T', 'X', 'T', 0x00, 0x77, 0xF7}},
        {"restore", [](CVRCommunicator& c, tToken t) { return c.RequestRestore(t); },
         {0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x12, 0x01, 0x41, 0x42, 0xF7}},
        {"file upload", [](CVRCommunicator& c, tToken t) { return c.RequestFileUpload(t, 5, 6, "X"); },
         {0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x13, 0x00, 0x41, 0x05, 0x06, 'X', 0x00, 0x19, 0xF7}},
        {"transfer mode 1", [](CVRCommunicator& c, tToken t) { return c.SendTransferMode(t, 1); },
         {0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x14, 0x01, 0x05, 0xF7}},
        {"rename A to BC", [](CVRCommunicator& c, tToken t) { return c.RequestRename(t, "A", "BC"); },
         {0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x15, 0x01, 0x00, 'A', 0x00, 'B', 'C', 0x00, 0x44, 0xF7}},
        {"delete", [](CVRCommunicator& c, tToken t) { return c.RequestDelete(t, "P1"); },
         {0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x16, 0x01, 0x00, 'P', '1', 0x00, 0x66, 0xF7}},
        {"status", [](CVRCommunicator& c, tToken t) { return c.SendStatusReply(t, 3, 0, "no error"); },
         {0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x53, 0x00, 0x03, 0x00, 0x08, 'n', 'o', ' ', 'e', 'r', 'r', 'o', 'r', 0x00,
          0x11, 0xF7}},
        {"data packet", [&](CVRCommunicator& c, tToken t) { return c.SendDataPacket(t, 3, packed, 5); },
         {0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x54, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x18, 0x01, 0x02, 0x03, 0x59, 0xF7}},
        // The three bytes taken as unpacked data: a head byte 0 before them, length 4.
        {"data packet from unpacked bytes", [&](CVRCommunicator& c, tToken t) { return c.SendUnpackedDataPacket(t, 3, packed, 5); },
         {0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x54, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x01, 0x02, 0x03, 0x61, 0xF7}},
        {"end of data", [](CVRCommunicator& c, tToken t) { return c.SendEndOfData(t, 7); },
         {0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x55, 0x00, 0x07, 0x42, 0xF7}},
        {"meter stream on", [](CVRCommunicator& c, tToken t) { return c.SetMeterStream(t, true); },
         {0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x19, 0x01, 0x09, 0xF7}},
    };
    for (const CFrameCase& c : cases) {
        // Each case on a fresh link, so the sequence byte starts at 0.
        CLinkHarness fresh;
        fresh.AddConsole(CEmulatedConsoleConfig::VR4400());
        fresh.Start();
        fresh.RunSearch();
        const tToken token = fresh.Registry().TokenOfOutputDevice(0);
        fresh.Console(0).ClearLog();
        // 0 means the frame was built. Whether it reached a console is checked from the log.
        EXPECT_EQ(c.send(fresh.Communicator(), token), 0) << c.name;
        fresh.Pump();
        ASSERT_EQ(fresh.Console(0).Log().size(), 1u) << c.name;
        EXPECT_EQ(fresh.Console(0).Log()[0].bytes, c.expected) << c.name;
        EXPECT_EQ(fresh.BadFrameCount(), 0) << c.name;
    }
}

TEST_F(HostCommands, SmallModelCarriesModelFlagZero)
{
    Comm().RequestProjectCount(small);
    // Byte 6 is 0x00 here, where the large model's frame has 0x01. The checksum changes with it.
    EXPECT_EQ(LastFrameOn(1), (Bytes{0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x03, 0x00, 0x00, 0x13, 0xF7}));
    Comm().RequestDelete(small, "P1");
    EXPECT_EQ(LastFrameOn(1)[6], 0x00);
    Comm().SetMeterStream(small, false);
    EXPECT_EQ(LastFrameOn(1), (Bytes{0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x19, 0x00, 0x08, 0xF7}));
    link.Pump();
    // Pumped again because the last read pumped before the meter frame, then checked for any frame
    // that strayed to device 0.
    EXPECT_TRUE(link.Console(0).Log().empty()) << "nothing reached the other console";
}

TEST_F(HostCommands, GroupTwentyRequests)
{
    // Group 0x20 frames are read from the raw link, with no pump.
    Comm().SendReboot(small);
    EXPECT_EQ(link.SentOn(1).back(), (Bytes{0xF0, 0x4E, 0x7F, 0x20, 0x0B, 0xF7}));

    // The same frame goes to every port.
    Comm().RequestBootLoaderVersionFromAll();
    const Bytes bootLoaderRequest{0xF0, 0x4E, 0x7F, 0x20, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7};
    EXPECT_EQ(link.SentOn(0).back(), bootLoaderRequest);
    EXPECT_EQ(link.SentOn(1).back(), bootLoaderRequest);

    const auto tokens = link.Registry().GetPortTokens();
    Comm().RequestVersionsOnAllPorts();
    for (int device = 0; device < 2; ++device) {
        std::uint8_t token[5];
        // Each port's token is sent with EncodeValue32 in bytes 6 to 10 of that port's search
        // frame.
        EncodeValue32(static_cast<std::uint32_t>(tokens[static_cast<std::size_t>(device)]), token);
        const Bytes search{0xF0, 0x4E, 0x7F, 0x20, 0x00, 0x7F, token[0], token[1], token[2], token[3], token[4], 0xF7};
        EXPECT_EQ(link.SentOn(device).back(), search) << device;
    }
}

// Status frames are made from the last text's frame with three bytes and the
// checksum changed: every one must still be the frame the bytes give.
TEST_F(HostCommands, StatusRepliesStayWholeAcrossTextsAndNumbers)
{
    struct CStatusCase
    {
        tToken token;
        int device;
        std::uint8_t packet;
        std::uint8_t code;
        std::string text;
    };
    Comm().RequestDirectory(large, "A"); // sequence 1 on the VR-4400, 0 on the VR-2200
    const CStatusCase cases[] = {
        {large, 0, 0, 0, "no error"},   {large, 0, 0x7F, 0x7E, "no error"}, {small, 1, 5, 1, "no error"},
        {large, 0, 9, 3, "short"},      {large, 0, 9, 3, ""},               {large, 0, 0x40, 0, "no error"},
        {small, 1, 1, 2, "\xC4rger"},   {large, 0, 0x11, 0x22, std::string(127, 'x')},
    };
    for (const CStatusCase& c : cases) {
        ASSERT_EQ(Comm().SendStatusReply(c.token, c.packet, c.code, c.text), 0);
        // Byte 6 is the sequence: 1 on device 0 after the directory request, 0 on device 1. The
        // code and the text length follow it.
        Bytes expected = {0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x53, static_cast<std::uint8_t>(c.device == 0 ? 1 : 0),
                          c.packet, c.code, static_cast<std::uint8_t>(c.text.size())};
        for (const char ch : c.text)
            expected.push_back(static_cast<std::uint8_t>(ch) >= 0x80 ? '?' : static_cast<std::uint8_t>(ch));
        // The terminating zero, a checksum placeholder, and F7.
        expected.insert(expected.end(), {0x00, 0x00, 0xF7});
        StoreFrameChecksum(expected.data(), static_cast<int>(expected.size()));
        EXPECT_EQ(LastFrameOn(c.device), expected) << c.text << " packet " << int{c.packet};
    }
    // A resend sends the last status frame as it went.
    const Bytes last = LastFrameOn(0);
    Comm().ResendLastFrame(large);
    EXPECT_EQ(LastFrameOn(0), last);
}

TEST_F(HostCommands, SequenceAdvancesOnlyOnDirectoryAndRestoreAndWrapsAt126)
{
    Comm().RequestDirectory(large, "A");
    Comm().RequestDirectory(large, "A");
    EXPECT_EQ(LastFrameOn(0)[6], 2);
    Comm().RequestFileDownload(large, "F");
    EXPECT_EQ(LastFrameOn(0)[6], 2) << "a download uses the directory request's number";
    Comm().SendStatusReply(large, 0, 0, "no error");
    EXPECT_EQ(LastFrameOn(0)[6], 2);
    Comm().RequestRestore(large);
    EXPECT_EQ(LastFrameOn(0)[6], 3);
    Comm().SendDataPacket(large, 0, nullptr, 0);
    Comm().SendEndOfData(large, 0);
    EXPECT_EQ(LastFrameOn(0)[6], 3);

    // Together with the three earlier advances, this brings the sequence to 126.
    for (int i = 4; i <= 126; ++i)
        Comm().RequestDirectory(large, "A");
    EXPECT_EQ(LastFrameOn(0)[6], 126);
    // A directory resend also advances the sequence: here it wraps from 126 to 0, and in the next
    // test it goes from 1 to 2.
    Comm().ResendDirectoryRequest(large);
    EXPECT_EQ(LastFrameOn(0)[6], 0) << "126 is followed by 0, never 0x7F";
    Comm().RequestRestore(large);
    EXPECT_EQ(LastFrameOn(0)[6], 1);
    EXPECT_EQ(Comm().CurrentSequence(small), 0) << "each console has its own sequence";
}

TEST_F(HostCommands, ResendDirectoryRequestRepeatsTheKeptPath)
{
    Comm().RequestDirectory(large, "SONGS/B");
    Comm().RequestCardInfo(large, 0);
    Comm().ResendDirectoryRequest(large);
    const Bytes& frame = LastFrameOn(0);
    EXPECT_EQ(frame[5], 0x10);
    EXPECT_EQ(frame[6], 2);
    // The path runs from byte 8 up to the terminator, checksum and F7 at the end.
    EXPECT_EQ(std::string(frame.begin() + 8, frame.end() - 3), "SONGS/B");
}

TEST_F(HostCommands, TextBytesAboveSevenBitsAreReplaced)
{
    Comm().RequestRename(large, "Caf\xE9", "\xFF\x80x");
    const Bytes& frame = LastFrameOn(0);
    EXPECT_EQ(frame, (Bytes{0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x15, 0x01, 0x00, 'C', 'a', 'f', '?', 0x00, '?', '?', 'x',
                            0x00, frame[frame.size() - 2], 0xF7}));
    for (std::size_t i = 1; i + 1 < frame.size(); ++i)
        EXPECT_LT(frame[i], 0x80) << i;
}

TEST_F(HostCommands, FramesLongerThan512BytesAreRefused)
{
    // A directory frame is the path plus 11 bytes.
    EXPECT_EQ(Comm().RequestDirectory(large, std::string(501, 'p')), 0);
    EXPECT_EQ(LastFrameOn(0).size(), 512u);
    const std::size_t sent = link.SentOn(0).size();
    EXPECT_EQ(Comm().RequestDirectory(large, std::string(502, 'q')), -2);
    EXPECT_EQ(link.SentOn(0).size(), sent) << "nothing is sent";
    EXPECT_EQ(Comm().CurrentSequence(large), 1) << "a refused request does not advance the sequence";
    Comm().ResendDirectoryRequest(large);
    EXPECT_EQ(LastFrameOn(0)[8], 'p') << "the kept path is still the last sent one";

    std::vector<std::uint8_t> data(498, 0x11);
    // A data frame is the data plus 15 bytes: 497 gives 512 and 498 gives 513.
    EXPECT_EQ(Comm().SendDataPacket(large, 497, data.data(), 0), 0);
    EXPECT_EQ(Comm().SendDataPacket(large, 498, data.data(), 0), -2);
    // 434 bytes pack into 496, 435 into 498.
    EXPECT_EQ(Comm().SendUnpackedDataPacket(large, 434, data.data(), 0), 0);
    // After packing, 434 bytes become 496 + 15 = 511 while 435 become 498 + 15 = 513.
    EXPECT_EQ(Comm().SendUnpackedDataPacket(large, 435, data.data(), 0), -2);
    // Eight header bytes, 251 and 252 bytes for the two texts with their terminators, plus
    // checksum and F7 make 513.
    EXPECT_EQ(Comm().RequestRename(large, std::string(250, 'a'), std::string(251, 'b')), -2);
    EXPECT_EQ(Comm().SendStatusReply(large, 0, 0, std::string(128, 's')), -2)
        << "the text length must fit in one data byte";
    EXPECT_EQ(Comm().SendStatusReply(large, 0, 0, std::string(127, 's')), 0);
    // Ten header bytes, 127 text bytes, the terminator, checksum and F7 make 140.
    EXPECT_EQ(LastFrameOn(0).size(), 140u);
}

TEST_F(HostCommands, UnregisteredTokenBuildsButSendsNothing)
{
    // A token the registry never issued.
    const tToken stranger = 12345;
    const std::size_t sent0 = link.SentOn(0).size();
    const std::size_t sent1 = link.SentOn(1).size();
    // The frame is still built, so 0 is returned, but it has no link to go out on.
    EXPECT_EQ(Comm().RequestCardInfo(stranger, 0), 0);
    EXPECT_EQ(Comm().RequestDirectory(stranger, "A"), 0);
    Comm().SendReboot(stranger);
    Comm().ResendLastFrame(stranger);
    EXPECT_EQ(link.SentOn(0).size(), sent0);
    EXPECT_EQ(link.SentOn(1).size(), sent1);
    EXPECT_EQ(Comm().GetLink(stranger), nullptr);
}

TEST_F(HostCommands, ResendLastFrameRepeatsTheLastFrame)
{
    Comm().RequestCardInfo(large, 1);
    Comm().SetMeterStream(large, true);
    Comm().ResendLastFrame(large);
    link.Pump();
    const auto& log = link.Console(0).Log();
    ASSERT_EQ(log.size(), 3u);
    // The resend repeats the meter frame, not the card info request, and the console's meter state
    // stays on.
    EXPECT_EQ(log[2].bytes, log[1].bytes);
    EXPECT_TRUE(link.Console(0).MeterStreamOn());
}
