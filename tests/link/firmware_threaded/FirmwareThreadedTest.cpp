// A firmware update as the program runs it: the event-queue thread with its
// ticks, the process-wide MIDI manager, registry and updater, and an emulated
// console behind a loopback socket served on its own thread. Its own binary:
// the process-wide objects are made once per process.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

#include "core/StringConversions.h"
#include "link/CFirmwareReceiver.h"
#include "link/CFirmwareUpdater.h"
#include "link/CMixerRegistry.h"
#include "tests/support/OFIFixture.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/SocketConsoleLink.h"

namespace {

bool IsFinalState(int state)
{
    return state == FirmwareState::kSucceeded || state == FirmwareState::kClosed || state == FirmwareState::kFailed;
}

} // namespace

TEST(FirmwareThreaded, UpdateRunsThroughTheEventQueueThreadToAConsoleBehindASocket)
{
    // Outlives the queue, which is the last to deliver to the receiver.
    static RecordingProgress progress;

    CSocketConsoleLink link({});
    ASSERT_TRUE(link.Start());
    const auto WaitFor = [](const std::function<bool()>& condition) { return CSocketConsoleLink::WaitFor(condition); };
    {
        CMixerRegistry& registry = GetMixerRegistry();
        registry.RestartSearch();
        ASSERT_TRUE(WaitFor([&] {
            const std::vector<tToken> tokens = registry.GetMixerTokens();
            return tokens.size() == 1 && registry.BootLoaderVersionTextOf(tokens.front()) == u"1.02";
        }));
        registry.SetSearchState(kSearchStateOnline);
        const tToken token = registry.GetMixerTokens().front();

        OFIFixture fixture;
        fixture.AddMainBlock(0x8000, 6000, OFIFixture::Pattern(6000, 3));
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string path = dir.filePath(QStringLiteral("update.ofi")).toStdString();
        fixture.Write(path);

        CFirmwareUpdater& updater = GetFirmwareUpdater();
        ASSERT_TRUE(updater.LoadImage(NarrowToWide(path)));
        updater.SetTarget(token);
        ASSERT_TRUE(updater.CanUpdate());
        ASSERT_TRUE(updater.StartUpdate(&progress, false));
        EXPECT_TRUE(WaitFor([&] { return IsFinalState(updater.GetReceiver()->GetState()); }));
        EXPECT_EQ(updater.GetReceiver()->GetState(), FirmwareState::kSucceeded);
        EXPECT_FALSE(updater.IsBusy());
        // The final state comes before its progress report, which sets the
        // label and then the percentage: both are waited for, as a reader
        // between the two would see the label beside the burn's percentage.
        EXPECT_TRUE(WaitFor([&] {
            return progress.Label() == "Firmware update successful." && progress.Percent() == 100.0f;
        })) << progress.Label() << ", " << progress.Percent() << " %";

        // The console answered the finish by running the new program.
        EXPECT_TRUE(WaitFor([&] {
            const std::vector<CEmulatedConsoleServer::CReceived> received = link.Server().Received();
            return !received.empty() && received.back().message == Bytes{0xF0, 0x4E, 0x7F, 0x20, 0x0B, 0xF7};
        }));
    }
    link.Stop();
    EXPECT_EQ(link.Server().BadFrameCount(), 0);
}
