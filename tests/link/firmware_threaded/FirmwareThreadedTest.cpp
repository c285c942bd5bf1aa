// A firmware update as the program runs it: the event-queue thread with its
// ticks, the process-wide MIDI manager, registry and updater, and an emulated
// console behind a loopback socket served on its own thread. Its own binary:
// the process-wide objects are made once per process.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "core/CBlockingEventQueue.h"
#include "core/StringConversions.h"
#include "link/CFirmwareReceiver.h"
#include "link/CFirmwareUpdater.h"
#include "link/CMIDIEventConsumer.h"
#include "link/CMidiManager.h"
#include "link/CMixerRegistry.h"
#include "platform/midi/CLoopbackMidiDriver.h"
#include "tests/support/EmulatedConsoleServer.h"
#include "tests/support/OFIFixture.h"
#include "tests/support/RecordingProgress.h"

namespace {

// Generous enough for the sanitizer builds; the wait ends as soon as it holds.
constexpr auto kBound = std::chrono::seconds(60);

bool WaitFor(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + kBound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool IsFinalState(int state)
{
    return state == FirmwareState::kSucceeded || state == FirmwareState::kClosed || state == FirmwareState::kFailed;
}

} // namespace

TEST(FirmwareThreaded, UpdateRunsThroughTheEventQueueThreadToAConsoleBehindASocket)
{
    // Outlives the queue, which is the last to deliver to the receiver.
    static RecordingProgress progress;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CEmulatedConsoleServer server(dir.filePath(QStringLiteral("VR-2200 Studio A")).toStdString(), {});
    ASSERT_TRUE(server.IsListening());
    server.Start();

    auto driver = std::make_shared<CLoopbackMidiDriver>(CLoopbackMidiDriver::Mode::kThreaded);
    driver->SetSocketFolder(dir.path().toStdString());
    InstallMidiDriver(driver);
    {
        CBlockingEventQueue queue(kMainEventQueueId);
        queue.SetTimerRate(10);

        CMidiManager& midi = GetMidiManager();
        ASSERT_EQ(midi.GetOutputDeviceCount(), 1);
        ASSERT_EQ(midi.OpenAllPorts(), 0);
        midi.AddConsumerPort(0, new CMIDIEventConsumer);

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
        EXPECT_EQ(progress.Label(), "Firmware update successful.");
        EXPECT_FLOAT_EQ(progress.Percent(), 100.0f);

        // The console answered the finish by running the new program.
        EXPECT_TRUE(WaitFor([&] {
            const std::vector<CEmulatedConsoleServer::CReceived> received = server.Received();
            return !received.empty() && received.back().message == Bytes{0xF0, 0x4E, 0x7F, 0x20, 0x0B, 0xF7};
        }));
        DeleteMidiManager();
        queue.StopTimer();
    }
    InstallMidiDriver(nullptr);
    server.Stop();
    EXPECT_EQ(server.BadFrameCount(), 0);
}
