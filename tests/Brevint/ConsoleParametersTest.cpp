/*
 * Checks the console parameters against a table: building the main window must register ids 10 to
 * 20 with these names, types, ranges, first values, labels and element counts. A second test
 * registers them directly and watches an event queue: changing meters, transport status or meter
 * points sends nothing, while decay rate and peak hold time send one event per change. Both tests
 * share the global parameter registry, so the second puts every value it changed back to the
 * table's first value.
 */
#include "Brevint/app/CBVTParmFactory.h"
#include "Brevint/mainwindow/CMainWindow.h"
#include "core/CEventQueue.h"
#include "core/CEventReceiver.h"
#include "core/CParmRegistry.h"
#include "link/ConsoleParameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One expected registry entry; minimum and maximum are compared only for non-bool types, and
// fallback is the value read at the first index.
struct ParmCase
{
    int id;
    const char* name;
    CParmValue::EType type;
    double minimum;
    double maximum;
    double fallback;
    std::vector<std::u16string> labels;
    std::size_t elements;
};

// Reads a value as a double whatever its type: a bool gives 1.0 or 0.0, and any type other than
// double or bool is read as an int.
double NumberAt(const CParm& parm, const CIndex& index)
{
    switch (parm.GetType()) {
    case CParmValue::kDouble:
        return parm.GetDouble(index);
    case CParmValue::kBool:
        return parm.GetBool(index) ? 1.0 : 0.0;
    default:
        return parm.GetInt(index);
    }
}

// A two-dimensional parameter is addressed as (0, 0), any other as (0).
CIndex FirstIndex(const CParm& parm)
{
    return parm.GetDescriptor().GetDimensions().GetCount() == 2 ? CIndex(0, 0) : CIndex(0);
}

// Keeps every event delivered to it, so the test can count them after a dispatch.
class CountingReceiver : public CEventReceiver
{
public:
    std::vector<CRefHandle<CEvent>> events;
    void OnEvent(const CRefHandle<CEvent>& event) override { events.push_back(event); }
};
} // namespace

TEST(ConsoleParametersTest, TheMainWindowRegistersAllElevenAsTheTableGivesThem)
{
    // Constructing the window is what registers the parameters; the loop then reads them back from
    // the global registry.
    CMainWindow window;
    const ParmCase cases[] = {
        {10, "Regular Meter", CParmValue::kDouble, -100, 0, -100, {u"dB"}, 1020},
        {11, "Peak Meter", CParmValue::kDouble, -100, 0, -100, {u"dB"}, 1020},
        {12, "Average Meter", CParmValue::kDouble, -100, 0, -100, {u"dB"}, 1020},
        {13, "Overload", CParmValue::kBool, 0, 1, 0, {u"No Overload", u"Overload"}, 1020},
        {14, "Meter Decay Rate", CParmValue::kInt, 10, 200, 90, {u"dB/sec"}, 1},
        {15, "Meter Average Coefficient", CParmValue::kInt, 2, 50, 16, {}, 1},
        {16, "Peak Hold Time", CParmValue::kDouble, 0, 4.3, 3.0, {u"second", u"seconds"}, 1},
        {17, "Meter Point Full Channels", CParmValue::kInt, 0, 4, 0, {}, 10},
        {18, "Meter Point Simple Channels", CParmValue::kInt, 0, 1, 0, {}, 10},
        {19, "Meter Point Master", CParmValue::kInt, 0, 2, 0, {}, 10},
        {20, "Transport Status", CParmValue::kInt, 0, 255, 0, {}, 10},
    };
    for (const ParmCase& c : cases) {
        SCOPED_TRACE(c.id);
        const CRefHandle<CParm> parm = GetParmRegistry().GetParm(c.id);
        ASSERT_TRUE(parm);
        const std::string name(c.name);
        // The table's ASCII name is widened character by character to UTF-16 for the comparison.
        EXPECT_EQ(parm->GetName(), std::u16string(name.begin(), name.end()));
        EXPECT_EQ(parm->GetType(), c.type);
        EXPECT_EQ(parm->GetElementCount(), c.elements);
        const CParmDescriptor& d = parm->GetDescriptor();
        EXPECT_EQ(d.GetFlags(), 0);
        EXPECT_EQ(d.GetExtra(), 0);
        const CIndex index = FirstIndex(*parm);
        // A bool has no range to check, only its first value and labels.
        if (c.type != CParmValue::kBool) {
            const bool isDouble = c.type == CParmValue::kDouble;
            EXPECT_DOUBLE_EQ(isDouble ? parm->GetDoubleMin(index) : parm->GetIntMin(index), c.minimum);
            EXPECT_DOUBLE_EQ(isDouble ? parm->GetDoubleMax(index) : parm->GetIntMax(index), c.maximum);
        }
        EXPECT_DOUBLE_EQ(NumberAt(*parm, index), c.fallback);
        // Asserted, so a wrong count stops before the loop indexes labels that are not there.
        ASSERT_EQ(d.GetLabels().GetCount(), int(c.labels.size()));
        for (int i = 0; i < int(c.labels.size()); ++i)
            EXPECT_EQ(d.GetLabels().GetLabelText(i), c.labels[std::size_t(i)]);
    }
}

TEST(ConsoleParametersTest, OnlyTheMeterSettingsAnnounceTheirChanges)
{
    RegisterConsoleParameters();
    CEventQueue queue(0x0BADF00D);
    CountingReceiver receiver;
    // The test requires AddReceiver to return 0 before it relies on any delivery.
    ASSERT_EQ(queue.AddReceiver(&receiver, 1), 0);
    GetParmRegistry().GetParm(kParmRegularMeter)->SetDouble(CIndex(0, 5), -20.0);
    GetParmRegistry().GetParm(kParmTransportStatus)->SetInt(CIndex(0), 2);
    GetParmRegistry().GetParm(kParmMeterPointMaster)->SetInt(CIndex(0), 1);
    // A meter value, the transport status and a meter point change, and none of them may reach the
    // receiver.
    queue.DispatchAllEvents();
    EXPECT_TRUE(receiver.events.empty());

    GetParmRegistry().GetParm(kParmMeterDecayRate)->SetInt(CIndex(0), 120);
    GetParmRegistry().GetParm(kParmPeakHoldTime)->SetDouble(CIndex(0), 4.3);
    queue.DispatchAllEvents();
    // Exactly two events: one for the decay rate and one for the peak hold time.
    EXPECT_EQ(receiver.events.size(), 2u);
    // The receiver is removed first, so the resets below go unwatched; they put each parameter
    // back to the first value the other test expects (90, 3.0, -100, 0, 0).
    queue.RemoveReceiver(&receiver, 1);

    GetParmRegistry().GetParm(kParmMeterDecayRate)->SetInt(CIndex(0), 90);
    GetParmRegistry().GetParm(kParmPeakHoldTime)->SetDouble(CIndex(0), 3.0);
    GetParmRegistry().GetParm(kParmRegularMeter)->SetDouble(CIndex(0, 5), -100.0);
    GetParmRegistry().GetParm(kParmTransportStatus)->SetInt(CIndex(0), 0);
    GetParmRegistry().GetParm(kParmMeterPointMaster)->SetInt(CIndex(0), 0);
}
