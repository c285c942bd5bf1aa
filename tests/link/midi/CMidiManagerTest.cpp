/*
 * Exercises CMidiManager over a loopback driver: listing devices, opening and closing ports,
 * routing input to registered consumers, splitting long system-exclusive messages, queuing and
 * stalling output, losing devices, and the lifetime of consumers. The ManualMidi tests use the
 * fixture's three device pairs, where nothing moves until the test sends or delivers. The
 * MidiManagerThreads tests build a threaded driver and a manager of their own. The last test
 * drives the process-wide manager through InstallMidiDriver, GetMidiManager and DeleteMidiManager.
 */
#include <atomic>
#include <thread>

#include "link/CMidiInPort.h"
#include "link/CMidiOutPort.h"
#include "tests/link/midi/MidiTestFixture.h"

using Lines = std::vector<std::string>;

TEST_F(ManualMidi, ListsTheDevicesByName)
{
    // The fixture has three device pairs, so index 3 and -1 are out of range and give an empty
    // name rather than an error.
    EXPECT_EQ(manager->GetInputDeviceCount(), 3);
    EXPECT_EQ(manager->GetOutputDeviceCount(), 3);
    EXPECT_EQ(manager->GetInputDeviceName(1), u"Desk B");
    EXPECT_EQ(manager->GetOutputDeviceName(2), u"Desk C");
    EXPECT_EQ(manager->GetInputDeviceName(3), u"");
    EXPECT_EQ(manager->GetOutputDeviceName(-1), u"");
}

TEST_F(ManualMidi, SecondOpenOfAnInputFailsAndTheFirstKeepsWorking)
{
    auto* consumer = Consumer({0});
    ASSERT_EQ(manager->OpenInputPort(0), 0);
    // A second open of an input that is already open returns -1, as do out-of-range indexes. None
    // of these disturbs the port that is open, which the sends below prove.
    EXPECT_EQ(manager->OpenInputPort(0), -1);
    EXPECT_EQ(manager->OpenInputPort(3), -1);
    EXPECT_EQ(manager->OpenInputPort(-1), -1);
    EXPECT_TRUE(manager->IsInputPortOpen(0));
    SendToHost(0, {0x90, 0x3C, 0x40});
    SendToHost(0, SysEx(10));
    // Each line names the handler, the device index, the channel, and then the data bytes.
    EXPECT_EQ(consumer->Lines(), (Lines{"NoteOn 0 ch0 60 64", "SysEx 0 10"}));
}

TEST_F(ManualMidi, OpenAllPortsWithOneAlreadyOpenFailsButOpensTheRest)
{
    ASSERT_EQ(manager->OpenInputPort(1), 0);
    // Returns -1 because input 1 was already open, yet the loop shows every other input and output
    // was still opened.
    EXPECT_EQ(manager->OpenAllPorts(), -1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(manager->IsInputPortOpen(i)) << i;
        EXPECT_NE(manager->FindOutputPort(i), nullptr) << i;
    }
    // OpenAllPorts already opened output 2, so this second open fails.
    EXPECT_EQ(manager->OpenOutputPort(2), -1);
    EXPECT_EQ(manager->CloseAllPorts(), 0);
    EXPECT_FALSE(manager->IsInputPortOpen(1));
    EXPECT_EQ(manager->FindOutputPort(0), nullptr);
    // CloseAllPorts left nothing open, so this time every open succeeds.
    EXPECT_EQ(manager->OpenAllPorts(), 0);
}

TEST_F(ManualMidi, LongMessageArrivesInPiecesOf512And488)
{
    auto* consumer = Consumer({0});
    ASSERT_EQ(manager->OpenInputPort(0), 0);
    const Bytes message = SysEx(1000);
    SendToHost(0, message);
    const auto pieces = consumer->SysExPieces();
    // 1000 bytes arrive as 512 then 488: a piece holds at most 512 bytes, and the pieces keep the
    // message order.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], Bytes(message.begin(), message.begin() + 512));
    EXPECT_EQ(pieces[1], Bytes(message.begin() + 512, message.end()));
}

