/*
 * Checks the console registry after a search over two emulated consoles and one empty port. It
 * covers port tokens, lookups by token, device and id tag, device setters with range checks,
 * restarting the search, and concurrent reads while version replies arrive. Every test ends by
 * asserting that the harness counted no bad frames.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "link/CMixerRegistry.h"
#include "link/CVRCommunicator.h"
#include "tests/support/LinkHarness.h"

namespace {

class Registry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        link.AddConsole();
        link.AddConsole(CEmulatedConsoleConfig::VR4400());
        link.AddEmptyPort();
        link.Start();
        link.RunSearch();
        ASSERT_EQ(link.Registry().GetMixerCount(), 2);
        // The consoles sit on output devices 0 and 1, and the empty port is device 2.
        first = link.Registry().TokenOfOutputDevice(0);
        second = link.Registry().TokenOfOutputDevice(1);
    }
    void TearDown() override { EXPECT_EQ(link.BadFrameCount(), 0); }

    CMixerRegistry& R() { return link.Registry(); }

    CLinkHarness link;
    tToken first = kNoToken;
    tToken second = kNoToken;
};

} // namespace

TEST_F(Registry, TokensCountUpAndAreNeverReused)
{
    const auto tokens = R().GetPortTokens();
    ASSERT_EQ(tokens.size(), 3u);
    // Tokens start at 0x37 or higher and rise by one per port.
    EXPECT_GE(tokens[0], 0x37);
    EXPECT_EQ(tokens[1], tokens[0] + 1);
    EXPECT_EQ(tokens[2], tokens[0] + 2);

    // A second harness gets tokens above this one's, and reassigning here goes above those again,
    // so a new registry does not restart the count.
    CLinkHarness other;
    other.AddEmptyPort();
    other.Start();
    EXPECT_GT(other.Registry().GetPortTokens()[0], tokens[2]);
    R().AssignPortTokens();
    EXPECT_GT(R().GetPortTokens()[0], other.Registry().GetPortTokens()[0]);
}

TEST_F(Registry, UnknownTokensGiveEmptyAnswers)
{
    // 7 is below the first token, which is at least 0x37, so it matches no port.
    const tToken unknown = 7;
    EXPECT_EQ(R().IndexOfToken(unknown), -1);
    EXPECT_EQ(R().IdTagOf(unknown), tIdTag{});
    EXPECT_EQ(R().ModelIdOf(unknown), tModelId{});
    EXPECT_EQ(R().MixerModelOf(unknown), kModelUnknown);
    EXPECT_FALSE(R().IsLargeModel(unknown));
    EXPECT_FALSE(R().IsMixerReady(unknown));
    EXPECT_EQ(R().DisplayNameOf(unknown), u"");
    EXPECT_EQ(R().MainVersionTextOf(unknown), u"");
    EXPECT_EQ(R().MainVersionNumberOf(unknown), 0u);
    EXPECT_EQ(R().OutputDeviceOf(unknown), -1);
    EXPECT_EQ(R().InputDeviceOf(unknown), -1);
    EXPECT_EQ(R().SetOutputDevice(unknown, 0), -1);
    EXPECT_FALSE(R().GetRecord(unknown));
    // Setting the ready flag on an unknown token adds no mixer.
    R().SetMixerReady(unknown, true);
    EXPECT_EQ(R().GetMixerCount(), 2);
    EXPECT_EQ(R().TokenOfInputDevice(2), kNoToken);
    EXPECT_EQ(R().FindByIdTag(tIdTag{1, 2, 3, 4, 5, 6}), kNoToken);
}

TEST_F(Registry, DeviceSettersCheckTheDeviceCount)
{
    // With three ports, devices 0 to 2 are valid, and both 3 and -1 are rejected with -1.
    EXPECT_EQ(R().SetOutputDevice(first, 2), 0);
    EXPECT_EQ(R().OutputDeviceOf(first), 2);
    EXPECT_EQ(R().SetOutputDevice(first, 3), -1);
    EXPECT_EQ(R().SetInputDevice(first, 3), -1);
    EXPECT_EQ(R().SetInputDevice(first, -1), -1);
    EXPECT_EQ(R().SetInputDevice(first, 1), 0);
    // Both consoles now use input 1, and the lookup returns the one that comes first.
    EXPECT_EQ(R().TokenOfInputDevice(1), first) << "the first console in map order";

    EXPECT_EQ(R().GetMtcInPort(), 0);
    EXPECT_EQ(R().SetMtcInPort(2), 0);
    EXPECT_EQ(R().GetMtcInPort(), 2);
    EXPECT_EQ(R().SetMtcInPort(3), -1) << "equal to the number of inputs";
    EXPECT_EQ(R().GetMtcInPort(), 2);
}

TEST_F(Registry, ReadyFlagAndModels)
{
    EXPECT_TRUE(R().IsMixerReady(first));
    R().SetMixerReady(first, false);
    EXPECT_FALSE(R().IsMixerReady(first));
    EXPECT_EQ(R().MixerModelOf(first), kModelVR2200);
    EXPECT_EQ(R().MixerModelOf(second), kModelVR4400);
    EXPECT_TRUE(R().IsLargeModel(second));
    EXPECT_EQ(R().FindByIdTag(CEmulatedConsoleConfig::VR4400().idTag), second);
}

TEST_F(Registry, RestartSearchForgetsAndAsksAgain)
{
    // The count taken before the restart lets the check below isolate the requests this restart
    // caused.
    const std::size_t before = link.Console(0).VersionRequests().size();
    // RestartSearch forgets the consoles at once; they come back only when their replies are
    // pumped.
    R().RestartSearch();
    EXPECT_EQ(R().GetMixerCount(), 0);
    link.Pump();
    EXPECT_EQ(link.Console(0).VersionRequests().size(), before + 2) << "the search and its follow-up";
    EXPECT_EQ(R().GetMixerCount(), 2);

    R().ResendVersionRequests();
    link.Pump();
    EXPECT_EQ(R().GetMixerCount(), 2);
    R().UpdateOfflineState();
    EXPECT_EQ(R().GetSearchState(), kSearchStateOnline);
}

TEST_F(Registry, AccessorsAreSafeWhileRepliesArrive)
{
    // Version replies land on the event-queue thread while the user
    // interface reads the consoles; the map is guarded and copied out.
    const Bytes reply = link.Console(0).VersionReply(kProgramMain, static_cast<std::uint32_t>(first));
    // The reader loops until stop is set and calls the accessors on each token that GetMixerTokens
    // returns.
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            for (const tToken token : R().GetMixerTokens()) {
                (void)R().DisplayNameOf(token);
                (void)R().GetRecord(token);
            }
            (void)R().TokenOfInputDevice(0);
        }
    });
    // Every tenth of the 300 replies restarts the search, so the reader sees the console removed
    // and re-added thirty times.
    for (int i = 0; i < 300; ++i) {
        if (i % 10 == 0)
            R().RestartSearch();
        R().OnVersionReply(reply.data(), static_cast<int>(reply.size()), 0);
    }
    stop.store(true);
    reader.join();
    // The last restart is at i = 290, and the replies from there on re-add the first console under
    // its name.
    EXPECT_EQ(R().DisplayNameOf(first), u"VR-2200: Studio A");
}

TEST_F(Registry, UpdateFromCommunicatorCopiesItsEmptyRecord)
{
    // Copies the communicator's record for the token; with nothing received, the model name comes
    // back empty and the version text is N/A.
    R().UpdateFromCommunicator(first);
    EXPECT_EQ(R().ModelNameOf(first), u"");
    EXPECT_EQ(R().MainVersionTextOf(first), u"N/A");
    EXPECT_EQ(R().MixerNameOf(first), u"Studio A") << "the console name is not copied";
}
