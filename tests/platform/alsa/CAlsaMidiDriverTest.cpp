#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/midi/CAlsaMidiDriver.h"
#include "tests/support/RecordingMidiListeners.h"
#include "tests/support/alsa/FakeRawMidiCards.h"

// The ALSA driver on stand-in rawmidi cards: each opened subdevice is a socket
// whose far end the test drives as the device.

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// A system-exclusive message whose data bytes differ from their neighbours,
// so a byte lost, doubled or moved shows.
Bytes SysEx(std::size_t length, std::uint8_t seed = 0)
{
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + seed) % 0x7F);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

// For a state no callback announces (the driver has read the bytes): checked
// every millisecond, within the bound.
bool WaitUntil(const std::function<bool()>& check, std::chrono::milliseconds deadline = 10s)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!check()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Whether every other thread of the process sleeps: with bytes left to
// deliver and no buffer queued, the driver's reader then waits for one.
bool OnlyThisThreadRuns()
{
    const std::string self = std::to_string(::gettid());
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        if (task.path().filename() == self)
            continue;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t name = line.rfind(')');
        if (name == std::string::npos || name + 2 >= line.size() || line[name + 2] != 'S')
            return false;
    }
    return !error;
}

Bytes Joined(const std::vector<RecordingInputListener::Buffer>& buffers)
{
    Bytes bytes;
    for (const auto& buffer : buffers)
        bytes.insert(bytes.end(), buffer.bytes.begin(), buffer.bytes.end());
    return bytes;
}

FakeRawMidiCard Console(int number)
{
    return {number, {{0, "VR-2200", {"VR-2200 MIDI 1"}, {"VR-2200 MIDI 1"}}}, true, {}};
}

// One console on hw:0,0,0, listed.
class AlsaDriver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cards.SetCards({Console(0)});
        driver.RefreshDevices();
    }

    FakeRawMidiCards& cards = FakeRawMidiCards::Get();
    CAlsaMidiDriver driver;
};

// The console's input open and started, with buffers of the layer's size queued.
class AlsaInput : public AlsaDriver
{
protected:
    static constexpr std::size_t kBufferSize = 512;

    void SetUp() override
    {
        AlsaDriver::SetUp();
        ASSERT_EQ(driver.OpenInput(0, listener, input), kMidiOk);
        device = cards.FarEnd("hw:0,0,0", SND_RAWMIDI_STREAM_INPUT);
        ASSERT_TRUE(device);
        ASSERT_EQ(input->Start(), kMidiOk);
    }
    void TearDown() override
    {
        if (input && !input->IsClosed()) {
            input->Reset();
            EXPECT_EQ(input->Close(), kMidiOk);
        }
    }
    void Queue(std::size_t index)
    {
        while (buffers.size() <= index)
            buffers.push_back(std::make_unique<OwnedMidiBuffer>(kBufferSize));
        CMidiBufferHeader* header = &buffers[index]->header;
        if (!(header->flags & CMidiBufferHeader::kPrepared)) {
            ASSERT_EQ(input->PrepareBuffer(header), kMidiOk);
        }
        ASSERT_EQ(input->AddBuffer(header), kMidiOk);
    }
    bool WaitForBuffers(std::size_t count)
    {
        return listener.WaitFor([&] { return listener.buffers.size() >= count; });
    }

    RecordingInputListener listener;
    std::unique_ptr<CMidiInputDevice> input;
    std::shared_ptr<FakeRawMidiFarEnd> device;
    std::vector<std::unique_ptr<OwnedMidiBuffer>> buffers;
};

// The console's output open.
class AlsaOutput : public AlsaDriver
{
protected:
    void SetUp() override
    {
        AlsaDriver::SetUp();
        ASSERT_EQ(driver.OpenOutput(0, listener, output), kMidiOk);
        device = cards.FarEnd("hw:0,0,0", SND_RAWMIDI_STREAM_OUTPUT);
        ASSERT_TRUE(device);
    }
    void TearDown() override
    {
        if (output && !output->IsClosed()) {
            EXPECT_EQ(output->Close(), kMidiOk);
        }
    }
    void Send(OwnedMidiBuffer& buffer)
    {
        ASSERT_EQ(output->PrepareBuffer(&buffer.header), kMidiOk);
        ASSERT_EQ(output->SendLong(&buffer.header), kMidiOk);
    }
    bool WaitForDone(std::size_t count)
    {
        return listener.WaitFor([&] { return listener.done.size() >= count; }, 15s);
    }

