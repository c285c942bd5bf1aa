// A consumer that throws, on the threads that deliver in the program: the
// driver's thread for short messages and the "MIDI In Thread" for
// system-exclusive buffers.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>

#include "link/CMidiManager.h"
#include "platform/midi/CLoopbackMidiDriver.h"
#include "tests/link/midi/MidiTestFixture.h"
#include "tests/support/RecordingMidiConsumer.h"

TEST(ConsumerExceptionTest, AThrowingConsumerStillReceivesTheNextMessagesOnTheSamePort)
{
    auto driver = std::make_shared<CLoopbackMidiDriver>(CLoopbackMidiDriver::Mode::kThreaded);
    const auto pair = driver->AddDevicePair("Desk A");
    CMidiManager manager(driver);
    auto* thrower = new RecordingMidiConsumer;
    // The action's own: the manager delivers until it goes, after the case's locals.
    const auto calls = std::make_shared<std::atomic<int>>(0);
    thrower->action = [calls](RecordingMidiConsumer&) {
        // The first system-exclusive message and the first short message throw.
        if (++*calls <= 2)
            throw std::runtime_error("consumer failed");
    };
    auto* witness = new RecordingMidiConsumer;
    ASSERT_EQ(manager.AddConsumerPort(0, thrower), 0);
    ASSERT_EQ(manager.AddConsumerPort(0, witness), 0);
    ASSERT_EQ(manager.OpenInputPort(0), 0);

    pair->SendToHost(SysEx(10));
    ASSERT_TRUE(thrower->WaitForCount(1));
    pair->SendToHost({0x90, 0x3C, 0x40});
    ASSERT_TRUE(thrower->WaitForCount(2));
    pair->SendToHost(SysEx(12));
    pair->SendToHost({0x80, 0x3C, 0x00});
    ASSERT_TRUE(thrower->WaitForCount(4)) << "the port stopped delivering after the exception";
    // The consumer after the thrower was called every time.
    ASSERT_TRUE(witness->WaitForCount(4));
    // The two threads deliver the last two in either order.
    std::vector<std::string> lines = thrower->Lines();
    std::sort(lines.begin() + 2, lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"SysEx 0 10", "NoteOn 0 ch0 60 64", "NoteOff 0 ch0 60 0",
                                               "SysEx 0 12"}));

    // The dispatch depth came down again: removing a consumer deletes it at once.
    bool deleted = false;
    auto* removed = new RecordingMidiConsumer(&deleted);
    ASSERT_EQ(manager.AddConsumerPort(0, removed), 0);
    EXPECT_EQ(manager.RemoveConsumer(removed), 0);
    EXPECT_TRUE(deleted);
}
