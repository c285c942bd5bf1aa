/*
 * Checks the loopback MIDI driver in manual mode, where bytes move only when a test calls
 * DeliverToHost, DeliverToFarEnd or PumpAll, and in threaded mode, where its own threads move
 * them; it also checks the ALSA driver's bounds, the default-driver choice and the names of result
 * codes. The ManualInput fixture opens the input of one pair. Its tests queue buffers, send bytes
 * and compare what the recording listener saw: handed-back buffers with their bytes and flags,
 * packed short messages and close notices. A buffer goes through prepare, add or send, a done
 * notice, then unprepare, and it is refused with kMidiStillPlaying while it is still queued.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/midi/CAlsaMidiDriver.h"
#include "platform/midi/CLoopbackMidiDriver.h"
#include "platform/midi/MidiDriverFactory.h"
#include "tests/support/RecordingMidiListeners.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a message of the given length with 0xF0 first, 0xF7 last and the fill byte between;
// SysEx(4) gives F0 11 11 F7.
Bytes SysEx(std::size_t length, std::uint8_t fill = 0x11)
{
    Bytes bytes(length, fill);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

// One loopback pair in manual mode with its input open and started.
class ManualInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pair is only visible to OpenInput after the refresh that follows it.
        pair = driver.AddDevicePair("Console");
        driver.RefreshDevices();
        ASSERT_EQ(driver.OpenInput(0, listener, input), kMidiOk);
    }
    void TearDown() override
    {
        // Skipped when the test has already closed the input; the reset comes first because Close
        // refuses while buffers are still queued.
        if (input && !input->IsClosed()) {
            input->Reset();
            EXPECT_EQ(input->Close(), kMidiOk);
        }
    }
    void Queue(OwnedMidiBuffer& buffer)
    {
        // AddBuffer rejects a buffer that was not prepared, so the two calls must run in this
        // order.
        ASSERT_EQ(input->PrepareBuffer(&buffer.header), kMidiOk);
        ASSERT_EQ(input->AddBuffer(&buffer.header), kMidiOk);
    }
    void Send(const Bytes& bytes)
    {
        // Queues and then delivers at once, so in manual mode every effect is visible when Send
        // returns.
        pair->SendToHost(bytes);
        pair->DeliverToHost();
    }

    CLoopbackMidiDriver driver{CLoopbackMidiDriver::Mode::kManual};
    std::shared_ptr<CLoopbackMidiPair> pair;
    RecordingInputListener listener;
    std::unique_ptr<CMidiInputDevice> input;
};

} // namespace

TEST_F(ManualInput, LongMessageFillsQueuedBuffersInOrder)
{
    OwnedMidiBuffer first(512), second(512), third(512);
    Queue(first);
    Queue(second);
    Queue(third);
    ASSERT_EQ(input->Start(), kMidiOk);
    // 1000 bytes fill the first 512-byte buffer, and the remaining 488 go into the second; the
    // third is not touched.
    const Bytes message = SysEx(1000);
    Send(message);
    const auto buffers = listener.Buffers();
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(buffers[0].header, &first.header);
    EXPECT_EQ(buffers[0].bytes, Bytes(message.begin(), message.begin() + 512));
    EXPECT_EQ(buffers[1].header, &second.header);
    EXPECT_EQ(buffers[1].bytes, Bytes(message.begin() + 512, message.end()));
    for (const auto& buffer : buffers) {
        // A handed-back buffer is marked done and is no longer in the queue or marked as an error.
        EXPECT_TRUE(buffer.flags & CMidiBufferHeader::kDone);
        EXPECT_FALSE(buffer.flags & (CMidiBufferHeader::kInQueue | CMidiBufferHeader::kError));
    }
    // The third buffer stays queued until the reset hands it back, synchronously.
    ASSERT_EQ(input->Reset(), kMidiOk);
    // The reset returns the untouched third buffer as a third notice, with no bytes.
    ASSERT_EQ(listener.Buffers().size(), 3u);
    EXPECT_EQ(listener.Buffers()[2].header, &third.header);
    EXPECT_TRUE(listener.Buffers()[2].bytes.empty());
}

TEST_F(ManualInput, BytesWaitForAQueuedBufferInOrderNothingIsDropped)
{
    // The input is started but has no buffer, so even the short message that follows must wait
    // behind the long one.
    ASSERT_EQ(input->Start(), kMidiOk);
    // No buffer queued: the message and what follows it wait in the loopback.
    Send(SysEx(20));
    Send({0xB3, 0x07, 0x64});
    EXPECT_TRUE(listener.Buffers().empty());
    EXPECT_TRUE(listener.ShortMessages().empty());
    // 23 = the 20-byte message plus the 3 bytes of the control change, all still held.
    EXPECT_EQ(pair->GetPendingToHost(), 23u);

    OwnedMidiBuffer first(512);
    Queue(first);
    // Queuing alone moves nothing; the explicit delivery does and reports true.
    EXPECT_TRUE(pair->DeliverToHost());
    ASSERT_EQ(listener.Buffers().size(), 1u);
    EXPECT_EQ(listener.Buffers()[0].bytes, SysEx(20));
    // Short messages come packed with the status in the low byte: B3 07 64 becomes 0x6407B3, and
    // it arrives only after the message ahead of it.
    EXPECT_EQ(listener.ShortMessages(), std::vector<std::uint32_t>{0x6407B3});

    // A message longer than a buffer: its rest waits for the next one.
    const Bytes longer = SysEx(600, 0x22);
    Send(longer);
    // The first buffer has already been handed back and nothing else is queued, so the 600 bytes
    // wait.
    EXPECT_EQ(listener.Buffers().size(), 1u) << "the one buffer is still out";
    OwnedMidiBuffer second(512), third(512);
    Queue(second);
    // 512 of the 600 bytes go into the second buffer, and 88 stay pending.
    EXPECT_TRUE(pair->DeliverToHost());
    ASSERT_EQ(listener.Buffers().size(), 2u);
    EXPECT_EQ(listener.Buffers()[1].bytes, Bytes(longer.begin(), longer.begin() + 512));
    // False means the delivery moved nothing.
    EXPECT_FALSE(pair->DeliverToHost()) << "nothing moves until a buffer comes back";
    Queue(third);
    EXPECT_TRUE(pair->DeliverToHost());
    ASSERT_EQ(listener.Buffers().size(), 3u);
    EXPECT_EQ(listener.Buffers()[2].bytes, Bytes(longer.begin() + 512, longer.end()));
    EXPECT_EQ(pair->GetPendingToHost(), 0u);
}

TEST_F(ManualInput, CutShortMessageComesBackMarkedAndRealTimePassesThrough)
{
    OwnedMidiBuffer first(512), second(512);
    Queue(first);
    Queue(second);
    ASSERT_EQ(input->Start(), kMidiOk);
    // The real-time byte F8 inside the long message comes out as a short message and is taken out
    // of the buffer; the note-on that follows cuts the message short without F7.
    Send({0xF0, 0x01, 0xF8, 0x02});
    // Running status: the second pair 3D 00 reuses status 0x90, giving 0x003D90.
    Send({0x90, 0x3C, 0x40, 0x3D, 0x00});
    // A complete message goes into the next buffer and carries no error flag.
    Send({0xF0, 0x05, 0xF7});
    const auto buffers = listener.Buffers();
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(buffers[0].bytes, (Bytes{0xF0, 0x01, 0x02}));
    EXPECT_TRUE(buffers[0].flags & CMidiBufferHeader::kError);
    EXPECT_EQ(buffers[1].bytes, (Bytes{0xF0, 0x05, 0xF7}));
    EXPECT_FALSE(buffers[1].flags & CMidiBufferHeader::kError);
    EXPECT_EQ(listener.ShortMessages(), (std::vector<std::uint32_t>{0xF8, 0x403C90, 0x003D90}));
}

TEST_F(ManualInput, NothingArrivesBeforeStartOrAfterStop)
{
    // Bytes sent before Start or after Stop are never reported; only the middle note-on shows up.
    Send({0x90, 0x3C, 0x40});
    ASSERT_EQ(input->Start(), kMidiOk);
    Send({0x90, 0x3C, 0x41});
    ASSERT_EQ(input->Stop(), kMidiOk);
    Send({0x90, 0x3C, 0x42});
    EXPECT_EQ(listener.ShortMessages(), std::vector<std::uint32_t>{0x413C90});
}

TEST_F(ManualInput, OpenIsExclusiveAndCloseNeedsAnEmptyQueue)
{
    RecordingInputListener other;
    std::unique_ptr<CMidiInputDevice> second;
    // A second open of the same index fails with kMidiAllocated and leaves the pointer null.
    EXPECT_EQ(driver.OpenInput(0, other, second), kMidiAllocated);
    EXPECT_EQ(second, nullptr);
    // Index 1 does not exist when there is one pair.
    EXPECT_EQ(driver.OpenInput(1, other, second), kMidiBadDeviceId);

    OwnedMidiBuffer buffer(512);
    Queue(buffer);
    // Both unprepare and close are refused with kMidiStillPlaying while the buffer is queued,
    // until the reset hands it back.
    EXPECT_EQ(input->UnprepareBuffer(&buffer.header), kMidiStillPlaying);
    EXPECT_EQ(input->Close(), kMidiStillPlaying);
    ASSERT_EQ(input->Reset(), kMidiOk);
    EXPECT_EQ(input->UnprepareBuffer(&buffer.header), kMidiOk);
    // Once unprepared, the buffer must be prepared again before it can be added.
    EXPECT_EQ(input->AddBuffer(&buffer.header), kMidiUnprepared);
    ASSERT_EQ(input->Close(), kMidiOk);
    // ClosedCount counts only lost-device notices.
    EXPECT_EQ(listener.ClosedCount(), 0) << "our own close raises no notice";
    // After the close, the same index can be opened again.
    EXPECT_EQ(driver.OpenInput(0, other, second), kMidiOk);
}

TEST_F(ManualInput, LostDeviceGivesOneCloseNoticeAfterItsLastBytes)
{
    ASSERT_EQ(input->Start(), kMidiOk);
    pair->SendToHost({0x90, 0x3C, 0x40});
    pair->Vanish();
    // Bytes sent before the vanish are still delivered, and the close notice follows them.
    EXPECT_TRUE(pair->DeliverToHost());
    EXPECT_EQ(listener.ShortMessages().size(), 1u);
    EXPECT_EQ(listener.ClosedCount(), 1);
    // The second delivery moves nothing and raises no second notice.
    EXPECT_FALSE(pair->DeliverToHost());
    EXPECT_EQ(listener.ClosedCount(), 1);

    // It keeps its index until the next refresh, but cannot be opened; then it is gone.
    RecordingOutputListener outputListener;
    std::unique_ptr<CMidiOutputDevice> output;
    // The vanished pair keeps its index but refuses to open with kMidiNoDriver.
    EXPECT_EQ(driver.OpenOutput(0, outputListener, output), kMidiNoDriver);
    EXPECT_EQ(driver.GetInputDeviceCount(), 1);
    driver.RefreshDevices();
    // The refresh removes it from both the input and the output lists.
    EXPECT_EQ(driver.GetInputDeviceCount(), 0);
    EXPECT_EQ(driver.GetOutputDeviceCount(), 0);
}

TEST(CLoopbackMidiDriver, ListsPairsByNameFromTheNextRefresh)
{
    CLoopbackMidiDriver driver(CLoopbackMidiDriver::Mode::kManual);
    auto a = driver.AddDevicePair("VR-4400 A");
    // A new pair is not counted until the next refresh.
    EXPECT_EQ(driver.GetInputDeviceCount(), 0);
    driver.RefreshDevices();
    auto b = driver.AddDevicePair("VR-2200 B");
    driver.RefreshDevices();
    // Devices are indexed in the order they were added.
    ASSERT_EQ(driver.GetInputDeviceCount(), 2);
    ASSERT_EQ(driver.GetOutputDeviceCount(), 2);
    std::string name;
    EXPECT_EQ(driver.GetInputDeviceName(1, name), kMidiOk);
    EXPECT_EQ(name, "VR-2200 B");
    EXPECT_EQ(driver.GetOutputDeviceName(0, name), kMidiOk);
    EXPECT_EQ(name, "VR-4400 A");
    // Index 2 is one past the end for two pairs.
    EXPECT_EQ(driver.GetInputDeviceName(2, name), kMidiBadDeviceId);
    // GetDeviceIndex and GetDevicePair map between a pair and its index, and the lookup returns
    // the same shared pointer.
    EXPECT_EQ(driver.GetDeviceIndex(*b), 1);
    EXPECT_EQ(driver.GetDevicePair(0), a);
}

TEST(CLoopbackMidiDriver, ManualOutputMovesOnlyWhenPumped)
{
    CLoopbackMidiDriver driver(CLoopbackMidiDriver::Mode::kManual);
    auto pair = driver.AddDevicePair("Console");
    driver.RefreshDevices();
    std::vector<Bytes> farEnd;
    // Called with each buffer as it reaches the far end; queuing a reply here lets the test see
    // replies wait for a pump.
    pair->SetHostBytesHandler([&](const std::uint8_t* bytes, std::size_t length) {
        farEnd.emplace_back(bytes, bytes + length);
        pair->SendToHost({0xFE});  // the far end answers every buffer
    });
    RecordingOutputListener outListener;
    RecordingInputListener inListener;
    std::unique_ptr<CMidiOutputDevice> output;
    std::unique_ptr<CMidiInputDevice> input;
    ASSERT_EQ(driver.OpenOutput(0, outListener, output), kMidiOk);
    ASSERT_EQ(driver.OpenInput(0, inListener, input), kMidiOk);
    ASSERT_EQ(input->Start(), kMidiOk);

    OwnedMidiBuffer one(Bytes{0xF0, 0x01, 0xF7}), two(Bytes{0xFE}), unprepared(Bytes{0xF8});
    ASSERT_EQ(output->PrepareBuffer(&one.header), kMidiOk);
    ASSERT_EQ(output->PrepareBuffer(&two.header), kMidiOk);
    ASSERT_EQ(output->SendLong(&one.header), kMidiOk);
    ASSERT_EQ(output->SendLong(&two.header), kMidiOk);
    // An unprepared buffer is rejected, and a buffer that is already queued cannot be sent again
    // or unprepared.
    EXPECT_EQ(output->SendLong(&unprepared.header), kMidiUnprepared);
    EXPECT_EQ(output->SendLong(&one.header), kMidiStillPlaying);
    EXPECT_EQ(output->UnprepareBuffer(&one.header), kMidiStillPlaying);
    // Nothing moves in manual mode until it is pumped.
    EXPECT_TRUE(farEnd.empty());

    // One call moves one buffer and gives its done notice; the far end's reply is only queued
    // toward the host.
    EXPECT_TRUE(pair->DeliverToFarEnd());
    ASSERT_EQ(farEnd.size(), 1u);
    EXPECT_EQ(farEnd[0], (Bytes{0xF0, 0x01, 0xF7}));
    EXPECT_EQ(outListener.done, std::vector<CMidiBufferHeader*>{&one.header});
    EXPECT_TRUE(inListener.ShortMessages().empty());

    EXPECT_EQ(driver.PumpAll(), 2);  // the second buffer, then both answers in one delivery
    EXPECT_EQ(farEnd.size(), 2u);
    EXPECT_EQ(outListener.done.size(), 2u);
    EXPECT_EQ(inListener.ShortMessages(), (std::vector<std::uint32_t>{0xFE, 0xFE}));
    // PumpAll returns 0 once nothing is left to move.
    EXPECT_EQ(driver.PumpAll(), 0);
    input->Reset();
    input->Close();
}

TEST(CLoopbackMidiDriver, CloseHandsBackPendingBuffersAndVanishCancelsThem)
{
    // Runs the same scenario twice, once as a plain close and once after the device vanishes.
    for (bool vanish : {false, true}) {
        CLoopbackMidiDriver driver(CLoopbackMidiDriver::Mode::kManual);
        auto pair = driver.AddDevicePair("Console");
        driver.RefreshDevices();
        RecordingOutputListener listener;
        std::unique_ptr<CMidiOutputDevice> output;
        ASSERT_EQ(driver.OpenOutput(0, listener, output), kMidiOk);
        OwnedMidiBuffer one(Bytes{0xF0, 0xF7}), two(Bytes{0xF0, 0xF7});
        for (auto* header : {&one.header, &two.header}) {
            ASSERT_EQ(output->PrepareBuffer(header), kMidiOk);
            ASSERT_EQ(output->SendLong(header), kMidiOk);
        }
        if (vanish) {
            pair->Vanish();
            // Once vanished, the output refuses new sends with kMidiNotReady.
            EXPECT_EQ(output->SendLong(&one.header), kMidiNotReady);
            // The single pump step after the vanish raises the close notice.
            EXPECT_EQ(driver.PumpAll(), 1);
            EXPECT_EQ(listener.closedCount, 1);
        }
        // Whether or not the device vanished, Close hands back both pending buffers as done with
        // an error and no longer queued.
        EXPECT_EQ(output->Close(), kMidiOk);
        ASSERT_EQ(listener.done.size(), 2u);
        for (std::uint32_t flags : listener.doneFlags)
            EXPECT_EQ(flags & (CMidiBufferHeader::kDone | CMidiBufferHeader::kError | CMidiBufferHeader::kInQueue),
                      CMidiBufferHeader::kDone | CMidiBufferHeader::kError);
        // Only the vanish raises a close notice; the test's own close does not.
        EXPECT_EQ(listener.closedCount, vanish ? 1 : 0);
    }
}

TEST(CLoopbackMidiDriver, ThreadedModeDeliversOnTheDriversThreads)
{
    CLoopbackMidiDriver driver;  // threaded
    auto pair = driver.AddDevicePair("Console");
    driver.RefreshDevices();
    std::mutex mutex;
    Bytes atFarEnd;
    // Runs on a driver thread, so the mutex guards the collected bytes; the echo returns through
    // the input's thread.
    pair->SetHostBytesHandler([&](const std::uint8_t* bytes, std::size_t length) {
        std::lock_guard lock(mutex);
        atFarEnd.insert(atFarEnd.end(), bytes, bytes + length);
        // Echo back: the input's own thread delivers it.
        pair->SendToHost(std::span<const std::uint8_t>(bytes, length));
    });
    RecordingInputListener inListener;
    RecordingOutputListener outListener;
    OwnedMidiBuffer in(512), out(SysEx(100));  // outlive the devices, also when a check ends the case
    std::unique_ptr<CMidiInputDevice> input;
    std::unique_ptr<CMidiOutputDevice> output;
    ASSERT_EQ(driver.OpenInput(0, inListener, input), kMidiOk);
    ASSERT_EQ(driver.OpenOutput(0, outListener, output), kMidiOk);
    ASSERT_EQ(input->PrepareBuffer(&in.header), kMidiOk);
    ASSERT_EQ(input->AddBuffer(&in.header), kMidiOk);
    ASSERT_EQ(input->Start(), kMidiOk);
    ASSERT_EQ(output->PrepareBuffer(&out.header), kMidiOk);
    ASSERT_EQ(output->SendLong(&out.header), kMidiOk);

    // The listeners' own WaitFor is used because the notices come on the driver's threads.
    EXPECT_TRUE(outListener.WaitFor([&] { return outListener.done.size() == 1; }));
    ASSERT_TRUE(inListener.WaitFor([&] { return inListener.buffers.size() == 1; }));
    // The 100-byte echo fits the one 512-byte buffer whole.
    EXPECT_EQ(inListener.Buffers()[0].bytes, out.storage);

    pair->Vanish();
    // A vanish gives one close notice on each direction.
    EXPECT_TRUE(inListener.WaitFor([&] { return inListener.closedCount == 1; }));
    EXPECT_TRUE(outListener.WaitFor([&] { return outListener.closedCount == 1; }));
    // The reset returns the input's queued buffer so that Close can succeed.
    input->Reset();
    EXPECT_EQ(input->Close(), kMidiOk);
    EXPECT_EQ(output->Close(), kMidiOk);
}

TEST(CAlsaMidiDriver, WithoutSoundDevicesListsNoneAndOpensFail)
{
    // Counts come from whatever devices the host has; each count is then the first out-of-range
    // index.
    CAlsaMidiDriver driver;
    driver.RefreshDevices();
    const int inputs = driver.GetInputDeviceCount();
    const int outputs = driver.GetOutputDeviceCount();
    RecordingInputListener inListener;
    RecordingOutputListener outListener;
    std::unique_ptr<CMidiInputDevice> input;
    std::unique_ptr<CMidiOutputDevice> output;
    EXPECT_EQ(driver.OpenInput(inputs, inListener, input), kMidiBadDeviceId);
    EXPECT_EQ(driver.OpenOutput(outputs, outListener, output), kMidiBadDeviceId);
    // A negative index is rejected just like one past the end.
    EXPECT_EQ(driver.OpenInput(-1, inListener, input), kMidiBadDeviceId);
    std::string name;
    EXPECT_EQ(driver.GetInputDeviceName(inputs, name), kMidiBadDeviceId);
    EXPECT_EQ(input, nullptr);
    EXPECT_EQ(output, nullptr);
    // Only when the host has no devices at all is index 0 also out of range.
    if (inputs == 0 && outputs == 0) {
        EXPECT_EQ(driver.OpenInput(0, inListener, input), kMidiBadDeviceId);
    }
}

TEST(MidiDriver, DefaultIsAlsaUnlessTheLoopbackFolderIsSet)
{
    ::unsetenv("BREVINT_MIDI_LOOPBACK");
    // With the variable unset or empty, the factory returns the ALSA driver; any other value
    // selects the loopback driver.
    EXPECT_NE(dynamic_cast<CAlsaMidiDriver*>(CreateDefaultMidiDriver().get()), nullptr);
    ::setenv("BREVINT_MIDI_LOOPBACK", "", 1);
    EXPECT_NE(dynamic_cast<CAlsaMidiDriver*>(CreateDefaultMidiDriver().get()), nullptr);
    ::setenv("BREVINT_MIDI_LOOPBACK", "/nonexistent-folder", 1);
    auto driver = CreateDefaultMidiDriver();
    ASSERT_NE(dynamic_cast<CLoopbackMidiDriver*>(driver.get()), nullptr);
    driver->RefreshDevices();
    // A folder that does not exist gives a loopback driver with no devices.
    EXPECT_EQ(driver->GetInputDeviceCount(), 0);
    ::unsetenv("BREVINT_MIDI_LOOPBACK");
}

TEST(MidiResult, NamesOfTheResults)
{
    // Each result code is paired with its expected name, and 999, which matches none, falls back
    // to the generic error name.
    const std::pair<int, const char*> names[] = {
        {kMidiInvalidHandle, "MMSYSERR_INVALHANDLE"}, {kMidiNoDriver, "MMSYSERR_NODRIVER"},
        {kMidiNoMemory, "MMSYSERR_NOMEM"},           {kMidiInvalidParam, "MMSYSERR_INVALPARAM"},
        {kMidiUnprepared, "MIDIERR_UNPREPARED"},     {kMidiNotReady, "MIDIERR_NOTREADY"},
        {kMidiAllocated, "MMSYSERR_ALLOCATED"},      {kMidiBadDeviceId, "MMSYSERR_BADDEVICEID"},
        {999, "MMSYSERR_ERROR"},
    };
    for (const auto& [result, name] : names)
        EXPECT_STREQ(GetMidiResultName(result), name);
}