TEST_F(ManualMidi, ConsumerRegisteredTwiceHearsEachMessageOnce)
{
    auto* consumer = Consumer({0});
    // Adding the same consumer to the same index again returns -1, and it still hears each message
    // only once.
    EXPECT_EQ(manager->AddConsumerPort(0, consumer), -1);
    auto* other = Consumer({1});
    ASSERT_EQ(manager->OpenInputPort(0), 0);
    ASSERT_EQ(manager->OpenInputPort(1), 0);
    SendToHost(0, {0xB3, 0x07, 0x64});
    SendToHost(1, {0xF7});
    SendToHost(1, {0xC1, 0x05});
    // Messages on index 0 reach only consumer, and those on index 1 reach only other.
    EXPECT_EQ(consumer->Lines(), Lines{"ControlChange 0 ch3 7 100"});
    EXPECT_EQ(other->Lines(), Lines{"ProgramChange 1 ch1 5 0"}) << "a lone F7 reaches nobody";

    EXPECT_EQ(manager->RemoveConsumerPort(0, consumer), 0);
    // The second removal finds no registration and returns -1. After it, input 0 no longer reaches
    // the consumer.
    EXPECT_EQ(manager->RemoveConsumerPort(0, consumer), -1);
    SendToHost(0, {0xB3, 0x07, 0x65});
    EXPECT_EQ(consumer->Lines().size(), 1u);
}

TEST_F(ManualMidi, EveryStatusReachesItsHandler)
{
    auto* consumer = Consumer({2});
    // Each case pairs a message with its line. System lines show the whole status byte in decimal,
    // so 0xF2 gives 242, and missing data bytes show as 0.
    struct Case
    {
        Bytes message;
        std::string line;
    } cases[] = {
        {{0x9F, 0x3C, 0x00}, "NoteOn 2 ch15 60 0"},  // velocity 0 stays a note on
        {{0x82, 0x3C, 0x40}, "NoteOff 2 ch2 60 64"},
        {{0xA4, 0x30, 0x10}, "PolyPressure 2 ch4 48 16"},
        {{0xB3, 0x07, 0x64}, "ControlChange 2 ch3 7 100"},
        {{0xC5, 0x09}, "ProgramChange 2 ch5 9 0"},
        {{0xD6, 0x44}, "ChannelPressure 2 ch6 68 0"},
        {{0xE7, 0x00, 0x40}, "PitchBend 2 ch7 0 64"},
        {{0xF1, 0x23}, "SystemCommon 2 241 35 0"},
        {{0xF2, 0x01, 0x02}, "SystemCommon 2 242 1 2"},
        {{0xF6}, "SystemCommon 2 246 0 0"},
        {{0xF8}, "RealTime 2 248"},
        {{0xFE}, "RealTime 2 254"},
    };
    ASSERT_EQ(manager->OpenInputPort(2), 0);
    Lines expected;
    for (const Case& c : cases) {
        SendToHost(2, c.message);
        expected.push_back(c.line);
    }
    EXPECT_EQ(consumer->Lines(), expected);
    // The routing itself ignores the system-exclusive status bytes.
    manager->DispatchShortMessage(2, 0xF7, 0);
    manager->DispatchShortMessage(2, 0xF0, 0);
    // The count is unchanged, so neither status produced a line.
    EXPECT_EQ(consumer->Lines().size(), expected.size());
}

TEST_F(ManualMidi, RealTimeInsideSysExAndRunningStatus)
{
    auto* consumer = Consumer({0});
    ASSERT_EQ(manager->OpenInputPort(0), 0);
    // The real-time bytes inside the system-exclusive message are passed on by themselves and
    // taken out of the buffer. After 0xF7, 0xB0 0x07 0x10 is a control change, and 0x0A 0x20
    // reuses its status (running status) to make a second one.
    SendToHost(0, {0xF0, 0x43, 0xF8, 0x10, 0xFE, 0xF7, 0xB0, 0x07, 0x10, 0x0A, 0x20});
    // Short messages come at once on the driver's thread; the buffer through the
    // input thread, so it may come before or after them.
    Lines shortMessages;
    for (const std::string& line : consumer->Lines())
        if (line.rfind("SysEx", 0) != 0)
            shortMessages.push_back(line);
    EXPECT_EQ(shortMessages, (Lines{"RealTime 0 248", "RealTime 0 254", "ControlChange 0 ch0 7 16",
                                    "ControlChange 0 ch0 10 32"}));
    ASSERT_EQ(consumer->SysExPieces().size(), 1u);
    EXPECT_EQ(consumer->SysExPieces()[0], (Bytes{0xF0, 0x43, 0x10, 0xF7}));
}

