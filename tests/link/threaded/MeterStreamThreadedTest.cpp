/*
 * Runs one end-to-end threaded check: an emulated console streams meter frames over a Unix socket
 * in a temporary folder, the threaded loopback MIDI driver carries them to the MIDI manager, and a
 * mixer registry and meter receiver sharing one event queue id turn them into meter parameters.
 * Because delivery happens on the driver's and the queue's own threads, every check polls shared
 * state through WaitFor. Setup runs in order: console, then driver install, ports, mixer search,
 * parameter registration, receiver. Teardown closes ports inside the inner scope, then deletes the
 * manager, uninstalls the driver and stops the console.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <QTemporaryDir>

#include "core/CBlockingEventQueue.h"
#include "core/CParmRegistry.h"
#include "link/CMIDIEventConsumer.h"
#include "link/CMeterReceiver.h"
#include "link/CMidiManager.h"
#include "link/CMidiManagerAccess.h"
#include "link/CMixerRegistry.h"
#include "platform/midi/CLoopbackMidiDriver.h"
#include "tests/support/EmulatedConsoleServer.h"

namespace {

constexpr std::uint32_t kQueueId = 0x7D000019;

// Polls until the condition holds; the bound is for the sanitizer builds.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds bound = std::chrono::seconds(30))
{
    // The deadline is fixed once, so the whole wait is bounded however long each call to the
    // condition takes.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        // False is returned only when the condition has just been seen false and the deadline has
        // passed, so a condition that comes true at the last moment still counts.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // The short sleep keeps the poll from spinning a core while other threads do the work.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool AnyLevelAbove(int slot, double floor)
{
    // The parameter is looked up once, and each meter value is read by slot and meter index.
    const CRefHandle<CParm> regular = GetParmRegistry().GetParm(kParmRegularMeter);
    // Scans every meter of the slot and stops at the first one above the floor, so one moving
    // level is enough.
    for (std::uint16_t meter = 0; meter < kMetersPerConsole; ++meter)
        if (regular->GetDouble(CIndex(static_cast<std::uint16_t>(slot), meter)) > floor)
            return true;
    return false;
}

bool Received(const CEmulatedConsoleServer& console, const Bytes& message)
{
    // Looks for an exact byte-for-byte match anywhere in what the console has recorded so far.
    for (const auto& received : console.Received())
        if (received.message == message)
            return true;
    return false;
}

} // namespace

// A console streaming free-running frames behind a socket, through the MIDI
// input thread and the real event-queue thread into the parameters.
TEST(MeterStreamThreaded, FramesReachTheParametersThroughTheEventQueueThread)
{
    // The console's socket and the driver's socket folder share this path, so a refresh finds
    // exactly this one console.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CEmulatedConsoleConfig config = CEmulatedConsoleConfig::VR4400();
    // 40 000 µs gives 25 frames a second, and moving levels make the values change between frames.
    config.streams.meterIntervalMicroseconds = 40'000;
    config.streams.movingLevels = true;
    CEmulatedConsoleServer console(folder.path().toStdString() + "/VR-4400", config);
    ASSERT_TRUE(console.IsListening());
    console.Start();

    // Threaded mode delivers input on the driver's own thread rather than on request.
    auto driver = std::make_shared<CLoopbackMidiDriver>(CLoopbackMidiDriver::Mode::kThreaded);
    driver->SetSocketFolder(folder.path().toStdString());
    driver->RefreshDevices();
    InstallMidiDriver(driver);
    CMidiManager& manager = GetMidiManager();
    // Exactly one input is expected, the console's socket.
    ASSERT_EQ(manager.GetInputDeviceCount(), 1);
    {
        CBlockingEventQueue queue(kQueueId);
        queue.SetTimerRate(10);
        CMidiManagerAccess access;
        CMixerRegistry registry(access, kQueueId);
        ASSERT_EQ(manager.AddConsumerPort(0, new CMIDIEventConsumer), 0);
        ASSERT_EQ(manager.OpenInputPort(0), 0);
        ASSERT_EQ(manager.OpenOutputPort(0), 0);
        // The search runs on other threads, so the mixer count is polled below instead of being
        // read at once.
        registry.RestartSearch();
        ASSERT_TRUE(WaitFor([&] { return registry.GetMixerCount() == 1; }));

        RegisterConsoleParameters();
        CMeterReceiver receiver(kQueueId, registry);
        ASSERT_EQ(receiver.GetSlotCount(), 1);
        receiver.StartMeterStream();
        // A level above -50 on any meter of slot 0 shows that frames went all the way through the
        // queue thread into the parameters.
        EXPECT_TRUE(WaitFor([] { return AnyLevelAbove(0, -50.0); }));
        receiver.ClearPeaksAndHistory(false);
        receiver.SendMeterPoint(0, CMeterReceiver::kMeterPointFull, 2);
        // The parameter only becomes 2 after the console's reply has come back through the same
        // path.
        EXPECT_TRUE(WaitFor([&] {
            return GetParmRegistry().GetParm(kParmMeterPointFullChannels)->GetInt(CIndex(0)) == 2;
        })) << "the console reports the point it was sent";
        receiver.StopMeterStream();
        // After the stop, waits until the console has recorded this exact message.
        EXPECT_TRUE(WaitFor([&] {
            return Received(console, {0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x19, 0x00, 0x08, 0xF7});
        }));
        // Ports close while the queue, registry and receiver still exist, before the scope
        // destroys them.
        manager.CloseAllPorts();
    }
    DeleteMidiManager();
    InstallMidiDriver(nullptr);
    console.Stop();
    // A nonzero count would mean the console got frames it could not parse.
    EXPECT_EQ(console.BadFrameCount(), 0);
    // The parameter registry is global, so the value is put back to 0 to keep it from reaching
    // later tests.
    GetParmRegistry().GetParm(kParmMeterPointFullChannels)->SetInt(CIndex(0), 0);
}
