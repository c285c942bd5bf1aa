// A console that stays plugged in but stops reading, behind a loopback
// socket, with the threaded driver as the program runs it. Real time: the
// write deadline is the driver's own. Its own binary, run serially.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>

#include "link/CMidiManager.h"
#include "link/CMidiOutPort.h"
#include "platform/midi/CLoopbackMidiDriver.h"
#include "tests/support/EmulatedConsoleServer.h"
#include "tests/support/RecordingMidiConsumer.h"
#include "tests/support/SocketConsoleLink.h"

namespace {

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds bound = CSocketConsoleLink::kBound)
{
    return CSocketConsoleLink::WaitFor(condition, bound);
}

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(OutputStallThreaded, AConsoleThatStopsReadingStallsThePortInsteadOfHoldingTheSender)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CEmulatedConsoleConfig config;
    config.stopReadingAfter = 1;
    CEmulatedConsoleServer console(folder.path().toStdString() + "/VR-2200", config);
    ASSERT_TRUE(console.IsListening());
    console.Start();
    {
        auto driver = std::make_shared<CLoopbackMidiDriver>(CLoopbackMidiDriver::Mode::kThreaded);
        driver->SetSocketFolder(folder.path().toStdString());
        CMidiManager manager(driver);
        ASSERT_EQ(manager.GetOutputDeviceCount(), 1);
        auto* consumer = new RecordingMidiConsumer;
        ASSERT_EQ(manager.AddConsumerPort(0, consumer), 0);
        ASSERT_EQ(manager.OpenInputPort(0), 0);
        ASSERT_EQ(manager.OpenOutputPort(0), 0);
        const std::shared_ptr<CMidiOutPort> port = manager.FindOutputPort(0);
        ASSERT_NE(port, nullptr);

        // Sent as fast as the socket takes them, far more than it holds: once
        // it is full the write in progress gives up at its deadline, and the
        // sender never waits meanwhile.
        Bytes message(500, 0x11);
        message.front() = 0xF0;
        message.back() = 0xF7;
        std::size_t most = 0;
        int sent = 0;
        for (; sent < 100'000 && !port->IsStalled(); ++sent) {
            port->SendSysEx(message.data(), static_cast<std::uint32_t>(message.size()));
            most = std::max(most, port->GetPendingCount());
            WaitFor([&] { return port->GetPendingCount() < 16 || port->IsStalled(); }, std::chrono::seconds(10));
        }
        EXPECT_LE(console.Received().size(), 10u) << "the console stopped reading";
        EXPECT_LE(most, CMidiOutPort::kMaxPending);
        EXPECT_TRUE(port->IsStalled()) << sent << " sends";
        EXPECT_TRUE(WaitFor([&] { return Contains(consumer->Lines(), "PortClosed 0 dir2"); }))
            << "the stall is reported once, to every consumer";
        EXPECT_FALSE(port->SendSysEx(message.data(), static_cast<std::uint32_t>(message.size())))
            << "a stalled port refuses";
        // The write in progress gives up at its deadline; what it held comes back unsent.
        EXPECT_TRUE(WaitFor([&] { return port->GetPendingCount() == 0; })) << port->GetPendingCount();
        const auto lines = consumer->Lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "PortClosed 0 dir2"), 1);
    }
    console.Stop();
}
