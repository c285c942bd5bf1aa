#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/midi/CLoopbackMidiDriver.h"
#include "tests/support/LoopbackSocketServer.h"
#include "tests/support/RecordingMidiListeners.h"

using Bytes = std::vector<std::uint8_t>;

namespace {

// What a Unix stream socket here takes in one send while nobody reads it, as
// the host's socket does when the output offers it a buffer at once.
std::size_t UnixSocketTakesAtOnce()
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return 0;
    const Bytes bytes(8 * 1024 * 1024);
    const ssize_t taken = ::send(ends[0], bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::close(ends[0]);
    ::close(ends[1]);
    return taken > 0 ? static_cast<std::size_t>(taken) : 0;
}

} // namespace

TEST(CLoopbackSocketLink, EverySocketInTheFolderIsOnePairBothWays)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.path().toStdString();
    LoopbackSocketServer console(path, "VR-4400 Studio B");
    LoopbackSocketServer other(path, "A Desk");
    ASSERT_TRUE(console.IsListening());
    ASSERT_TRUE(other.IsListening());

    CLoopbackMidiDriver driver;
    driver.SetSocketFolder(path);
    driver.RefreshDevices();
    ASSERT_EQ(driver.GetInputDeviceCount(), 2);
    std::string name;
    driver.GetInputDeviceName(0, name);
    EXPECT_EQ(name, "A Desk");
    driver.GetOutputDeviceName(1, name);
    EXPECT_EQ(name, "VR-4400 Studio B");
    ASSERT_TRUE(console.Accept());
    ASSERT_TRUE(other.Accept());

    RecordingInputListener inListener;
    RecordingOutputListener outListener;
    // They outlive the devices, also when a check ends the case.
    OwnedMidiBuffer in(512);
    OwnedMidiBuffer out(Bytes{0xF0, 0x43, 0x10, 0x3E, 0xF7});
    std::unique_ptr<CMidiInputDevice> input;
    std::unique_ptr<CMidiOutputDevice> output;
    ASSERT_EQ(driver.OpenInput(1, inListener, input), kMidiOk);
    ASSERT_EQ(driver.OpenOutput(1, outListener, output), kMidiOk);
    ASSERT_EQ(input->PrepareBuffer(&in.header), kMidiOk);
    ASSERT_EQ(input->AddBuffer(&in.header), kMidiOk);
    ASSERT_EQ(input->Start(), kMidiOk);

    // Host to far end.
    ASSERT_EQ(output->PrepareBuffer(&out.header), kMidiOk);
    ASSERT_EQ(output->SendLong(&out.header), kMidiOk);
    EXPECT_EQ(console.Receive(5), out.storage);
    EXPECT_TRUE(outListener.WaitFor([&] { return outListener.done.size() == 1; }));

    // Far end to host, split anywhere by the socket.
    ASSERT_TRUE(console.Send({0xF0, 0x43, 0x20, 0xB2}));
    ASSERT_TRUE(console.Send({0x07, 0x64, 0xF7}));
    ASSERT_TRUE(inListener.WaitFor([&] { return !inListener.buffers.empty() && !inListener.shortMessages.empty(); }));
    EXPECT_EQ(inListener.Buffers()[0].bytes, (Bytes{0xF0, 0x43, 0x20}));
    EXPECT_TRUE(inListener.Buffers()[0].flags & CMidiBufferHeader::kError) << "cut short by the control change";
    EXPECT_EQ(inListener.ShortMessages()[0], 0x6407B2u);

    // The far end goes away: both directions report a lost device.
    console.Close();
    EXPECT_TRUE(inListener.WaitFor([&] { return inListener.closedCount == 1; }));
    EXPECT_TRUE(outListener.WaitFor([&] { return outListener.closedCount == 1; }));
    input->Reset();
    EXPECT_EQ(input->Close(), kMidiOk);
    EXPECT_EQ(output->Close(), kMidiOk);
    driver.RefreshDevices();
    ASSERT_EQ(driver.GetInputDeviceCount(), 1);
    driver.GetInputDeviceName(0, name);
    EXPECT_EQ(name, "A Desk");
}

// One socket far end and the host's output to it, open.
class SocketOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(console.IsListening());
        driver.SetSocketFolder(m_folder.path().toStdString());
        driver.RefreshDevices();
        ASSERT_TRUE(console.Accept());
        ASSERT_EQ(driver.OpenOutput(0, listener, output), kMidiOk);
    }

    // A prepared buffer that outlives the output, also when a check ends the case.
    OwnedMidiBuffer& Prepared(Bytes bytes)
    {
        OwnedMidiBuffer& buffer = m_buffers.emplace_back(std::move(bytes));
        EXPECT_EQ(output->PrepareBuffer(&buffer.header), kMidiOk);
        return buffer;
    }

