// The program's quit over real threads: the event-queue thread ticking the
// communicator, a console behind a loopback socket, a resend armed and a
// version reply on its way when the link is taken down. Under the address
// sanitizer a delivery after the manager went is a use after free.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <thread>

#include "core/CBlockingEventQueue.h"
#include "link/CMIDIEventConsumer.h"
#include "link/CMidiManager.h"
#include "link/CMixerRegistry.h"
#include "link/CVRCommunicator.h"
#include "link/EventQueueId.h"
#include "link/FrameCodec.h"
#include "platform/midi/CLoopbackMidiDriver.h"
#include "tests/support/EmulatedConsoleServer.h"

namespace {

constexpr int kTicksPerSecond = 100;

// Polls a condition that other threads make true; false after ten seconds.
template <class Condition>
bool WaitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::size_t CountProjectEntryRequests(const CEmulatedConsoleServer& console)
{
    std::size_t frames = 0;
    for (const auto& received : console.Received()) {
        const Bytes& m = received.message;
        frames += m.size() > 6 && m[3] == FrameByte::kGroupConsole && m[5] == HostCommand::kProjectEntry ? 1 : 0;
    }
    return frames;
}

} // namespace

TEST(QuitTest, TheQueueEndsBeforeTheManagerAndNoManagerIsMadeAfterIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The console never answers a project entry, so its resend stays armed.
    CFaultRule noEntries;
    noEntries.kind = CFaultRule::EKind::kDrop;
    noEntries.reply = 'D';
    noEntries.nth = 0;
    CEmulatedConsoleServer console(folder.path().toStdString() + "/VR-2200 A", {}, {noEntries});
    ASSERT_TRUE(console.IsListening());
    console.Start();

    auto driver = std::make_shared<CLoopbackMidiDriver>(CLoopbackMidiDriver::Mode::kThreaded);
    driver->SetSocketFolder(folder.path().toStdString());
    InstallMidiDriver(driver);

    auto queue = std::make_unique<CBlockingEventQueue>(kMainEventQueueId);
    queue->SetTimerRate(kTicksPerSecond);
    CMixerRegistry& registry = GetMixerRegistry();
    registry.GetCommunicator().AttachToEventQueue();
    CMidiManager& midi = GetMidiManager();
    ASSERT_EQ(midi.GetOutputDeviceCount(), 1);
    ASSERT_EQ(midi.OpenAllPorts(), 0);
    auto* consumer = new CMIDIEventConsumer;
    ASSERT_EQ(midi.AddConsumerPort(0, consumer), 0);

    registry.RestartSearch();
    ASSERT_TRUE(WaitFor([&] { return registry.GetMixerCount() == 1; }));
    const tToken token = registry.GetMixerTokens().front();
    ASSERT_EQ(registry.GetCommunicator().RequestProjectEntry(token, 0), 0);
    // A resend has gone out: the ticks drive it.
    ASSERT_TRUE(WaitFor([&] { return CountProjectEntryRequests(console) >= 2; }));

    // Replies on their way while the link goes down, as at quit.
    registry.GetCommunicator().RequestVersionsOnAllPorts();
    queue->StopThread();
    midi.RemoveConsumer(consumer);
    RetireMidiManager();

    // The retired manager lists nothing, although the installed driver has a device.
    EXPECT_EQ(GetMidiManager().GetOutputDeviceCount(), 0);
    EXPECT_EQ(GetMidiManager().OpenOutputPort(0), -1);
    // A resend that comes due now reaches no port and makes no driver.
    registry.GetCommunicator().OnTick(CEmulatedConsoleServer::NowMicroseconds() + 10'000'000);
    registry.GetCommunicator().ResendLastFrame(token);
    EXPECT_EQ(GetMidiManager().GetOutputDeviceCount(), 0);

    queue.reset();
    console.Stop();
    InstallMidiDriver(nullptr);
    UnretireMidiManager();
}
