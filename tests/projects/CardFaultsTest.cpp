// How the card exchange ends when the console misbehaves, on the fake clock.

#include <gtest/gtest.h>

#include "link/CProjectEvent.h"
#include "link/FrameCodec.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "projects/CardTiming.h"
#include "tests/projects/OneConsoleFixture.h"

namespace {

constexpr std::uint64_t kCardDeadline = CardTiming::kCardInfoDeadlineMilliseconds;
constexpr std::uint64_t kTick = CProjectHarness::kTickMilliseconds;
// A request's deadline, and the ticks until the manager has acted on it.
constexpr std::uint64_t kOneRequest = kCardDeadline + 2 * kTick;
// The reloads after the first that a silent exchange gets, and the end.
constexpr std::uint64_t kTwoRequestsAndTheEnd = 2 * kCardDeadline + 5 * kTick;

class CardFaults : public OneConsoleFixture
{
protected:
    void SetUp() override
    {
        CEmulatedConsoleConfig config;
        config.projects = {{"SONG A"}, {"SONG B"}, {"SONG C"}};
        config.currentProject = "SONG B";
        StartWith(config);
    }

    std::size_t PartZeroRequests()
    {
        std::size_t count = 0;
        for (const Bytes& frame : Sent(0x02))
            count += frame[6] == 0 ? 1 : 0;
        return count;
    }
    void Reload()
    {
        Manager().ReloadCardInfo(Token());
        projects.Pump();
    }

    // The console was told that the host gave up: status 8 with the text,
    // then transfer mode 0; the application got "Error out"; the console is
    // idle with no card data.
    void ExpectGivenUp(const std::string& text)
    {
        const auto status = Sent(0x53);
        ASSERT_EQ(status.size(), 1u);
        EXPECT_EQ(status[0][7], 0) << "packet 0";
        EXPECT_EQ(status[0][8], 8) << "code 8";
        EXPECT_EQ(std::string(status[0].begin() + 10, status[0].begin() + 10 + status[0][9]), text);
        const auto mode = Sent(0x14);
        ASSERT_EQ(mode.size(), 1u);
        EXPECT_EQ(mode[0][6], 0);
        EXPECT_EQ(CardInfoEvents(), std::vector<QString>{"Error out"});
        EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
        EXPECT_FALSE(Data().IsBusy());
        EXPECT_EQ(Data().RetryCount(), 0);
        const CCFInfo info = Manager().GetCFInfo(Token());
        EXPECT_FALSE(info.cardPresent);
        EXPECT_TRUE(info.modelName.empty());
        EXPECT_TRUE(Manager().ProjectNames(Token()).isEmpty());
    }

