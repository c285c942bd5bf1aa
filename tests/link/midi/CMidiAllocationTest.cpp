/*
 * Checks that once warmed up, receiving and dispatching MIDI input allocates nothing per message.
 * CountingConsumer tallies short messages and system-exclusive bytes in atomics. The test replays
 * one fixed burst through the manual loopback, delivers it and drains the input ports, and
 * compares the allocation count before and after fifty rounds.
 */
#include <atomic>

#include "link/CMidiInPort.h"
#include "tests/link/midi/MidiTestFixture.h"
#include "tests/support/CountingAllocator.h"

namespace {

// Counts what it is given and nothing more.
class CountingConsumer : public CMidiConsumer
{
public:
    void OnNoteOn(int, std::uint8_t, std::uint8_t, std::uint8_t, std::uint64_t, int) override { ++shortMessages; }
    void OnNoteOff(int, std::uint8_t, std::uint8_t, std::uint8_t, std::uint64_t, int) override { ++shortMessages; }
    void OnPolyPressure(int, std::uint8_t, std::uint8_t, std::uint8_t, std::uint64_t, int) override {}
    void OnControlChange(int, std::uint8_t, std::uint8_t, std::uint8_t, std::uint64_t, int) override
    {
        ++shortMessages;
    }
    void OnProgramChange(int, std::uint8_t, std::uint8_t, std::uint64_t, int) override {}
    void OnChannelPressure(int, std::uint8_t, std::uint8_t, std::uint64_t, int) override {}
    void OnPitchBend(int, std::uint8_t, std::uint8_t, std::uint8_t, std::uint64_t, int) override {}
    void OnSysEx(int, const std::uint8_t*, std::uint32_t length, std::uint64_t) override { sysexBytes += length; }
    void OnSystemCommon(int, std::uint8_t, std::uint8_t, std::uint8_t, std::uint64_t, int) override {}
    void OnRealTime(int, std::uint8_t, std::uint64_t) override { ++shortMessages; }
    void OnPortNotice(int, int) override {}
    void OnPortClosed(int, int) override {}

    // Only NoteOn, NoteOff, ControlChange and RealTime bump this counter; the other handlers do
    // nothing.
    std::atomic<long> shortMessages{0};
    std::atomic<long> sysexBytes{0};
};

} // namespace

TEST_F(ManualMidi, NoAllocationPerReceivedMessage)
{
    auto* consumer = new CountingConsumer;
    ASSERT_EQ(manager->AddConsumerPort(0, consumer), 0);
    ASSERT_EQ(manager->OpenInputPort(0), 0);
    Bytes burst;
    // Ten messages of two buffers each: within the 32 queued, so none is dropped.
    for (int i = 0; i < 10; ++i) {
        // Four counted messages: a note on, a note on with velocity 0 (still routed to OnNoteOn),
        // a control change and a real-time byte.
        const Bytes shorts{0x90, 0x3C, 0x40, 0x3C, 0x00, 0xB1, 0x07, 0x64, 0xF8};
        burst.insert(burst.end(), shorts.begin(), shorts.end());
        const Bytes message = SysEx(700, 0x33);  // more than one buffer
        burst.insert(burst.end(), message.begin(), message.end());
    }
    auto run = [&] {
        pairs[0]->SendToHost(burst);
        pairs[0]->DeliverToHost();
        manager->DrainInputPorts();
    };
    // The first two rounds grow the loopback's two byte queues to the burst.
    run();
    run();
    // Taken after the two warm-up rounds, so the growth of the loopback queues is not counted.
    const long before = AllocationCount();
    for (int round = 0; round < 50; ++round)
        run();
    const long allocations = AllocationCount() - before;
    EXPECT_EQ(allocations, 0);
    // 52 rounds (2 warm-up plus 50) times 10 pieces times 4 counted messages gives 2080.
    EXPECT_EQ(consumer->shortMessages.load(), 52L * 10 * 4);
    // 52 times 10 times 700 gives 364000; the pieces of each 700-byte message add up to its full
    // length.
    EXPECT_EQ(consumer->sysexBytes.load(), 52L * 10 * 700);
}
