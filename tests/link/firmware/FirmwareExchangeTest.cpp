/*
 * Drives the host's firmware updater against the emulated console through FirmwareHarness, always
 * in the order Start, Load a fixture, StartUpdate, RunToEnd, then checks the frames the host sent,
 * its labels and percentages, and what the console flashed. The other cases cover when the
 * boot-loader image is sent, packet sizing at small and large blocks, rebooting from the boot
 * loader, the limit on the start frame's version text, and the error texts.
 */
#include "tests/link/firmware/FirmwareHarness.h"

namespace {

// A 32-bit value in the five bytes EncodeValue32 is given here, as it sits inside firmware frames.
Bytes Value32(std::uint32_t value)
{
    Bytes out(5);
    EncodeValue32(value, out.data());
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The data packet the host must send for one slice of the span.
Bytes ExpectedPacket(std::uint8_t number, const Bytes& span, std::size_t from, std::size_t count)
{
    // Pack7Bit's result is not used: the buffer is already sized by Packed7BitSize for `count`
    // bytes.
    Bytes packed(static_cast<std::size_t>(Packed7BitSize(static_cast<int>(count))));
    Pack7Bit(span.data() + from, packed.data(), static_cast<int>(count));
    Bytes packet = Concat({{0xF0, 0x4E, 0x7F, 0x20, 0x05, number}, Value32(static_cast<std::uint32_t>(packed.size())),
                           packed, {0x00, 0xF7}});
    // The checksum is stored only once the frame is complete, so it covers every byte before the
    // trailing 0x00 and 0xF7.
    StoreFrameChecksum(packet.data(), static_cast<int>(packet.size()));
    return packet;
}

} // namespace

TEST_F(FirmwareHarness, ExchangeByteForByteWithLabelsAndPercentages)
{
    Start();
    Load(MainOnlyFixture(1000));
    ASSERT_TRUE(StartUpdate());
    RunToEnd();
    ASSERT_EQ(State(), FirmwareState::kSucceeded);

    const Bytes span = ExpectedSpan(m_fixture.Data(), false);
    // The version request, then the start frame: address 0x4000, image size 1000, build number
    // 120, and a text length of 5 for "1.20" plus its terminator.
    std::vector<Bytes> expected{
        {0xF0, 0x4E, 0x7F, 0x20, 0x00, 0x01, 0x01, 0x02, 0x03, 0x04, 0x04, 0xF7},
        Concat({{0xF0, 0x4E, 0x7F, 0x20, 0x02}, Value32(0x4000), Value32(1000), Value32(120),
                {0x05, '1', '.', '2', '0', 0x00, 0xF7}}),
    };
    // Block size 269: 224 bytes a packet, so 1,000 bytes go in 5 packets, the last with 104.
    for (std::uint8_t i = 0; i < 5; ++i)
        expected.push_back(ExpectedPacket(i, span, i * 224u, i < 4 ? 224 : 104));
    // The three zero bytes after the command are overwritten with the CRC-16 of the whole span,
    // computed from a seed of 0.
    Bytes burn{0xF0, 0x4E, 0x7F, 0x20, 0x08, 0, 0, 0, 0xF7};
    EncodeValue16(COFIImageLayout::UpdateCrc16(0, span.data(), span.size()), burn.data() + 5);
    expected.push_back(burn);
    expected.push_back({0xF0, 0x4E, 0x7F, 0x20, 0x0B, 0xF7});
    // Comparing the whole sequence makes any extra, missing or reordered frame fail.
    EXPECT_EQ(Sent(), expected);
    // A frame's head, length value and tail take 13 bytes, so 269 leaves 256 packed bytes for 224
    // data bytes, and the last frame's 132 leaves 119 packed bytes for its 104.
    EXPECT_EQ(expected[2].size(), 269u) << "a full packet fills the block";
    EXPECT_EQ(expected[6].size(), 132u);
    EXPECT_EQ(Receiver()->Transfer().payloadSize, 224u);
    EXPECT_EQ(Receiver()->Transfer().packetCount, 5u);

    const std::vector<std::string> labels = Labels();
    const std::vector<std::string> steps{"Reading Firmware Image File.",
                                         "Awaiting Start.",
                                         "Requested current version from target.",
                                         "Waiting for target to be ready.",
                                         "Downloading firmware image to target.",
                                         "Burning firmware image.",
                                         "Firmware update successful."};
    auto at = labels.begin();
    for (const std::string& step : steps) {
        // Searching from the previous match enforces the order of the steps while letting other
        // labels appear between them.
        at = std::find(at, labels.end(), step);
        EXPECT_NE(at, labels.end()) << step << " missing or out of order";
    }
    const std::vector<float> percentages = Percentages();
    const std::vector<float> tail{5, 5, 12.5f, 20, 27.5f, 35, 42.5f, 50, 50, 62.5f, 75, 87.5f, 100};
    ASSERT_GE(percentages.size(), tail.size());
    // Only the last tail.size() percentages are compared, exactly as floats.
    EXPECT_EQ(std::vector<float>(percentages.end() - static_cast<std::ptrdiff_t>(tail.size()), percentages.end()), tail);
    EXPECT_EQ(m_progress.Caption(), "Firmware Update");
    EXPECT_EQ(m_progress.ButtonText(), "Close");
    EXPECT_FALSE(m_updater->IsBusy());
    EXPECT_EQ(Side().Flash(), span);
    EXPECT_EQ(m_harness.BadFrameCount(), 0);
}

TEST_F(FirmwareHarness, FinishRunsTheNewMainProgram)
{
    Start();
    Load(MainOnlyFixture(300));
    ASSERT_TRUE(StartUpdate());
    RunToEnd();
    ASSERT_EQ(State(), FirmwareState::kSucceeded);
    EXPECT_EQ(Side().FinishCount(), 1);
    EXPECT_FALSE(Console().Config().runsBootLoader);
    // The search after the update reads the console's versions again, which must now be the
    // fixture's 1.20, number 120, so the updater sees the same version.
    m_harness.RunSearch();
    EXPECT_EQ(m_harness.Registry().MainVersionTextOf(m_token), u"1.20");
    EXPECT_EQ(m_harness.Registry().MainVersionNumberOf(m_token), 120u);
    EXPECT_EQ(m_updater->MainOsUpdateStatus(), kUpdateSameVersion);
}

// The console rebuilds the fixture's span, with the boot-loader image only when
// it was decided: versions are compared as numbers, so "BL1.20" is "1.20".
TEST(FirmwareBootLoader, ImagesOnlyWhenDecided)
{
    struct Case
    {
        const char* consoleBootLoader;
        bool forced;
        bool expectBootLoader;
    };
    // Both "1.20" and "BL1.20" count as equal to the fixture's boot loader, an older "1.10" needs
    // the image, and forcing sends it even when the versions are equal.
    for (const Case c : {Case{"1.20", false, false}, Case{"BL1.20", false, false}, Case{"1.10", false, true},
                         Case{"1.20", true, true}}) {
        SCOPED_TRACE(c.consoleBootLoader + std::string(c.forced ? " forced" : ""));
        CEmulatedConsoleConfig config;
        config.bootLoaderVersionText = c.consoleBootLoader;
        CFirmwareRun run; // each case on a fresh harness
        run.Start(config);
        run.Load(OFIFixture::Typical());
        EXPECT_EQ(run.m_updater->NeedsBootLoaderUpdate(c.forced), c.expectBootLoader);
        ASSERT_TRUE(run.StartUpdate(c.forced));
        run.RunToEnd();
        ASSERT_EQ(run.State(), FirmwareState::kSucceeded);
        const Bytes span = ExpectedSpan(run.m_fixture.Data(), c.expectBootLoader);
        EXPECT_EQ(run.Side().Flash(), span);
        // With the boot-loader image the span starts at address 0, without it at 0x10000.
        EXPECT_EQ(run.Side().StartAddress(), c.expectBootLoader ? 0x0000u : 0x10000u);
        EXPECT_EQ(run.m_harness.BadFrameCount(), 0);
    }
}

TEST_F(FirmwareHarness, PayloadIsCappedAtTheImageAndSmallBlocksWork)
{
    CEmulatedConsoleConfig config;
    // 15 bytes minus the 13 of the frame leave 2 packed bytes, room for one data byte.
    config.firmware.blockSize = 15; // one data byte a packet
    Start(config);
    Load(MainOnlyFixture(20));
    ASSERT_TRUE(StartUpdate());
    RunToEnd();
    ASSERT_EQ(State(), FirmwareState::kSucceeded);
    EXPECT_EQ(Receiver()->Transfer().payloadSize, 1u);
    EXPECT_EQ(SentOf(FirmwareCommand::kDataPacket).size(), 20u);
    EXPECT_EQ(Side().Flash(), ExpectedSpan(m_fixture.Data(), false));

    // A second update on the same receiver with a block larger than the image.
    Console().Config().firmware.blockSize = 65'536;
    ASSERT_TRUE(StartUpdate());
    RunToEnd();
    ASSERT_EQ(State(), FirmwareState::kSucceeded);
    EXPECT_EQ(Receiver()->Transfer().payloadSize, 20u);
    EXPECT_EQ(Receiver()->Transfer().packetCount, 2u);
    // SentOf counts across both updates: the 20 packets of the first and the single packet of the
    // second.
    EXPECT_EQ(SentOf(FirmwareCommand::kDataPacket).size(), 21u);
}

TEST_F(FirmwareHarness, RebootFromBootLoaderOnlyOnceTheReceiverExists)
{
    Start();
    m_updater->RebootFromBootLoader();
    m_harness.Pump();
    // Before any update there is no receiver, so the call sends nothing.
    EXPECT_TRUE(Sent().empty());

    Load(MainOnlyFixture(100));
    ASSERT_TRUE(StartUpdate());
    RunToEnd();
    const std::size_t before = Sent().size();
    m_updater->RebootFromBootLoader();
    m_harness.Pump();
    ASSERT_EQ(Sent().size(), before + 1);
    // The reboot is the same finish frame that closes an update.
    EXPECT_EQ(Sent().back(), (Bytes{0xF0, 0x4E, 0x7F, 0x20, 0x0B, 0xF7}));
}

TEST_F(FirmwareHarness, StartTextFollowsTheProtocolTextRule)
{
    Start();
    OFIFixture fixture = MainOnlyFixture(100);
    fixture.Header().mainVersion = std::u16string(200, u'v');
    fixture.Header().mainVersion[0] = u'\u00E9';
    Load(fixture);
    ASSERT_TRUE(StartUpdate());
    RunToEnd();
    ASSERT_EQ(State(), FirmwareState::kSucceeded);
    const Bytes start = SentOf(FirmwareCommand::kStart).at(0);
    // The start frame's head and its three five-byte values take 20 bytes, so byte 20 is the text
    // length and the text begins at byte 21.
    EXPECT_EQ(start[20], 126) << "125 characters and the terminator";
    // 21 bytes before the text, 126 bytes of text and terminator, and the closing 0xF7.
    EXPECT_EQ(start.size(), 126u + 22u);
    // The non-ASCII first character is sent as '?', leaving 124 'v' after it in the 125
    // characters.
    EXPECT_EQ(start[21], '?');
    EXPECT_EQ(Side().AnnouncedVersionText(), "?" + std::string(124, 'v'));
    EXPECT_EQ(m_harness.BadFrameCount(), 0);
}

TEST(FirmwareTexts, ProtocolTextAndErrorTexts)
{
    EXPECT_EQ(MakeProtocolText(std::string(200, 'a')), std::string(125, 'a'));
    EXPECT_EQ(MakeProtocolText(std::string(126, 'a')).size(), 126u);
    // A byte outside ASCII becomes '?', as in the start frame.
    EXPECT_EQ(MakeProtocolText("1.2\xB0"), "1.2?");
    EXPECT_STREQ(FirmwareErrorText(0), "Firmware update cancelled.");
    EXPECT_STREQ(FirmwareErrorText(12), "OFI file intended for different target.");
    // Codes outside the table, negative or too large, all get the same fallback text.
    for (const int code : {-1, 10, 13, 127})
        EXPECT_STREQ(FirmwareErrorText(code), "Undefined error code!");
}
