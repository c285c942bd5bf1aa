/*
 * Tests the firmware updater and its receiver against emulated consoles. They check the date and
 * version text helpers, how console versions compare with the image's, and when an update is
 * refused: an offline search, an unknown target or an image for another model. They also check
 * that a failed load drops the image held before, and that a busy update keeps its image. Most
 * tests use the harness: Start brings the consoles online, Load writes a fixture and loads it,
 * StartUpdate pumps the queue, and RunToEnd advances the fake clock until the receiver reaches a
 * final state.
 */
#include "tests/link/firmware/FirmwareHarness.h"

#include <cstdio>
#include <fstream>
#include <functional>

namespace {

// Builds a header that sets only the date and time fields. The month is counted from zero, as the
// cases below show (2 prints "Mar"). The casts to std::uint8_t are lossless here, because every
// case passes values of 255 or less.
COFIHeaderInfo Dated(unsigned day, unsigned month, unsigned year, unsigned hour, unsigned minute)
{
    COFIHeaderInfo header;
    header.day = static_cast<std::uint8_t>(day);
    header.month = static_cast<std::uint8_t>(month);
    header.year = year;
    header.hour = static_cast<std::uint8_t>(hour);
    header.minute = static_cast<std::uint8_t>(minute);
    return header;
}

} // namespace