TEST_F(ManualMidi, CutShortBuffersGoBackSoInputNeverRunsDry)
{
    auto* consumer = Consumer({0});
    ASSERT_EQ(manager->OpenInputPort(0), 0);
    // More broken messages than the ring has buffers.
    for (int i = 0; i < 3 * CMidiInPort::kRingSize; ++i)
        SendToHost(0, {0xF0, 0x01, 0x02, 0xF0});
    SendToHost(0, {0xF7});
    SendToHost(0, SysEx(6));
    const auto pieces = consumer->SysExPieces();
    // The last fragment's trailing 0xF0 opens a message that the lone 0xF7 then ends, giving the
    // two-byte piece. No earlier fragment delivers anything.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], (Bytes{0xF0, 0xF7})) << "the last start, ended";
    EXPECT_EQ(pieces[1], SysEx(6));
}

TEST_F(ManualMidi, SysExBothWaysAndSendsOnClosedPortsDoNothing)
{
    Bytes atFarEnd;
    // The handler keeps only the last buffer the far end received, so an unchanged value later
    // shows that nothing more was sent.
    pairs[1]->SetHostBytesHandler([&](const std::uint8_t* bytes, std::size_t length) {
        atFarEnd.assign(bytes, bytes + length);
    });
    ASSERT_EQ(manager->OpenOutputPort(1), 0);
    const Bytes single{0xFE};
    manager->SendSysEx(1, single.data(), 1);  // the active-sensing byte goes as a one-byte buffer
    auto port = manager->FindOutputPort(1);
    ASSERT_NE(port, nullptr);
    // The buffer waits in the port until Deliver moves it to the far end.
    EXPECT_EQ(port->GetPendingCount(), 1u);
    Deliver();
    EXPECT_EQ(atFarEnd, single);
    EXPECT_EQ(port->GetPendingCount(), 0u);

    // A sender that still holds the port after it closed sends nothing, safely.
    ASSERT_EQ(manager->CloseOutputPort(1), 0);
    EXPECT_EQ(manager->CloseOutputPort(1), -1);
    // The port object is still held here, but it now reports closed. Both sending routes below
    // then do nothing, and atFarEnd keeps the single byte.
    EXPECT_FALSE(port->IsOpen());
    const Bytes message = SysEx(8);
    port->SendSysEx(message.data(), 8);
    manager->SendSysEx(1, message.data(), 8);
    Deliver();
    EXPECT_EQ(atFarEnd, single);
}

// Nothing moves in manual mode, as with a console that takes no data: the
// port holds no more than its cap, refuses the rest and reports the stall once.
TEST_F(ManualMidi, AnOutputHoldsNoMoreThanItsCapThenStalls)
{
    auto* consumer = Consumer({0});
    ASSERT_EQ(manager->OpenOutputPort(0), 0);
    const std::shared_ptr<CMidiOutPort> port = manager->FindOutputPort(0);
    const Bytes message = SysEx(300);
    int accepted = 0;
    for (int i = 0; i < 10'000; ++i)
        accepted += port->SendSysEx(message.data(), static_cast<std::uint32_t>(message.size())) ? 1 : 0;
    // Of 10000 tries, exactly kMaxPending are accepted, since nothing is ever delivered.
    EXPECT_EQ(accepted, static_cast<int>(CMidiOutPort::kMaxPending));
    EXPECT_EQ(port->GetPendingCount(), CMidiOutPort::kMaxPending);
    EXPECT_TRUE(port->IsStalled());
    // The stall reaches the consumer registered for index 0 as PortClosed with direction 2, even
    // though input 0 was never opened.
    EXPECT_EQ(consumer->Lines(), Lines{"PortClosed 0 dir2"});
}

TEST_F(ManualMidi, ClosingAnOutputWithPendingBuffersSucceeds)
{
    int received = 0;
    pairs[0]->SetHostBytesHandler([&](const std::uint8_t*, std::size_t) { ++received; });
    ASSERT_EQ(manager->OpenOutputPort(0), 0);
    const Bytes message = SysEx(20);
    for (int i = 0; i < 5; ++i)
        manager->SendSysEx(0, message.data(), 20);
    auto port = manager->FindOutputPort(0);
    EXPECT_EQ(port->GetPendingCount(), 5u);
    EXPECT_EQ(manager->CloseOutputPort(0), 0);
    // Closing throws away the five pending buffers: the count drops to 0 and the far end received
    // none.
    EXPECT_EQ(port->GetPendingCount(), 0u);
    EXPECT_EQ(received, 0);
    EXPECT_EQ(manager->FindOutputPort(0), nullptr);
    EXPECT_EQ(manager->OpenOutputPort(0), 0) << "the device is free again";
}

TEST_F(ManualMidi, LostDevicesNotifyButOurOwnClosesDoNot)
{
    auto* listensToA = Consumer({0});
    auto* listensToB = Consumer({1});
    ASSERT_EQ(manager->OpenAllPorts(), 0);

    // Our own closes: the input's registration goes first, the output raises nothing.
    EXPECT_EQ(manager->CloseInputPort(2), 0);
    ASSERT_EQ(manager->CloseOutputPort(2), 0);
    Deliver();
    EXPECT_TRUE(listensToA->Lines().empty());
    EXPECT_TRUE(listensToB->Lines().empty());

    // Device A vanishes: its input's listeners hear direction 0; the output
    // notice (direction 1) reaches every consumer, not the listeners of input 0 only.
    pairs[0]->SendToHost({0x90, 0x3C, 0x40});
    pairs[0]->Vanish();
    Deliver();
    EXPECT_EQ(listensToA->Lines(), (Lines{"PortClosed 0 dir1", "NoteOn 0 ch0 60 64", "PortClosed 0 dir0"}));
    EXPECT_EQ(listensToB->Lines(), Lines{"PortClosed 0 dir1"});

    // The lost ports stay open until closed; closing them raises nothing more.
    EXPECT_EQ(manager->CloseAllPorts(), 0);
    EXPECT_EQ(listensToA->Lines().size(), 3u);
    // The rescan drops the vanished device, so the count falls from 3 to 2 and Desk B moves to
    // index 0.
    EXPECT_EQ(manager->RescanDevices(), 0);
    EXPECT_EQ(manager->GetInputDeviceCount(), 2);
    EXPECT_EQ(manager->GetInputDeviceName(0), u"Desk B");
}

TEST_F(ManualMidi, CloseInputPortRemovesTheIndexFromEveryRegistration)
{
    // Registered on indexes 0 and 1. Closing input 0 removes index 0 from the registration, so
    // removing it for 0 fails while index 1 remains. Input 1 was never opened, so closing it
    // returns -1.
    auto* consumer = Consumer({0, 1});
    ASSERT_EQ(manager->OpenInputPort(0), 0);
    EXPECT_EQ(manager->CloseInputPort(0), 0);
    EXPECT_EQ(manager->RemoveConsumerPort(0, consumer), -1);
    EXPECT_EQ(manager->RemoveConsumerPort(1, consumer), 0);
    EXPECT_EQ(manager->CloseInputPort(1), -1) << "nothing to remove, no port";
    EXPECT_EQ(manager->CloseInputPort(4), -1);
}

TEST_F(ManualMidi, RemoveConsumerDeletesItAndNeverDuringItsDispatch)
{
    bool deleted = false;
    auto* consumer = Consumer({0}, &deleted);
    // With no dispatch running, RemoveConsumer deletes the consumer at once, and the flag shows
    // it. A second call finds nothing and returns -1.
    EXPECT_EQ(manager->RemoveConsumer(consumer), 0);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(manager->RemoveConsumer(consumer), -1);

    // A consumer that removes itself while it is being called lives until the call ends.
    bool selfDeleted = false;
    auto* self = Consumer({0}, &selfDeleted);
    bool aliveInCall = false;
    // The action removes its own consumer while the note on is being dispatched. Deletion waits
    // until the dispatch returns, so aliveInCall is true and me is still usable.
    self->action = [&](RecordingMidiConsumer& me) {
        EXPECT_EQ(manager->RemoveConsumer(&me), 0);
        aliveInCall = !selfDeleted;
        me.GetName();
    };
    ASSERT_EQ(manager->OpenInputPort(0), 0);
    SendToHost(0, {0x90, 0x3C, 0x40});
    EXPECT_TRUE(aliveInCall);
    EXPECT_TRUE(selfDeleted);
}

TEST(MidiManagerThreads, ConsumerRemovedWhileMidiFlowsIsNotDeletedUnderTheDispatch)
{
    // What the consumer and its action touch outlives the manager, which
    // delivers until it goes and deletes the consumer then at the latest.
    std::atomic<bool> inCall{false};
    std::atomic<bool> deletedInCall{false};
    bool deleted = false;
    auto driver = std::make_shared<CLoopbackMidiDriver>();  // threaded
    auto pair = driver->AddDevicePair("Desk");
    CMidiManager manager(driver);
    struct Consumer : RecordingMidiConsumer
    {
        using RecordingMidiConsumer::RecordingMidiConsumer;
        std::atomic<bool>* inCall;
        std::atomic<bool>* deletedInCall;
        // Sets deletedInCall when destruction happens while the action is inside its call, the
        // overlap this test must never see.
        ~Consumer() override
        {
            if (*inCall)
                *deletedInCall = true;
        }
    };
    auto* consumer = new Consumer(&deleted);
    consumer->inCall = &inCall;
    consumer->deletedInCall = &deletedInCall;
    consumer->action = [&](RecordingMidiConsumer&) {
        inCall = true;
        // The yield widens the window in which a removal from the test thread could overlap a
        // dispatch.
        std::this_thread::yield();
        inCall = false;
    };
    ASSERT_EQ(manager.AddConsumerPort(0, consumer), 0);
    ASSERT_EQ(manager.OpenInputPort(0), 0);
    // Stopped and joined however the case ends.
    std::jthread feeder([&](std::stop_token stop) {
        while (!stop.stop_requested())
            pair->SendToHost({0xB0, 0x01, 0x02, 0xF0, 0x01, 0xF7});
    });
    // After 50 calls, dispatches are still under way when the consumer is removed.
    ASSERT_TRUE(consumer->WaitForCount(50));
    EXPECT_EQ(manager.RemoveConsumer(consumer), 0);
    feeder.request_stop();
    feeder.join();
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(deletedInCall);
}

// A console at full USB speed delivers more messages in one read than the
// input has buffers; each must still reach the consumers, whole and in order.
TEST(MidiManagerThreads, BurstOfMoreMessagesThanBuffersArrivesWholeAndInOrder)
{
    struct Burst
    {
        int messages;
        std::size_t length;
    };
    // Three burst shapes, each sent as a single delivery.
    for (const Burst burst : {Burst{60, 20}, Burst{33, 137}, Burst{88, 137}}) {
        SCOPED_TRACE(std::to_string(burst.messages) + " messages of " + std::to_string(burst.length));
        auto driver = std::make_shared<CLoopbackMidiDriver>();  // threaded
        auto pair = driver->AddDevicePair("Desk");
        CMidiManager manager(driver);
        auto* consumer = new RecordingMidiConsumer;
        ASSERT_EQ(manager.AddConsumerPort(0, consumer), 0);
        ASSERT_EQ(manager.OpenInputPort(0), 0);
        Bytes bytes;
        std::vector<Bytes> sent;
        for (int i = 0; i < burst.messages; ++i) {
            // The second argument changes with i, so the messages differ and any reordering or
            // mixing fails the comparison.
            Bytes message = SysEx(burst.length, static_cast<std::uint8_t>(i));
            bytes.insert(bytes.end(), message.begin(), message.end());
            sent.push_back(std::move(message));
        }
        pair->SendToHost(bytes);  // one delivery
        // Its result is not asserted; the size check that follows catches a shortfall.
        consumer->WaitForCount(sent.size());
        const std::vector<Bytes> received = consumer->SysExPieces();
        ASSERT_EQ(received.size(), sent.size());
        EXPECT_TRUE(received == sent) << "in order, each whole";
    }
}

TEST(MidiManagerProcess, InstalledDriverServesTheProcessWideManager)
{
    auto driver = std::make_shared<CLoopbackMidiDriver>(CLoopbackMidiDriver::Mode::kManual);
    driver->AddDevicePair("Console");
    // Installed before the first GetMidiManager. The GetDriver check shows the process-wide
    // manager uses this driver.
    InstallMidiDriver(driver);
    CMidiManager& manager = GetMidiManager();
    EXPECT_EQ(&manager, &GetMidiManager());
    EXPECT_EQ(&manager.GetDriver(), driver.get());
    EXPECT_EQ(manager.GetInputDeviceName(0), u"Console");
    ASSERT_EQ(manager.OpenAllPorts(), 0);
    DeleteMidiManager();
    EXPECT_FALSE(driver->GetDevicePair(0)->IsHostInputOpen()) << "deleting the manager closes every port";
    EXPECT_FALSE(driver->GetDevicePair(0)->IsHostOutputOpen());
    // Clears the installed driver so the process-wide state does not keep this one after the test.
    InstallMidiDriver(nullptr);
}
