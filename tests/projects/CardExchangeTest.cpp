// The card information and project list exchange on the link harness: the
// real manager against an emulated console, on the fake clock.

#include <gtest/gtest.h>

#include "link/CMixerRegistry.h"
#include "link/FrameCodec.h"
#include "link/CProjectEvent.h"
#include "projects/CProjectListStore.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "tests/projects/OneConsoleFixture.h"
#include "tests/support/HostCardFrame.h"

namespace {

// Fills the project list and current name into the given config, so a model-specific base such as
// VR4400() keeps its own model and device settings; the current name "MIX1" is the third entry's
// name.
CEmulatedConsoleConfig ThreeProjects(CEmulatedConsoleConfig config = {})
{
    CEmulatedProject first{"SONG A", 2024, 3, 14, 9, 26, 53, false, 0};
    // Fields run name, year, month, day, hour, minute, second, locked, value, as the checks on
    // entry 1 below show: 2025 reads back as yearMinus2000 25, locked as true and value 7.
    CEmulatedProject second{"SONG B", 2025, 12, 31, 23, 59, 58, true, 7};
    CEmulatedProject third{"MIX1", 2026, 1, 2, 3, 4, 5, false, 0};
    config.projects = {first, second, third};
    config.currentProject = "MIX1";
    return config;
}

// The index goes into bytes 2 to 5 of the seven data bytes, so index 1 yields a 0x04 frame whose
// value decodes from frame byte 8 onward, as CardFaultsTest reads it.
Bytes EntryRequest(std::uint32_t index)
{
    Bytes data{0x00, 0x00, 0, 0, 0, 0, 0};
    EncodeValue32(index, data.data() + 2);
    return HostCardFrame(0x04, data);
}

// Adds only a guard on the config before the shared fixture starts the console.
class CardExchange : public OneConsoleFixture
{
protected:
    void Start(CEmulatedConsoleConfig config)
    {
        // Every host frame expected below carries 0x7F in byte 2, so the console must be
        // configured with a different device byte.
        ASSERT_NE(config.deviceByte, 0x7F) << "replies carry the console's own device byte";
        StartWith(std::move(config));
    }
};

} // namespace

