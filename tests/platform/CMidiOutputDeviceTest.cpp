#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/midi/CMidiOutputDevice.h"
#include "platform/midi/MidiResult.h"
#include "tests/support/RecordingMidiListeners.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

constexpr auto kBound = 10s;

// Also records the thread each done notice came on.
class ThreadRecordingListener : public RecordingOutputListener
{
public:
    void OnMidiOutputDone(CMidiBufferHeader* header) override
    {
        {
            std::lock_guard lock(mutex);
            doneThreads.push_back(std::this_thread::get_id());
        }
        RecordingOutputListener::OnMidiOutputDone(header);
    }

    std::vector<std::thread::id> doneThreads;  // under mutex
};

// An output whose device takes the first takenAtOnce bytes of a buffer on the
// sending thread, and whose writer thread is held in its write until the test
// lets it go (or the output closes). Armed, it wakes the writer in the next
// send between the queueing and the offer, and lets the send go on only once
// the writer has gone back to wait or has begun to write.
class HeldWriterOutput : public CMidiOutputDevice
{
public:
    HeldWriterOutput(CMidiOutputListener& listener, std::size_t takenAtOnce)
        : CMidiOutputDevice(listener), m_takenAtOnce(takenAtOnce)
    {
        StartWriterThread();
    }
    ~HeldWriterOutput() override
    {
        if (!IsClosed())
            Close();
    }

    void WakeWriterInTheNextSend()
    {
        std::lock_guard lock(m_mutex);
        m_armed = true;
    }
    // The writer looked at the queue within the send, as armed.
    bool WriterWokeInTheSend()
    {
        std::lock_guard lock(m_mutex);
        return m_wokeInTheSend;
    }
    void ReleaseWriter()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    Bytes AtFarEnd()
    {
        std::lock_guard lock(m_mutex);
        return m_atFarEnd;
    }
    std::thread::id WriterThread()
    {
        std::lock_guard lock(m_mutex);
        return m_writerThread;
    }

private:
    EWrite WriteBytes(const std::uint8_t* bytes, std::size_t length) override
    {
        std::unique_lock lock(m_mutex);
        m_writing = true;
        m_writerThread = std::this_thread::get_id();
        m_changed.notify_all();
        if (!m_changed.wait_for(lock, kBound, [&] { return m_released || m_cancelled; }))
            return EWrite::kTimedOut;
        if (m_cancelled)
            return EWrite::kGone;
        m_atFarEnd.insert(m_atFarEnd.end(), bytes, bytes + length);
        return EWrite::kWritten;
    }
    std::size_t WriteBytesNow(const std::uint8_t* bytes, std::size_t length) override
    {
        std::lock_guard lock(m_mutex);
        const std::size_t taken = std::min(length, m_takenAtOnce);
        m_atFarEnd.insert(m_atFarEnd.end(), bytes, bytes + taken);
        return taken;
    }
    void CloseDevice() override {}
    void CancelWrite() override
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_changed.notify_all();
    }
    void OnQueuedFirst() override
    {
        std::unique_lock lock(m_mutex);
        if (!std::exchange(m_armed, false))
            return;
        // Every look counted from here on sees the buffer just queued.
        const int idleLooksBefore = m_idleLooks;
        lock.unlock();
        WakeWriter();
        lock.lock();
        m_wokeInTheSend =
            m_changed.wait_for(lock, kBound, [&] { return m_idleLooks > idleLooksBefore || m_writing; });
    }
    void OnWriterLooked(bool found) override
    {
        std::lock_guard lock(m_mutex);
        if (!found)
            ++m_idleLooks;
        m_changed.notify_all();
    }

    const std::size_t m_takenAtOnce;
    std::mutex m_mutex;  // taken after the output's own lock, never before it
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_wokeInTheSend = false;
    int m_idleLooks = 0;
    bool m_writing = false;
    bool m_released = false;
    bool m_cancelled = false;
    std::thread::id m_writerThread;
    Bytes m_atFarEnd;
};

struct WakeInTheSendCase
{
    const char* name;
    std::size_t takenAtOnce;
    bool backBeforeTheSendReturns;  // else the writer thread finishes it
};

class OutputWriterWakesInTheSend : public ::testing::TestWithParam<WakeInTheSendCase>
{
};

} // namespace

// A buffer sent while nothing waits is claimed by its sender as it is queued:
// a writer thread that wakes before the sender offers it to the device (a
// spurious wake, or a writer just started) leaves it alone. What the device
// takes whole is back before the send returns, on the sending thread; what it
// takes in part, the writer finishes from where the device stopped.
TEST_P(OutputWriterWakesInTheSend, LeavesTheBufferToTheSenderUntilItIsTakenOrLeft)
{
    const WakeInTheSendCase& c = GetParam();
    ThreadRecordingListener listener;
    OwnedMidiBuffer buffer(Bytes{0xF0, 0x43, 0x10, 0x3E, 0x12, 0xF7});
    HeldWriterOutput output(listener, c.takenAtOnce);
    ASSERT_EQ(output.PrepareBuffer(&buffer.header), kMidiOk);

    output.WakeWriterInTheNextSend();
    ASSERT_EQ(output.SendLong(&buffer.header), kMidiOk);
    ASSERT_TRUE(output.WriterWokeInTheSend()) << "the writer never looked at the queue within the send";
    {
        std::lock_guard lock(listener.mutex);
        if (c.backBeforeTheSendReturns) {
            ASSERT_EQ(listener.done, std::vector<CMidiBufferHeader*>{&buffer.header})
                << "handed back before the send returned";
            EXPECT_EQ(listener.doneThreads[0], std::this_thread::get_id());
        } else {
            EXPECT_TRUE(listener.done.empty()) << "the rest waits for the writer";
        }
    }

    output.ReleaseWriter();
    ASSERT_TRUE(listener.WaitFor([&] { return !listener.done.empty(); }));
    {
        std::lock_guard lock(listener.mutex);
        ASSERT_EQ(listener.done, std::vector<CMidiBufferHeader*>{&buffer.header});
        EXPECT_FALSE(listener.doneFlags[0] & CMidiBufferHeader::kError);
        if (!c.backBeforeTheSendReturns) {
            EXPECT_EQ(listener.doneThreads[0], output.WriterThread());
        }
    }
    EXPECT_EQ(output.AtFarEnd(), buffer.storage) << "every byte once, in order";
    EXPECT_EQ(output.Close(), kMidiOk);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputWriterWakesInTheSend,
                         ::testing::Values(WakeInTheSendCase{"TakenWhole", 6, true},
                                           WakeInTheSendCase{"TakenInPart", 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });
