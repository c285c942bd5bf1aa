/*
 * Counts allocations while a meter receiver works through frames from two emulated consoles, a
 * large-frame one and a default one. Every frame event and the tick are built before counting
 * starts. The first four frames are played beforehand, so the meter points are published and the
 * history is filled. Then all 128 events are replayed under a 3 s hold and a 4.3 s hold, and a
 * count of zero is expected each time. A change of meter points, by contrast, must show up in the
 * counter.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/CEventQueue.h"
#include "core/CParmRegistry.h"
#include "link/CMeterReceiver.h"
#include "link/CMidiMessageRecord.h"
#include "link/CMixerRegistry.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/LinkHarness.h"

namespace {

// Wraps a frame as a system-exclusive MIDI event, with the frame's size as the record's value.
CRefHandle<CEvent> FrameEvent(int device, const Bytes& frame)
{
    const CMidiMessageRecord record = CMidiMessageRecord::ForValue(device, 0, static_cast<std::int32_t>(frame.size()));
    return MakeEvent(kEventClassMidi, 0, CEventParameter::Of(kEventParmMidiKind, int{kMidiSystemExclusive}),
                     CEventParameter::Of(kEventParmMidiRecord, record),
                     CEventParameter(kEventParmMidiBytes, static_cast<int>(frame.size()), frame.data()));
}

} // namespace

// The frames of a running bridge, meter points unchanged, under both holds.
TEST(MeterAllocation, ProcessingFramesAllocatesNothing)
{
    CLinkHarness link;
    link.AddConsole(CEmulatedConsoleConfig::VR4400());
    link.AddConsole(CEmulatedConsoleConfig());
    link.Start();
    link.RunSearch();
    ASSERT_EQ(link.Registry().GetMixerCount(), 2);
    CMeterReceiver receiver(link.Queue().GetId(), link.Registry());
    receiver.StartMeterStream();
    link.Pump();

    std::vector<CRefHandle<CEvent>> events;
    for (int frame = 0; frame < 64; ++frame) {
        for (int device = 0; device < 2; ++device) {
            CEmulatedConsoleStreams& streams = link.Console(device).Streams();
            for (int meter = 0; meter < CEmulatedConsoleStreams::kLargeFrameMeters; ++meter)
                streams.SetLevel(meter, static_cast<std::uint8_t>((frame * 13 + meter * 7) % 256));
            // Two consoles interleaved, with levels (frame × 13 + meter × 7) mod 256 so that each
            // frame differs; frame 1, meter 2 gives 27.
            events.push_back(FrameEvent(device, streams.MeterFrame()));
        }
    }
    const CRefHandle<CEvent> tick = MakeEvent(kEventClassTick, 0, CEventParameter::Of(kEventParmTickTime, std::uint64_t{0}));
    // The first frames publish the meter points and fill the history.
    for (int i = 0; i < 4; ++i) {
        // 20 ms between frames on the fake clock.
        link.Clock().AdvanceMilliseconds(20);
        receiver.OnEvent(events[static_cast<std::size_t>(i)]);
    }
    CParm& hold = *GetParmRegistry().GetParm(kParmPeakHoldTime);
    for (const double holdTime : {3.0, 4.3}) {
        hold.SetDouble(CIndex(0), holdTime);
        // Counting starts after the hold is set, so only event processing is measured.
        const long before = AllocationCount();
        for (const CRefHandle<CEvent>& event : events) {
            link.Clock().AdvanceMilliseconds(20);
            receiver.OnEvent(event);
            receiver.OnEvent(tick);
        }
        EXPECT_EQ(AllocationCount() - before, 0) << holdTime;
    }
    hold.SetDouble(CIndex(0), 3.0);

    // New meter points are announced by events: the counter sees those.
    link.Console(0).Streams().SetMeterPoints(1, 1, 1);
    const CRefHandle<CEvent> newPoints = FrameEvent(0, link.Console(0).Streams().MeterFrame());
    const long before = AllocationCount();
    receiver.OnEvent(newPoints);
    // Only a lower bound is checked: at least three allocations for the three changed points.
    EXPECT_GE(AllocationCount() - before, 3);
    // Puts the process-wide points back to 0.
    for (const int id : {kParmMeterPointFullChannels, kParmMeterPointSimpleChannels, kParmMeterPointMaster})
        GetParmRegistry().GetParm(id)->SetInt(CIndex(0), 0);
    // Slot 1, the default console, still shows a level at meter 70.
    EXPECT_GT(GetParmRegistry().GetParm(kParmRegularMeter)->GetDouble(CIndex(1, 70)), -100.0);
}