TEST(FirmwareUpdaterText, DateTextOnATwelveHourDial)
{
    const struct
    {
        COFIHeaderInfo header;
        const char* text;
    } cases[] = {
        {Dated(14, 2, 2007, 13, 5), "14 Mar 2007 1:05PM"},
        {Dated(1, 0, 2026, 12, 5), "1 Jan 2026 12:05PM"},
        {Dated(1, 11, 2026, 0, 5), "1 Dec 2026 12:05AM"},
        {Dated(9, 5, 2026, 11, 59), "9 Jun 2026 11:59AM"},
        {Dated(9, 5, 2026, 23, 0), "9 Jun 2026 11:00PM"},
        {Dated(31, 12, 7, 1, 7), "31 ???    7 1:07AM"},
        {Dated(255, 255, 4'000'000'000u, 255, 255), "255 ??? 4000000000 3:255"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirmwareDateText(c.header), c.text);
}

TEST(FirmwareUpdaterText, VersionTextsAsNumbers)
{
    // Parsing skips a leading non-digit prefix and stops at trailing text, so "BL1.02" gives 1.02
    // and "1.5x" gives 1.5. Text with no digits, including the empty string, gives 0.
    EXPECT_DOUBLE_EQ(VersionTextToNumber("BL1.02"), 1.02);
    EXPECT_DOUBLE_EQ(VersionTextToNumber("1.5x"), 1.5);
    EXPECT_DOUBLE_EQ(VersionTextToNumber("N/A"), 0.0);
    EXPECT_DOUBLE_EQ(VersionTextToNumber(""), 0.0);
    EXPECT_DOUBLE_EQ(VersionTextToNumber("BL"), 0.0);
    // The comparison is numeric, so "BL1.20" and "1.20" count as the same version.
    EXPECT_FALSE(IsOtherVersion("BL1.20", "1.20"));
    EXPECT_TRUE(IsOtherVersion("1.20", "1.21"));
}

TEST_F(FirmwareHarness, StatusesCompareVersionsAsNumbers)
{
    // Each case compares the console's versions with the image's boot loader "BL1.20" and build
    // 120. A lower console version needs an update, an equal one is the same version, and a higher
    // one means the console is newer.
    const struct
    {
        const char* consoleBootLoader;
        std::uint32_t consoleMain;
        int bootStatus;
        int mainStatus;
    } cases[] = {
        {"BL1.10", 119, kUpdateRequired, kUpdateRequired},
        {"1.20", 120, kUpdateSameVersion, kUpdateSameVersion},
        {"BL1.20", 120, kUpdateSameVersion, kUpdateSameVersion},
        {"1.30", 121, kUpdateConsoleNewer, kUpdateConsoleNewer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.consoleBootLoader);
        CEmulatedConsoleConfig config;
        config.bootLoaderVersionText = c.consoleBootLoader;
        config.mainVersionNumber = c.consoleMain;
        // Each case gets a fresh run, because Start adds consoles to its own harness and this
        // test's fixture already has its own harness.
        CFirmwareRun run;
        run.Start(config);
        EXPECT_EQ(run.m_updater->BootLoaderUpdateStatus(), kUpdateNotPossible) << "no image";
        run.Load(OFIFixture::Typical()); // boot loader "BL1.20", build 120
        EXPECT_EQ(run.m_updater->BootLoaderUpdateStatus(), c.bootStatus);
        EXPECT_EQ(run.m_updater->MainOsUpdateStatus(), c.mainStatus);
        // Without forcing, the boot loader counts as needing an update whenever the versions
        // differ, even when the console is newer. Forcing always needs it.
        EXPECT_EQ(run.m_updater->NeedsBootLoaderUpdate(false), c.bootStatus != kUpdateSameVersion);
        EXPECT_TRUE(run.m_updater->NeedsBootLoaderUpdate(true));
    }
}

TEST_F(FirmwareHarness, OfflineOrUnknownTargetMakesNothingPossible)
{
    Start();
    Load(OFIFixture::Typical());
    EXPECT_TRUE(m_updater->CanUpdate());
    EXPECT_TRUE(m_updater->ImageFitsTarget());

    // 0x7777 is not the token of any console in the registry, so no status can be computed for it.
    m_updater->SetTarget(0x7777);
    EXPECT_FALSE(m_updater->ImageFitsTarget());
    EXPECT_EQ(m_updater->BootLoaderUpdateStatus(), kUpdateNotPossible);
    EXPECT_EQ(m_updater->MainOsUpdateStatus(), kUpdateNotPossible);
    EXPECT_FALSE(m_updater->StartUpdate(&m_progress, false));

    m_updater->SetTarget(m_token);
    // The target token is valid again, but an offline search alone is enough to refuse everything.
    // The final check shows that no byte reached the console.
    m_harness.Registry().SetSearchState(kSearchStateOffline);
    EXPECT_EQ(m_updater->BootLoaderUpdateStatus(), kUpdateNotPossible);
    EXPECT_EQ(m_updater->MainOsUpdateStatus(), kUpdateNotPossible);
    EXPECT_FALSE(m_updater->CanUpdate());
    EXPECT_FALSE(m_updater->StartUpdate(&m_progress, false));
    EXPECT_EQ(m_updater->GetReceiver(), nullptr);
    EXPECT_FALSE(m_updater->IsBusy());
    EXPECT_TRUE(Sent().empty());
}

TEST_F(FirmwareHarness, ImageForAnotherModelDoesNotFit)
{
    Start();
    OFIFixture fixture = MainOnlyFixture(100);
    // A different member code marks the image for another model, so it fails the fit check even
    // though its blocks would fit.
    fixture.Header().memberCodeLow = 7; // a VR-4400 image
    Load(fixture);
    EXPECT_FALSE(m_updater->ImageFitsTarget());
    EXPECT_FALSE(m_updater->CanUpdate());
    EXPECT_FALSE(m_updater->StartUpdate(&m_progress, false));
}

TEST_F(FirmwareHarness, LoadingKeepsOnlyGoodImages)
{
    Start();
    // An empty path is accepted, but the updater is left holding no image.
    EXPECT_TRUE(m_updater->LoadImage(u""));
    EXPECT_FALSE(m_updater->HasImage());

    OFIFixture fixture = MainOnlyFixture(100);
    fixture.Header().mainVersion = u"1.21";
    fixture.Header().bootLoaderVersion = u"BL1.20";
    fixture.Header().targetName = u"VR-2200";
    fixture.Header().buildNumber = 121;
    const std::u16string good = Write(fixture, "good.ofi");
    ASSERT_TRUE(m_updater->LoadImage(good));
    EXPECT_EQ(m_updater->ImagePath(), good);
    EXPECT_EQ(m_updater->ImageMainVersion(), u"1.21");
    EXPECT_EQ(m_updater->ImageBootLoaderVersion(), u"BL1.20");
    EXPECT_EQ(m_updater->ImageTargetName(), u"VR-2200");
    EXPECT_EQ(m_updater->ImageBuildNumber(), 121u);
    EXPECT_EQ(m_updater->ImageDateText(), "14 Mar 2007 1:05PM");

    OFIFixture corrupt = MainOnlyFixture(100);
    corrupt.Data().images[0].blocks[0].checksum ^= 1;
    const std::string garbage = m_dir.filePath(QStringLiteral("garbage.ofi")).toStdString();
    // The bad files are a flipped block checksum, a text file that is not RIFF, and a path that
    // does not exist.
    std::ofstream(garbage) << "not a RIFF file at all";
    for (const std::u16string& bad : {Write(corrupt, "corrupt.ofi"), NarrowToWide(garbage),
                                      NarrowToWide(m_dir.filePath(QStringLiteral("missing.ofi")).toStdString())}) {
        // A good image is loaded before each bad one. This shows that a failed load clears the
        // image held before rather than keeping it.
        ASSERT_TRUE(m_updater->LoadImage(good));
        EXPECT_FALSE(m_updater->LoadImage(bad));
        EXPECT_FALSE(m_updater->HasImage());
        EXPECT_TRUE(m_updater->ImagePath().empty());
        EXPECT_TRUE(m_updater->ImageMainVersion().empty());
        EXPECT_EQ(m_updater->ImageBuildNumber(), 0u);
        EXPECT_TRUE(m_updater->ImageDateText().empty());
    }
}

TEST_F(FirmwareHarness, WhileBusyTheImageStays)
{
    CEmulatedConsoleConfig config;
    // With this fault the console stays silent at the start step until it is pinged. That holds
    // the update busy long enough to try loading and unloading.
    config.firmware.faults = {{CFirmwareFault::EKind::kSilentUntilPing, EFirmwareStep::kStart, 1}};
    Start(config);
    Load(MainOnlyFixture(100));
    const std::u16string path = m_updater->ImagePath();
    ASSERT_TRUE(StartUpdate());
    ASSERT_TRUE(m_updater->IsBusy());
    EXPECT_FALSE(m_updater->CanUpdate());
    EXPECT_FALSE(m_updater->StartUpdate(&m_progress, false));
    // While the update is busy, a new load is refused and UnloadImage does nothing. Only after the
    // run ends does unloading take effect.
    EXPECT_FALSE(m_updater->LoadImage(Write(MainOnlyFixture(50), "other.ofi")));
    m_updater->UnloadImage();
    EXPECT_TRUE(m_updater->HasImage());
    EXPECT_EQ(m_updater->ImagePath(), path);
    RunToEnd();
    EXPECT_EQ(State(), FirmwareState::kSucceeded);
    EXPECT_FALSE(m_updater->IsBusy());
    m_updater->UnloadImage();
    EXPECT_FALSE(m_updater->HasImage());
}

// What Update sends is the image that was checked and shown when the file was
// opened: a file replaced, spoilt or removed since changes nothing.
TEST(FirmwareUpdaterFile, TheImageShownIsTheImageFlashedWhateverTheFileHoldsNow)
{
    OFIFixture older;
    // This image has a different length and pattern, so a flash taken from the replaced file would
    // differ from the shown image's span.
    older.AddMainBlock(0x4000, 600, OFIFixture::Pattern(600, 3));
    const struct
    {
        const char* change;
        std::function<void(const std::string& path)> apply;
    } cases[] = {
        {"replaced by an older image for the same model",
         [&older](const std::string& path) { older.Write(path); }},
        {"spoilt", [](const std::string& path) { std::ofstream(path) << "no longer an image"; }},
        {"removed", [](const std::string& path) { std::remove(path.c_str()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        CFirmwareRun run;
        run.Start();
        OFIFixture shown = MainOnlyFixture(1000);
        shown.Header().mainVersion = u"1.60";
        shown.Header().buildNumber = 160;
        run.Load(shown);
        ASSERT_EQ(run.m_updater->ImageMainVersion(), u"1.60");
        // The file on disk is changed after the load and before the update starts.
        c.apply(WideToNarrow(run.m_updater->ImagePath()));

        ASSERT_TRUE(run.StartUpdate());
        run.RunToEnd();
        EXPECT_EQ(run.State(), FirmwareState::kSucceeded);
        EXPECT_EQ(run.Side().AnnouncedVersionText(), "1.60");
        EXPECT_EQ(run.Side().AnnouncedBuildNumber(), 160u);
        // The flash matches the span built from the image loaded earlier, with its announced
        // version 1.60 and build 160. It does not match whatever the path now holds.
        EXPECT_EQ(run.Side().Flash(), ExpectedSpan(shown.Data(), false));
    }
}

// The file is checked before anything is sent: blocks that overlap, or an
// image with nothing but a boot loader, are "Unable to load OFI file.".
TEST_F(FirmwareHarness, ImagesThatCannotBeSentFailBeforeSending)
{
    OFIFixture overlapping;
    // The first block covers 0x1000 to 0x101F and the second covers 0x1010 to 0x102F, so they
    // share 0x10 bytes.
    overlapping.AddMainBlock(0x1000, 0x20, OFIFixture::Pattern(0x20)).AddMainBlock(0x1010, 0x20, OFIFixture::Pattern(0x20));
    OFIFixture overlappingBootLoader = MainOnlyFixture(100);
    // The main block covers 0x4000 to 0x4063 (100 bytes), so a boot loader block at 0x4010 lands
    // inside it.
    overlappingBootLoader.AddBootLoaderBlock(0x4010, 0x20, OFIFixture::Pattern(0x20)).WithBootLoader(u"BL1.20");
    OFIFixture bootLoaderOnly;
    bootLoaderOnly.AddBootLoaderBlock(0x0, 0x20, OFIFixture::Pattern(0x20)).WithBootLoader(u"BL1.20");
    Start();
    // One run is reused for all three images. Each load succeeds, because a failed start leaves
    // the updater idle.
    for (const OFIFixture* fixture : {&overlapping, &overlappingBootLoader, &bootLoaderOnly}) {
        Load(*fixture);
        EXPECT_FALSE(StartUpdate());
        ExpectFailed("Unable to load OFI file.");
        EXPECT_TRUE(Sent().empty());
    }
}

TEST_F(FirmwareHarness, ReceiverReportsFilesItCannotOpen)
{
    Start();
    // The receiver is built directly, without an updater, to test how Begin reports problems.
    CFirmwareReceiver receiver(m_harness.Registry(), m_harness.Queue().GetId(), &m_progress, 0x7F);
    receiver.AttachToMixer(m_token);
    // An empty path returns true and leaves the receiver idle, waiting for the start.
    EXPECT_TRUE(receiver.Begin(u"", false, 0x7F));
    EXPECT_EQ(receiver.GetState(), FirmwareState::kIdle);
    EXPECT_EQ(m_progress.Label(), "Awaiting Start.");
    EXPECT_FALSE(receiver.Begin(NarrowToWide(m_dir.filePath(QStringLiteral("none.ofi")).toStdString()), false, 0x7F));
    EXPECT_EQ(receiver.GetState(), FirmwareState::kFailed);
    EXPECT_EQ(m_progress.Label(), "An error has occurred.");
    EXPECT_EQ(m_progress.Caption(), "Firmware Update");
    // Pumping delivers any queued work. Even after that, the failed Begin has sent nothing.
    m_harness.Pump();
    EXPECT_TRUE(Sent().empty());
}

TEST_F(FirmwareHarness, TargetFollowsTheUpdatersChoice)
{
    Start({}, true);
    Load(MainOnlyFixture(100));
    ASSERT_TRUE(StartUpdate());
    RunToEnd();
    ASSERT_EQ(State(), FirmwareState::kSucceeded);
    const tToken other = m_harness.Registry().TokenOfOutputDevice(m_other);
    // After a finished update, the receiver still follows each new target the updater chooses,
    // except for kNoToken, which it does not pass on.
    m_updater->SetTarget(other);
    EXPECT_EQ(Receiver()->GetTarget(), other);
    m_updater->SetTarget(kNoToken);
    EXPECT_EQ(Receiver()->GetTarget(), other) << "no console is no target for the receiver";
    m_updater->SetTarget(m_token);
    // The receiver is pointed elsewhere by hand. ReattachReceiver then brings it back to the
    // updater's own target.
    Receiver()->AttachToMixer(other);
    m_updater->ReattachReceiver();
    EXPECT_EQ(Receiver()->GetTarget(), m_token);
}