    // Long after: nothing more is sent.
    void ExpectQuietAfterwards()
    {
        const std::size_t sent = Console().Log().size();
        projects.AdvanceMilliseconds(20'000);
        EXPECT_EQ(Console().Log().size(), sent);
        EXPECT_EQ(CardInfoEvents().size(), 1u);
    }
};

} // namespace

TEST_F(CardFaults, TwoBadCardRepliesAfterAReloadGiveUpWithChecksum)
{
    Console().AddFault({CFaultRule::EKind::kCorruptChecksum, 'B', 0});
    Reload();
    EXPECT_EQ(PartZeroRequests(), 2u) << "one more part-0 request, then no more";
    EXPECT_EQ(Sent(0x02).size(), 2u);
    ExpectGivenUp("Checksum");
    ExpectQuietAfterwards();
}

TEST_F(CardFaults, SilentConsoleGivesUpWithTimeout)
{
    Console().AddFault({CFaultRule::EKind::kSilent, kAnyReply, 1});
    Reload();
    projects.AdvanceMilliseconds(kCardDeadline);
    EXPECT_EQ(PartZeroRequests(), 1u) << "not before the 2 s deadline";
    projects.AdvanceMilliseconds(2 * kTick);
    EXPECT_EQ(PartZeroRequests(), 2u);
    projects.AdvanceMilliseconds(kCardDeadline - 2 * kTick);
    EXPECT_TRUE(CardInfoEvents().empty());
    projects.AdvanceMilliseconds(4 * kTick);
    ExpectGivenUp("Timeout");
    ExpectQuietAfterwards();
}

TEST_F(CardFaults, SilenceAfterTheSearchEndRetriesTwiceThenGivesUp)
{
    // The search's own request starts with no retry counted.
    Console().AddFault({CFaultRule::EKind::kSilent, kAnyReply, 1});
    projects.ReadCard(0);
    projects.AdvanceMilliseconds(3 * kOneRequest);
    EXPECT_EQ(PartZeroRequests(), 3u);
    ExpectGivenUp("Timeout");
}

TEST_F(CardFaults, BadChecksumAfterPartZeroEveryTimeStillEnds)
{
    // Every reply 'B' part 0 is good; every count is corrupt. Part 0 alone
    // must not buy a fresh round of retries.
    Console().AddFault({CFaultRule::EKind::kCorruptChecksum, 'C', 0});
    Reload();
    EXPECT_EQ(PartZeroRequests(), 2u);
    ExpectGivenUp("Checksum");
    ExpectQuietAfterwards();
}

TEST_F(CardFaults, SilenceInTheMiddleOfTheListEnds)
{
    Console().AddFault({CFaultRule::EKind::kSilent, 'E', 1});
    Reload();
    EXPECT_EQ(Sent(0x05).size(), 1u);
    projects.AdvanceMilliseconds(kTwoRequestsAndTheEnd);
    ExpectGivenUp("Timeout");
}

TEST_F(CardFaults, VanishedConsoleEndsInErrorOut)
{
    Console().AddFault({CFaultRule::EKind::kVanish, 'B', 2});
    Reload();
    EXPECT_TRUE(Console().HasVanished());
    projects.AdvanceMilliseconds(kTwoRequestsAndTheEnd);
    EXPECT_EQ(CardInfoEvents(), std::vector<QString>{"Error out"});
    EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
    EXPECT_FALSE(Data().IsBusy());
    EXPECT_FALSE(Manager().GetCFInfo(Token()).cardPresent);
}

TEST_F(CardFaults, LostEntryIsAskedAgainHalfASecondLater)
{
    Console().AddFault({CFaultRule::EKind::kDrop, 'D', 2});
    Reload();
    auto requestsOf = [&](std::uint32_t index) {
        std::size_t count = 0;
        for (const Bytes& frame : Sent(0x04))
            count += DecodeValue32(frame.data() + 8) == index ? 1 : 0;
        return count;
    };
    EXPECT_EQ(requestsOf(1), 1u);
    projects.AdvanceMilliseconds(400);
    EXPECT_EQ(requestsOf(1), 1u);
    projects.AdvanceMilliseconds(300);
    EXPECT_EQ(requestsOf(1), 2u);
    EXPECT_EQ(CardInfoEvents(), std::vector<QString>{"GotAllCFInfo"});
    EXPECT_EQ(Manager().ProjectNames(Token()), (QStringList{"SONG A", "SONG B", "SONG C"}));
    EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
}

TEST_F(CardFaults, LateDuplicateEntryIsListedOnce)
{
    Console().AddFault({CFaultRule::EKind::kRepeat, 'D', 1});
    Console().AddFault({CFaultRule::EKind::kRepeat, 'D', 3});
    Reload();
    EXPECT_EQ(Manager().ProjectNames(Token()), (QStringList{"SONG A", "SONG B", "SONG C"}));
    EXPECT_EQ(Sent(0x04).size(), 3u);
    EXPECT_EQ(Sent(0x05).size(), 1u);
    EXPECT_EQ(CardInfoEvents(), std::vector<QString>{"GotAllCFInfo"});
}

TEST_F(CardFaults, MoreEntriesThanAnnouncedStopAtTheCount)
{
    Console().Config().announcedProjectCount = 2;
    Reload();
    EXPECT_EQ(Manager().ProjectNames(Token()), (QStringList{"SONG A", "SONG B"}));
    // An entry the console sends beyond its count is not listed.
    Console().SendUnsolicited(Console().CardReply('D', {0, 0, 0, 0, 0, 26, 1, 1, 0, 0, 0, 0, 'X', 0}));
    Data().ChangeState(CProjectManagerData::kProjectList);
    projects.Pump();
    EXPECT_EQ(Manager().ProjectNames(Token()).size(), 2);
}

TEST_F(CardFaults, FewerEntriesThanAnnouncedEndOnTheDeadline)
{
    Console().Config().announcedProjectCount = 4;
    Reload();
    EXPECT_EQ(Manager().ProjectNames(Token()).size(), 3);
    // Entry 3 is answered with a status; the exchange runs out of time twice.
    projects.AdvanceMilliseconds(kTwoRequestsAndTheEnd);
    EXPECT_EQ(CardInfoEvents(), std::vector<QString>{"Error out"});
}