private:
    QTemporaryDir m_folder;
    std::deque<OwnedMidiBuffer> m_buffers;

protected:
    LoopbackSocketServer console{m_folder.path().toStdString(), "VR-2200 A"};
    CLoopbackMidiDriver driver;
    RecordingOutputListener listener;
    std::unique_ptr<CMidiOutputDevice> output;
};

TEST_F(SocketOutput, ClosingAnOutputWhoseFarEndStoppedReadingReturnsAtOnce)
{
    // Far more than the socket holds; the far end reads a little, then stops.
    constexpr std::size_t kLarge = 2 * 1024 * 1024;
    constexpr std::size_t kReadByFarEnd = 64 * 1024;
    OwnedMidiBuffer& large = Prepared(Bytes(kLarge, 0x11));
    OwnedMidiBuffer& queued = Prepared(Bytes{0xF0, 0x01, 0xF7});
    for (OwnedMidiBuffer* buffer : {&large, &queued})
        ASSERT_EQ(output->SendLong(&buffer->header), kMidiOk);
    ASSERT_EQ(console.Receive(kReadByFarEnd).size(), kReadByFarEnd);

    // Closed on a thread of its own, so a close that hangs fails the test
    // instead of stopping it.
    auto closed = std::make_shared<std::promise<int>>();
    std::future<int> result = closed->get_future();
    std::thread([closed, device = output.get()] { closed->set_value(device->Close()); }).detach();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the close waits for the far end";
    EXPECT_EQ(result.get(), kMidiOk);

    std::lock_guard lock(listener.mutex);
    ASSERT_EQ(listener.done.size(), 2u);
    for (const std::uint32_t flags : listener.doneFlags)
        EXPECT_TRUE(flags & CMidiBufferHeader::kError) << "returned as not sent";
    EXPECT_EQ(listener.closedCount, 0) << "our own close is not a lost device";
}

// A buffer the socket has room for goes out on the sending thread and is back
// before the send returns; one larger than the socket holds goes on, on the
// writer thread, from where the socket stopped, and the buffers behind it follow in order.
TEST_F(SocketOutput, WhatTheSocketTakesAtOnceIsBackBeforeTheSendReturnsAndTheRestFollowsInOrder)
{
    OwnedMidiBuffer& small = Prepared(Bytes{0xF0, 0x43, 0x10, 0x3E, 0xF7});
    ASSERT_EQ(output->SendLong(&small.header), kMidiOk);
    {
        std::lock_guard lock(listener.mutex);
        ASSERT_EQ(listener.done, std::vector<CMidiBufferHeader*>{&small.header}) << "handed back before the send returned";
        EXPECT_FALSE(listener.doneFlags[0] & CMidiBufferHeader::kError);
    }
    EXPECT_EQ(console.Receive(small.storage.size()), small.storage);

    // Just past what the socket takes at once: the far end, starved of CPU
    // as it may be, reads what the writer still waits for well within the
    // output's write deadline.
    const std::size_t socketTakes = UnixSocketTakesAtOnce();
    ASSERT_GT(socketTakes, 0u);
    Bytes pattern(socketTakes + 64 * 1024);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0x7F);
    OwnedMidiBuffer& large = Prepared(pattern);
    OwnedMidiBuffer& after = Prepared(Bytes{0xF0, 0x01, 0x02, 0xF7});
    for (OwnedMidiBuffer* buffer : {&large, &after})
        ASSERT_EQ(output->SendLong(&buffer->header), kMidiOk);
    {
        std::lock_guard lock(listener.mutex);
        EXPECT_EQ(listener.done.size(), 1u) << "the rest of the large buffer waits for the far end to read";
    }
    Bytes expected = pattern;
    expected.insert(expected.end(), after.storage.begin(), after.storage.end());
    EXPECT_EQ(console.Receive(expected.size()), expected);
    ASSERT_TRUE(listener.WaitFor([&] { return listener.done.size() == 3; }));
    {
        std::lock_guard lock(listener.mutex);
        EXPECT_EQ(listener.done[1], &large.header);
        EXPECT_EQ(listener.done[2], &after.header);
        for (const std::uint32_t flags : listener.doneFlags)
            EXPECT_FALSE(flags & CMidiBufferHeader::kError);
    }
    EXPECT_EQ(output->Close(), kMidiOk);
}
