/*
 * Runs console discovery against emulated consoles, empty ports and injected faults, and checks
 * what the registry keeps. RunSearch performs two search passes. Each search reply is followed by
 * one version request: a boot-loader request for a running console, or a main-program request for
 * a console in its boot loader. Faults on the version replies show that a console heard only in
 * the first pass is not kept, that a late first-pass reply still counts, and that malformed
 * replies are dropped without a follow-up request.
 */
#include <gtest/gtest.h>

#include "link/CMixerRegistry.h"
#include "link/CVRCommunicator.h"
#include "link/FrameCodec.h"
#include "tests/support/LinkHarness.h"

namespace {

class Discovery : public ::testing::Test
{
protected:
    void TearDown() override { EXPECT_EQ(link.BadFrameCount(), 0); }

    CMixerRegistry& Registry() { return link.Registry(); }

    CLinkHarness link;
};

} // namespace

TEST_F(Discovery, FindsOneConsoleWithEverythingItReports)
{
    CEmulatedConsoleConfig config;
    config.mixerName = "Control Room";
    link.AddConsole(config);
    link.Start();
    // Start alone does not search, so the search state is still not done.
    EXPECT_EQ(Registry().GetSearchState(), kSearchStateNotDone);
    link.RunSearch();

    ASSERT_EQ(Registry().GetMixerCount(), 1);
    const tToken token = Registry().GetMixerTokens()[0];
    // A found console keeps the token its port was given.
    EXPECT_EQ(token, Registry().GetPortTokens()[0]);
    EXPECT_EQ(Registry().GetSearchState(), kSearchStateOnline);
    EXPECT_TRUE(Registry().IsMixerReady(token));
    EXPECT_EQ(Registry().ModelNameOf(token), u"VR-2200");
    EXPECT_EQ(Registry().MixerNameOf(token), u"Control Room");
    EXPECT_EQ(Registry().DisplayNameOf(token), u"VR-2200: Control Room");
    EXPECT_EQ(Registry().MainVersionTextOf(token), u"1.50");
    EXPECT_EQ(Registry().MainVersionNumberOf(token), config.mainVersionNumber);
    EXPECT_EQ(Registry().BootLoaderVersionTextOf(token), u"1.02") << "asked for after the search reply";
    EXPECT_EQ(Registry().BootLoaderVersionNumberOf(token), config.bootLoaderVersionNumber);
    EXPECT_EQ(Registry().IdTagOf(token), config.idTag);
    EXPECT_TRUE(IsValidIdTag(Registry().IdTagOf(token)));
    EXPECT_EQ(Registry().ModelIdOf(token), kModelIdVR2200);
    EXPECT_EQ(Registry().MixerModelOf(token), kModelVR2200);
    EXPECT_FALSE(Registry().IsLargeModel(token));
    EXPECT_EQ(Registry().InputDeviceOf(token), 0);
    EXPECT_EQ(Registry().OutputDeviceOf(token), 0);
    EXPECT_EQ(Registry().FindByIdTag(config.idTag), token);
    EXPECT_EQ(Registry().IndexOfToken(token), 0);

    // Each pass searched once, and each search reply was followed by the
    // boot-loader version request.
    const auto requests = link.Console(0).VersionRequests();
    ASSERT_EQ(requests.size(), 4u);
    // Byte 5 of each request holds the request kind, and the token is encoded from byte 6.
    EXPECT_EQ(requests[0][5], kAskSearch);
    EXPECT_EQ(requests[1][5], kAskBootLoaderVersion);
    EXPECT_EQ(requests[2][5], kAskSearch);
    EXPECT_EQ(requests[3][5], kAskBootLoaderVersion);
    for (const Bytes& r : requests)
        EXPECT_EQ(static_cast<tToken>(DecodeValue32(r.data() + 6)), token);
}