// Checks the whole exchange frame by frame, in order, then what the manager kept from it.
TEST_F(CardExchange, VR2200CardOfThreeProjectsIsReadInOrder)
{
    Start(ThreeProjects());
    projects.ReadCard(0);

    std::vector<Bytes> frames;
    for (const CLoggedFrame& f : Console().Log())
        frames.push_back(f.bytes);
    // The part-0 request, then parts 1 and 2, then the list request (model byte 0x00 for this
    // model), then one entry request for each of the three projects, and the closing 0x05 frame.
    const std::vector<Bytes> expected = {
        {0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x02, 0x00, 0x12, 0xF7},
        HostCardFrame(0x02, {0x01}),
        HostCardFrame(0x02, {0x02}),
        {0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x03, 0x00, 0x00, 0x13, 0xF7},
        EntryRequest(0),
        EntryRequest(1),
        EntryRequest(2),
        HostCardFrame(0x05, {}),
    };
    // The log must equal the list exactly, so an extra, missing or reordered request fails here.
    EXPECT_EQ(frames, expected);

    // A single completion event, with the manager back in idle and no list request still waiting.
    EXPECT_EQ(CardInfoEvents(), std::vector<QString>{"GotAllCFInfo"});
    EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
    EXPECT_FALSE(Data().IsBusy());
    EXPECT_FALSE(Data().IsListRequestPending());

    const CCFInfo info = Manager().GetCFInfo(Token());
    EXPECT_TRUE(info.cardPresent);
    EXPECT_EQ(info.totalBlockSize, 1'000'000u);
    EXPECT_EQ(info.usedBlockSize, 250'000u);
    // The sizes agree: 1,000,000 total less 250,000 used leaves 750,000 free.
    EXPECT_EQ(info.freeBlockSize, 750'000u);
    EXPECT_EQ(info.serialNumber, 0x1234u);
    EXPECT_EQ(info.clusterSize, 32768u);
    EXPECT_EQ(info.projectCount, 3u);
    EXPECT_EQ(info.volumeLabel, "VRCARD") << "cut at the first of its padding zeros";
    EXPECT_EQ(info.modelName, "VR-2200");
    EXPECT_EQ(info.currentProjectName, "MIX1");
    EXPECT_EQ(Manager().GetCurrentProjectName(Token()), "MIX1");

    EXPECT_EQ(Manager().ProjectNames(Token()), (QStringList{"SONG A", "SONG B", "MIX1"}));
    const CCFProjectEntry second = Manager().GetProjectEntry(Token(), 1);
    EXPECT_EQ(second.value, 7u);
    EXPECT_EQ(second.yearMinus2000, 25);
    EXPECT_EQ(second.month, 12);
    EXPECT_EQ(second.day, 31);
    EXPECT_EQ(second.hour, 23);
    EXPECT_EQ(second.minute, 59);
    EXPECT_EQ(second.second, 58);
    EXPECT_TRUE(second.locked);
    EXPECT_EQ(second.cardSerialNumber, 0x1234u);
    EXPECT_FALSE(Manager().GetProjectEntry(Token(), 0).locked);
    EXPECT_EQ(Manager().GetProjectEntry(Token(), 3).name, "") << "outside the list: an empty entry";
    // Only names that are on the card and locked come back: "SONG A" is unlocked and "OTHER" is
    // not on the card.
    EXPECT_EQ(Manager().ProtectedProjectNames({"SONG A", "SONG B", "OTHER"}, Token()), QStringList{"SONG B"});

    // Nothing more is asked, however long the console waits.
    projects.AdvanceMilliseconds(10'000);
    // Ten seconds of fake time add no frame, so the exchange leaves no deadline running.
    EXPECT_EQ(Console().Log().size(), expected.size());
}

// The only difference from the VR2200 run: the list request carries 0x01 at byte 6 where the
// VR2200 sent 0x00.
TEST_F(CardExchange, VR4400AsksWithItsModelByte)
{
    Start(ThreeProjects(CEmulatedConsoleConfig::VR4400()));
    projects.ReadCard(0);
    const Bytes expected{0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x03, 0x01, 0x00, 0x12, 0xF7};
    ASSERT_EQ(Sent(0x03).size(), 1u);
    EXPECT_EQ(Sent(0x03)[0], expected);
    EXPECT_EQ(Sent(0x04).size(), 3u);
    EXPECT_EQ(Console().WrongModelRequests(), 0);
    EXPECT_EQ(Manager().GetCurrentProjectName(Token()), "MIX1");
    EXPECT_EQ(Manager().GetCFInfo(Token()).modelName, "VR-4400");
}

TEST_F(CardExchange, NoCardEndsTheExchangeButLeavesTheConsoleBusy)
{
    CEmulatedConsoleConfig config = ThreeProjects();
    config.cardPresent = false;
    Start(config);
    projects.ReadCard(0);
    EXPECT_EQ(Sent(0x02).size(), 1u) << "no part 1 after 'no card'";
    EXPECT_EQ(CardInfoEvents(), std::vector<QString>{"GotAllCFInfo"});
    EXPECT_FALSE(Manager().GetCFInfo(Token()).cardPresent);
    // The done event is posted, yet the state stays kCardInfo and busy, unlike the full exchange
    // that ends idle.
    EXPECT_EQ(Data().State(), CProjectManagerData::kCardInfo);
    EXPECT_TRUE(Data().IsBusy());
    // And no deadline: the console is not asked again, nor given up on.
    projects.AdvanceMilliseconds(10'000);
    EXPECT_EQ(Sent(0x02).size(), 1u);
    EXPECT_EQ(CardInfoEvents().size(), 1u);
}

TEST_F(CardExchange, AnnouncedCounts)
{
    // One row per announced project count, with the card presence, entry requests, state and busy
    // flag it should leave.
    struct CCase
    {
        std::int64_t count;
        bool cardPresent;
        std::size_t entryRequests;
        int state;
    };
    // 10001 marks the card absent and asks for no entry; 10000 still asks for entry 0; 0 ends idle
    // with nothing to ask for.
    const CCase cases[] = {
        {10001, false, 0, CProjectManagerData::kCardInfo},
        {10000, true, 1, CProjectManagerData::kCardInfo},
        {0, true, 0, CProjectManagerData::kIdle},
    };
    for (const CCase& c : cases) {
        // A fresh harness for each row, so no state carries over from the row before.
        CProjectHarness harness;
        CEmulatedConsoleConfig config = ThreeProjects();
        config.announcedProjectCount = c.count;
        harness.AddConsole(config);
        harness.Start();
        harness.RunSearch();
        // A console that dropped every entry request would be resent to for ever.
        harness.Console(0).AddFault({CFaultRule::EKind::kDrop, 'D', 0});
        harness.ReadCard(0);
        const tToken token = harness.Token(0);
        EXPECT_EQ(harness.Manager().GetCFInfo(token).cardPresent, c.cardPresent) << c.count;
        // The announced count is stored as given, even where it makes the card count as absent.
        EXPECT_EQ(harness.Manager().GetCFInfo(token).projectCount, static_cast<std::uint32_t>(c.count)) << c.count;
        EXPECT_EQ(harness.Console(0).FramesOf(0x00, 0x04).size(), c.entryRequests) << c.count;
        EXPECT_TRUE(harness.Console(0).FramesOf(0x00, 0x05).empty()) << c.count;
        EXPECT_EQ(harness.Data(0).State(), c.state) << c.count;
        EXPECT_EQ(harness.Data(0).IsBusy(), c.state != CProjectManagerData::kIdle) << c.count;
        const auto done = harness.Posted().TextsOf(CProjectEvent::kCardInfoDone);
        // The done event is posted only when no entry was asked for; with one request outstanding
        // the exchange is still waiting.
        EXPECT_EQ(done, c.entryRequests ? std::vector<QString>{} : std::vector<QString>{"GotAllCFInfo"}) << c.count;
    }
}

TEST_F(CardExchange, EmptyListKeepsTheCurrentNameAndRefusesNothingElse)
{
    CEmulatedConsoleConfig config = ThreeProjects();
    Start(config);
    projects.ReadCard(0);
    ASSERT_EQ(Manager().GetCurrentProjectName(Token()), "MIX1");
    // From here the console announces no projects, while the card information read above stays in
    // place.
    Console().Config().announcedProjectCount = 0;
    Console().ClearLog();
    Manager().ReloadProjectList(Token());
    projects.Pump();
    // One list request and no closing 0x05 frame, since there are no entries to ask for.
    EXPECT_EQ(Sent(0x03).size(), 1u);
    EXPECT_TRUE(Sent(0x05).empty());
    EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
    EXPECT_TRUE(Manager().ProjectNames(Token()).isEmpty());
    EXPECT_EQ(Manager().GetCurrentProjectName(Token()), "MIX1");
}

// A list reload is acted on only from idle or card information; other states are left untouched.
TEST_F(CardExchange, ProjectListReloadOnlyFromIdleOrCardInformation)
{
    Start(ThreeProjects());
    projects.ReadCard(0);
    Console().ClearLog();
    // Forcing kBackup directly, with no backup running, is enough to show that the reload is
    // refused.
    Data().ChangeState(CProjectManagerData::kBackup);
    Manager().ReloadProjectList(Token());
    projects.Pump();
    EXPECT_TRUE(Console().Log().empty());
    EXPECT_EQ(Data().State(), CProjectManagerData::kBackup);
    Data().ChangeState(CProjectManagerData::kIdle);
    Manager().ReloadProjectList(Token());
    projects.Pump();
    // Back in idle, the reload runs the whole list again: one 0x03 and three 0x04 frames.
    EXPECT_EQ(Sent(0x03).size(), 1u);
    EXPECT_EQ(Sent(0x04).size(), 3u);
    EXPECT_EQ(Manager().ProjectNames(Token()).size(), 3);
}

TEST_F(CardExchange, OperationsForAnUnknownConsoleDoNothing)
{
    Start(ThreeProjects());
    // An offset from the only registered token, so no console answers to it.
    const tToken stranger = Token() + 100;
    EXPECT_EQ(Manager().DataForMixer(stranger), nullptr);
    Manager().ReloadCardInfo(stranger);
    Manager().ReloadProjectList(stranger);
    // None of the three calls may send anything or create data for the unknown token.
    Manager().RequestCardInfoPart(stranger, 0);
    projects.Pump();
    EXPECT_TRUE(Console().Log().empty());
    EXPECT_EQ(Manager().GetCFInfo(stranger).projectCount, 0u);
}

// A name goes into a request as plain bytes: only what the link carries
// unchanged is a name; nothing is ever turned into "?" on its way.
TEST(ProjectNames, ValidOnlyWhenTheLinkCarriesThemUnchanged)
{
    // Printable ASCII, punctuation included, is valid at any length shown here up to 255
    // characters; any character above 0x7F, whether Latin-1, the euro sign, CJK or one outside the
    // basic plane, is refused, and so is an embedded NUL.
    const struct
    {
        QString name;
        bool valid;
    } cases[] = {
        {QStringLiteral("MY SONG"), true},
        {QStringLiteral("Mix #2 (final) & 'take' ~!@$%^=+[]{};,.`"), true},
        {QString(255, QLatin1Char('n')), true},
        {QString::fromUtf8("Caf\u00e9"), false},
        {QString::fromUtf8("D\u00e9mo \u00e9t\u00e9 2026"), false},
        {QString::fromUtf8("Take \u00ff"), false},
        {QString::fromUtf8("Song \u0080"), false},
        {QString::fromUtf8("\u20ac Song"), false},
        {QString::fromUtf8("\u4f5c\u54c1 1"), false},
        {QString::fromUtf8("Mix \U0001F3B8"), false},
        {QStringLiteral("A") + QChar(u'\0') + QStringLiteral("B"), false},
    };
    // The name is printed with each failure so the failing row can be found.
    for (const auto& c : cases)
        EXPECT_EQ(CProjectManager::IsValidProjectName(c.name), c.valid) << c.name.toStdString();
}