    RecordingOutputListener listener;
    std::unique_ptr<CMidiOutputDevice> output;
    std::shared_ptr<FakeRawMidiFarEnd> device;
};

} // namespace

TEST(CAlsaMidiDriverCards, ListsEverySubdeviceAsHardwareNameWithItsName)
{
    FakeRawMidiCards& cards = FakeRawMidiCards::Get();
    // Card 1 does not open (no access to its control device): skipped.
    cards.SetCards({
        Console(0),
        {1, {{0, "Locked", {"Locked 1"}, {"Locked 1"}}}, false, {}},
        {2, {{0, "Hub", {"Hub A", "Hub B", "Hub C"}, {"Hub A", "Hub B"}}, {3, "Thru", {}, {"Thru 1"}}}, true, {}},
    });
    CAlsaMidiDriver driver;
    driver.RefreshDevices();

    struct Listed
    {
        std::string hardware;
        std::string name;
    };
    // One subdevice alone goes by its device's name; several by their own.
    const std::vector<Listed> inputs = {{"hw:0,0,0", "VR-2200"}, {"hw:2,0,0", "Hub A"}, {"hw:2,0,1", "Hub B"},
                                        {"hw:2,0,2", "Hub C"}};
    const std::vector<Listed> outputs = {{"hw:0,0,0", "VR-2200"}, {"hw:2,0,0", "Hub A"}, {"hw:2,0,1", "Hub B"},
                                         {"hw:2,3,0", "Thru"}};
    ASSERT_EQ(driver.GetInputDeviceCount(), static_cast<int>(inputs.size()));
    ASSERT_EQ(driver.GetOutputDeviceCount(), static_cast<int>(outputs.size()));
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(inputs[i].hardware);
        std::string name;
        EXPECT_EQ(driver.GetInputDeviceName(static_cast<int>(i), name), kMidiOk);
        EXPECT_EQ(name, inputs[i].name);
        RecordingInputListener listener;
        std::unique_ptr<CMidiInputDevice> input;
        ASSERT_EQ(driver.OpenInput(static_cast<int>(i), listener, input), kMidiOk);
        EXPECT_TRUE(cards.FarEnd(inputs[i].hardware, SND_RAWMIDI_STREAM_INPUT, 0ms));
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        SCOPED_TRACE(outputs[i].hardware);
        std::string name;
        EXPECT_EQ(driver.GetOutputDeviceName(static_cast<int>(i), name), kMidiOk);
        EXPECT_EQ(name, outputs[i].name);
        RecordingOutputListener listener;
        std::unique_ptr<CMidiOutputDevice> output;
        ASSERT_EQ(driver.OpenOutput(static_cast<int>(i), listener, output), kMidiOk);
        EXPECT_TRUE(cards.FarEnd(outputs[i].hardware, SND_RAWMIDI_STREAM_OUTPUT, 0ms));
    }
}

namespace {

struct OpenCase
{
    const char* name;
    bool output;
    bool unplugFirst;  // else opened once already
    int result;
};

class AlsaOpen : public AlsaDriver, public ::testing::WithParamInterface<OpenCase>
{
};

} // namespace

// A busy subdevice gives the "in use" result the start-up window reports as
// ports in use; one unplugged since the list was taken, no driver.
TEST_P(AlsaOpen, RefusesBusyOrGoneSubdevice)
{
    const OpenCase& c = GetParam();
    RecordingInputListener inListener;
    RecordingOutputListener outListener;
    std::unique_ptr<CMidiInputDevice> inputs[2];
    std::unique_ptr<CMidiOutputDevice> outputs[2];
    auto open = [&](int which) {
        return c.output ? driver.OpenOutput(0, outListener, outputs[which]) : driver.OpenInput(0, inListener, inputs[which]);
    };
    if (c.unplugFirst)
        cards.Unplug("hw:0,0,0");
    else
        ASSERT_EQ(open(0), kMidiOk);
    EXPECT_EQ(open(1), c.result);
    EXPECT_FALSE(inputs[1] || outputs[1]);
}