TEST_F(Discovery, TwoConsolesOneInItsBootLoaderAndAnEmptyPort)
{
    CEmulatedConsoleConfig booting = CEmulatedConsoleConfig::VR4400("Stage");
    booting.runsBootLoader = true;
    // Device order is the empty port at 0, the booting console at 1 and the studio at 2; the mixer
    // list and the indexes skip the empty port.
    link.AddEmptyPort();
    link.AddConsole(booting);
    link.AddConsole();
    link.Start();
    link.RunSearch();

    ASSERT_EQ(Registry().GetMixerCount(), 2);
    const tToken stage = Registry().TokenOfOutputDevice(1);
    const tToken studio = Registry().TokenOfOutputDevice(2);
    EXPECT_EQ(Registry().TokenOfOutputDevice(0), kNoToken);
    EXPECT_EQ(Registry().TokenOfInputDevice(1), stage);
    EXPECT_EQ(Registry().GetMixerTokens(), (std::vector<tToken>{stage, studio}));
    EXPECT_EQ(Registry().IndexOfToken(stage), 0);
    EXPECT_EQ(Registry().IndexOfToken(studio), 1);

    // A console in its boot loader is listed but not ready, has no main version, and still reports
    // its name, boot-loader version, model and id tag.
    EXPECT_FALSE(Registry().IsMixerReady(stage));
    EXPECT_EQ(Registry().ModelNameOf(stage), u"") << "the boot loader does not give the model name";
    EXPECT_EQ(Registry().MixerNameOf(stage), u"Stage");
    EXPECT_EQ(Registry().MainVersionTextOf(stage), u"N/A");
    EXPECT_EQ(Registry().MainVersionNumberOf(stage), 0u);
    EXPECT_EQ(Registry().BootLoaderVersionTextOf(stage), u"1.02");
    EXPECT_EQ(Registry().MixerModelOf(stage), kModelVR4400);
    EXPECT_TRUE(Registry().IsLargeModel(stage));
    EXPECT_EQ(Registry().IdTagOf(stage), booting.idTag);
    const auto stageRequests = link.Console(1).VersionRequests();
    // There are four requests, as for a running console, but the follow-up asks for the main
    // program.
    ASSERT_EQ(stageRequests.size(), 4u);
    EXPECT_EQ(stageRequests[1][5], kAskMainVersion) << "a boot-loader reply asks for the main program";

    EXPECT_TRUE(Registry().IsMixerReady(studio));
    EXPECT_EQ(Registry().DisplayNameOf(studio), u"VR-2200: Studio A");
    EXPECT_EQ(link.SentOn(0).size(), 2u) << "the empty port got the two searches and nothing else";
}

TEST_F(Discovery, AConsoleAnsweringOnlyTheFirstSearchIsNotFound)
{
    link.AddConsole();
    link.Start();
    // Version replies: first search, its boot-loader follow-up, second search.
    link.Console(0).AddFault({CFaultRule::EKind::kSilent, kVersionReplyKey, 3});
    link.RunSearch();
    // Without the second-pass reply the console is dropped even though it answered the first pass,
    // and the search ends offline.
    EXPECT_EQ(Registry().GetMixerCount(), 0);
    EXPECT_EQ(Registry().GetSearchState(), kSearchStateOffline);
}

TEST_F(Discovery, AConsoleAnsweringOnlyTheSecondSearchIsFound)
{
    link.AddConsole();
    link.Start();
    // Only the first reply is dropped, so the second search reply and its follow-up still arrive.
    link.Console(0).AddFault({CFaultRule::EKind::kDrop, kVersionReplyKey, 1});
    link.RunSearch();
    ASSERT_EQ(Registry().GetMixerCount(), 1);
    EXPECT_EQ(Registry().BootLoaderVersionTextOf(Registry().GetMixerTokens()[0]), u"1.02");
}

