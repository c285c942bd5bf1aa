/*
 * Tests DrainRawMidiOutput against a fake kernel output buffer that its callbacks read and change.
 * pendingBytes reports what is left, wait advances the fake clock and empties part of the buffer,
 * drop records what was still pending, and nowMicroseconds reads the clock. The cases cover a
 * buffer that empties, one already empty, one that never empties within the bound, and a negative
 * pending count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/midi/RawMidiDrain.h"

namespace {

// A kernel output buffer that the device empties by `bytesPerWait` at each
// wait, on a clock that each wait advances.
struct CFakeOutput
{
    long pending = 0;
    long bytesPerWait = 0;
    std::uint64_t now = 1'000'000;
    std::uint64_t waitStep = 2'000;
    std::vector<std::string> calls;

    CRawMidiDrainCalls Calls()
    {
        CRawMidiDrainCalls c;
        c.pendingBytes = [this] { return pending; };
        // The clock moves by the smaller of the requested wait and waitStep, and the buffer
        // shrinks by bytesPerWait without going below zero.
        c.wait = [this](std::uint64_t most) {
            calls.push_back("wait");
            now += std::min(most, waitStep);
            pending = pending > bytesPerWait ? pending - bytesPerWait : 0;
        };
        c.drop = [this] { calls.push_back(pending == 0 ? "drop empty" : "drop " + std::to_string(pending)); };
        c.nowMicroseconds = [this] { return now; };
        return c;
    }
};

} // namespace

TEST(RawMidiDrain, TheLastBytesReachTheDeviceBeforeTheClose)
{
    CFakeOutput output;
    output.pending = 300;
    output.bytesPerWait = 100;
    // 300 bytes at 100 per wait take three waits, and the drop then finds the buffer empty.
    EXPECT_TRUE(DrainRawMidiOutput(output.Calls(), 1'000'000));
    EXPECT_EQ(output.calls, (std::vector<std::string>{"wait", "wait", "wait", "drop empty"}));
}

TEST(RawMidiDrain, AnEmptyBufferClosesAtOnce)
{
    CFakeOutput output;
    EXPECT_TRUE(DrainRawMidiOutput(output.Calls(), 1'000'000));
    EXPECT_EQ(output.calls, (std::vector<std::string>{"drop empty"}));
}

TEST(RawMidiDrain, ADeviceThatStoppedTakingBytesIsGivenUpAfterTheBound)
{
    CFakeOutput output;
    output.pending = 50;
    const std::uint64_t start = output.now;
    // Nothing drains, so each wait adds 2 000 µs and the 100 000 µs bound allows 50 waits.
    EXPECT_FALSE(DrainRawMidiOutput(output.Calls(), 100'000));
    EXPECT_EQ(output.now, start + 100'000);
    ASSERT_FALSE(output.calls.empty());
    EXPECT_EQ(output.calls.back(), "drop 50");
    EXPECT_EQ(output.calls.size(), 51u) << "50 waits of 2 ms, then the drop";
}

TEST(RawMidiDrain, ADeviceThatIsGoneIsDroppedWithoutWaiting)
{
    CFakeOutput output;
    output.pending = -1;
    EXPECT_FALSE(DrainRawMidiOutput(output.Calls(), 1'000'000));
    EXPECT_EQ(output.calls.size(), 1u);
}