INSTANTIATE_TEST_SUITE_P(Cases, AlsaOpen,
                         ::testing::Values(OpenCase{"BusyInput", false, false, kMidiAllocated},
                                           OpenCase{"BusyOutput", true, false, kMidiAllocated},
                                           OpenCase{"GoneInput", false, true, kMidiNoDriver},
                                           OpenCase{"GoneOutput", true, true, kMidiNoDriver}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlsaInput, SysExSplitAcrossReadsAndLongerThanOneReadArrivesWholeInOrder)
{
    for (std::size_t i = 0; i < 8; ++i)
        Queue(i);
    const Bytes message = SysEx(3000);
    // Pieces the driver reads one by one: 700, 1, then more than its read buffer.
    const std::size_t cuts[] = {0, 700, 701, 2900, message.size()};
    for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
        ASSERT_TRUE(device->Send(Bytes(message.begin() + cuts[i], message.begin() + cuts[i + 1])));
        ASSERT_TRUE(WaitUntil([&] { return device->AllReadByDriver(); }));
    }
    ASSERT_TRUE(WaitForBuffers(6));
    const auto returned = listener.Buffers();
    EXPECT_EQ(Joined(returned), message);
    for (const auto& buffer : returned)
        EXPECT_FALSE(buffer.flags & CMidiBufferHeader::kError);
    EXPECT_EQ(returned.back().bytes.size(), 3000u - 5 * kBufferSize);
}

TEST_F(AlsaInput, BytesHeldWhileNoBufferIsQueuedAreNotLost)
{
    const Bytes message = SysEx(1500, 3);
    Bytes sent = message;
    const Bytes noteOn = {0x90, 0x40, 0x7F};
    sent.insert(sent.end(), noteOn.begin(), noteOn.end());
    ASSERT_TRUE(device->Send(sent));
    // Nothing queued: the reader holds what it read and waits for a buffer.
    ASSERT_TRUE(WaitUntil([&] { return cards.CallCount("snd_rawmidi_read") > 0 && OnlyThisThreadRuns(); }));
    // One buffer at a time, each queued only while the reader waits for it.
    for (std::size_t count = 0; count < 3; ++count) {
        EXPECT_EQ(listener.Buffers().size(), count);
        EXPECT_TRUE(listener.ShortMessages().empty());
        Queue(count);
        ASSERT_TRUE(WaitForBuffers(count + 1));
        if (count < 2) {
            ASSERT_TRUE(WaitUntil(OnlyThisThreadRuns));
        }
    }
    EXPECT_EQ(Joined(listener.Buffers()), message);
    ASSERT_TRUE(listener.WaitFor([&] { return !listener.shortMessages.empty(); }));
    EXPECT_EQ(listener.ShortMessages().front(), 0x7F4090u);
}

namespace {

class AlsaInputUnplug : public AlsaInput, public ::testing::WithParamInterface<bool>
{
};

} // namespace

// The device goes seen by poll as a hang-up, or unseen until the read fails.
TEST_P(AlsaInputUnplug, InTheMiddleOfAMessageGivesOneCloseNotice)
{
    Queue(0);
    const Bytes message = SysEx(400);
    ASSERT_TRUE(device->Send(Bytes(message.begin(), message.begin() + 200)));
    ASSERT_TRUE(WaitUntil([&] { return device->AllReadByDriver(); }));
    cards.Unplug("hw:0,0,0", GetParam());
    ASSERT_TRUE(listener.WaitFor([&] { return listener.closedCount > 0; }));
    input->Reset();
    EXPECT_EQ(input->Close(), kMidiOk);
    EXPECT_EQ(listener.ClosedCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, AlsaInputUnplug, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "SeenByRead" : "SeenByPoll"); });