TEST_F(Discovery, ALateFirstPassReplyStillCountsInTheSecondPass)
{
    link.AddConsole();
    link.Start();
    // The first search reply arrives only after the second search began.
    link.Console(0).AddFault({CFaultRule::EKind::kDelay, kVersionReplyKey, 1, 1'600'000});
    // With another reply dropped as well, the count of one rests on the delayed first reply.
    link.Console(0).AddFault({CFaultRule::EKind::kDrop, kVersionReplyKey, 3});
    link.RunSearch();
    EXPECT_EQ(Registry().GetMixerCount(), 1);
}

TEST_F(Discovery, RepeatedReplyOnlyUpdatesTheRecord)
{
    link.AddConsole();
    link.Start();
    link.Console(0).AddFault({CFaultRule::EKind::kRepeat, kVersionReplyKey, 1});
    // This is a single search without RunSearch; the repeated reply must neither add a second
    // mixer nor trigger a second follow-up.
    Registry().RestartSearch();
    link.Pump();
    EXPECT_EQ(Registry().GetMixerCount(), 1);
    EXPECT_EQ(link.Console(0).VersionRequests().size(), 2u) << "search and one boot-loader request, no more";
}

TEST_F(Discovery, MalformedAndTruncatedRepliesAreIgnored)
{
    link.AddConsole();
    link.Start();
    CEmulatedConsole& console = link.Console(0);
    // The port's token is known before any search, and a reply carrying it is accepted
    // unsolicited, as the end of this test shows.
    const tToken token = Registry().GetPortTokens()[0];
    const Bytes good = console.VersionReply(kProgramMain, static_cast<std::uint32_t>(token));

    std::vector<Bytes> bad;
    Bytes longName = good;
    // Each bad message changes one thing in a good reply: the value at byte 15, the byte at 28
    // plus byte 15's value, byte 5 set to 2, or the token.
    longName[15] = 0x7F;
    bad.push_back(longName);
    Bytes longText = good;
    longText[28 + good[15]] = 0x60;
    bad.push_back(longText);
    Bytes program2 = good;
    program2[5] = 2;
    bad.push_back(program2);
    Bytes unknownToken = console.VersionReply(kProgramMain, static_cast<std::uint32_t>(token) + 1000);
    bad.push_back(unknownToken);
    // Each cut keeps cut - 1 bytes and re-adds the end byte, so cut 31 yields a 31-byte message
    // ending in 0xF7.
    for (std::size_t cut : {31u, 40u, 47u})
        bad.push_back([&] {
            Bytes t(good.begin(), good.begin() + static_cast<long>(cut) - 1);
            t.push_back(0xF7);
            return t;
        }());
    bad.push_back(Bytes(good.begin(), good.begin() + 20)); // cut without F7
    bad.push_back(Bytes{0xF0, 0x4E});

    for (const Bytes& message : bad)
        console.SendUnsolicited(message);
    link.Pump();
    EXPECT_EQ(Registry().GetMixerCount(), 0);
    EXPECT_TRUE(console.VersionRequests().empty()) << "no follow-up request for an ignored reply";

    // The good reply afterwards still registers, so the rejected ones left no state that blocks
    // it.
    console.SendUnsolicited(good);
    link.Pump();
    EXPECT_EQ(Registry().GetMixerCount(), 1);
}

TEST_F(Discovery, TruncatedRepliesFromTheConsoleDuringTheSearch)
{
    link.AddConsole();
    link.Start();
    link.Console(0).AddFault({CFaultRule::EKind::kTruncate, kVersionReplyKey, 0, 0, 40});
    // With the replies truncated, neither pass finds the console.
    link.RunSearch();
    EXPECT_EQ(Registry().GetMixerCount(), 0);
}

TEST_F(Discovery, NoDevicesMeansOffline)
{
    link.Start();
    // With no device there are no tokens, and the search ends offline rather than staying not
    // done.
    EXPECT_TRUE(Registry().GetPortTokens().empty());
    link.RunSearch();
    EXPECT_EQ(Registry().GetSearchState(), kSearchStateOffline);
}