TEST_F(AlsaOutput, WritesTheDeviceTakesInPartsAreFinishedFromWhereTheyStopped)
{
    // Each far larger than the kernel's buffer.
    OwnedMidiBuffer first(SysEx(40000, 1));
    OwnedMidiBuffer second(SysEx(30000, 2));
    Send(first);
    Send(second);
    Bytes expected = first.storage;
    expected.insert(expected.end(), second.storage.begin(), second.storage.end());
    EXPECT_EQ(device->Take(expected.size()), expected);
    ASSERT_TRUE(WaitForDone(2));
    EXPECT_EQ(listener.done, (std::vector<CMidiBufferHeader*>{&first.header, &second.header}));
    for (const auto flags : listener.doneFlags)
        EXPECT_FALSE(flags & CMidiBufferHeader::kError);
}

namespace {

struct UnfinishedWriteCase
{
    const char* name;
    bool unplug;  // else the device just stops taking bytes
    int closedNotices;
    int stalledNotices;
};

class AlsaUnfinishedWrite : public AlsaOutput, public ::testing::WithParamInterface<UnfinishedWriteCase>
{
};

} // namespace

// The device takes the start of a long write and then no more (the write ends
// at its deadline as stalled) or goes away (at once, as a lost device).
TEST_P(AlsaUnfinishedWrite, EndsTheWriteUnwrittenWithItsNotice)
{
    const UnfinishedWriteCase& c = GetParam();
    OwnedMidiBuffer buffer(SysEx(60000));
    const auto start = std::chrono::steady_clock::now();
    Send(buffer);
    EXPECT_EQ(device->Take(1000), Bytes(buffer.storage.begin(), buffer.storage.begin() + 1000));
    if (c.unplug)
        cards.Unplug("hw:0,0,0");
    ASSERT_TRUE(WaitForDone(1));
    EXPECT_TRUE(listener.doneFlags.front() & CMidiBufferHeader::kError);
    ASSERT_TRUE(listener.WaitFor([&] { return listener.closedCount + listener.stalledCount > 0; }));
    EXPECT_EQ(listener.closedCount, c.closedNotices);
    EXPECT_EQ(listener.stalledCount, c.stalledNotices);
    if (!c.unplug) {
        EXPECT_GE(std::chrono::steady_clock::now() - start, CMidiOutputDevice::kWriteDeadline);
    }
    OwnedMidiBuffer later(SysEx(10));
    ASSERT_EQ(output->PrepareBuffer(&later.header), kMidiOk);
    EXPECT_EQ(output->SendLong(&later.header), kMidiNotReady);
}

INSTANTIATE_TEST_SUITE_P(Cases, AlsaUnfinishedWrite,
                         ::testing::Values(UnfinishedWriteCase{"DeviceStopsTaking", false, 0, 1},
                                           UnfinishedWriteCase{"DeviceUnplugged", true, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlsaOutput, CloseLetsTheDeviceTakeWhatTheKernelStillHolds)
{
    OwnedMidiBuffer buffer(SysEx(1500));
    Send(buffer);
    ASSERT_TRUE(WaitForDone(1));
    const int statusBefore = cards.CallCount("snd_rawmidi_status");
    auto closed = std::async(std::launch::async, [&] { return output->Close(); });
    // The close waits on the kernel's buffer before it takes the bytes.
    ASSERT_TRUE(cards.WaitForCalls("snd_rawmidi_status", statusBefore + 1));
    EXPECT_EQ(device->Take(buffer.storage.size()), buffer.storage);
    EXPECT_EQ(closed.get(), kMidiOk);
}

TEST_F(AlsaOutput, CloseGivesUpOnADeviceThatTakesNothingMore)
{
    OwnedMidiBuffer buffer(SysEx(1500));
    Send(buffer);
    ASSERT_TRUE(WaitForDone(1));
    EXPECT_EQ(output->Close(), kMidiOk);
    EXPECT_EQ(cards.CallCount("snd_rawmidi_drop"), 1);
    EXPECT_EQ(device->Untaken(), 0u);
    EXPECT_EQ(cards.CallCount("snd_rawmidi_close"), 1);
}
