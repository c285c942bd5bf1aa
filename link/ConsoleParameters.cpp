/*
 * Registers the console's meter, overload, metering-option and transport parameters with the
 * global parameter registry. RegisterConsoleParameters builds a fixed table of descriptors and
 * passes each one to EnsureParm in table order. The helpers give every level meter the same range
 * and unit, and every meter point the same per-console index, differing only in the maximum.
 */
#include "link/ConsoleParameters.h"

#include "core/CParmRegistry.h"

namespace
{
// kPerMeter holds one value per meter of each console slot, kPerConsole one per slot, and kOne a
// single value.
const CIndex kPerMeter(kConsoleSlots, kMetersPerConsole);
const CIndex kPerConsole(kConsoleSlots);
const CIndex kOne(1);

// The level runs from -100 to 0 dB and starts at -100, the bottom of the range.
CParmDescriptor Level(int id, const char* name)
{
    return CParmDescriptor(id, name, -100.0, 0.0, -100.0, kPerMeter, CParmLabelList("dB"));
}

// An integer choice from 0 to maximum, starting at 0; for example, full channels allow 0-4.
CParmDescriptor MeterPoint(int id, const char* name, int maximum)
{
    return CParmDescriptor(id, name, 0, maximum, 0, kPerConsole);
}
} // namespace

void RegisterConsoleParameters()
{
    const CParmDescriptor descriptors[] = {
        Level(kParmRegularMeter, "Regular Meter"),
        Level(kParmPeakMeter, "Peak Meter"),
        Level(kParmAverageMeter, "Average Meter"),
        CParmDescriptor(kParmOverload, "Overload", false, true, false, kPerMeter,
                        CParmLabelList("No Overload", "Overload")),
        CParmDescriptor(kParmMeterDecayRate, "Meter Decay Rate", 10, 200, 90, kOne, CParmLabelList("dB/sec")),
        CParmDescriptor(kParmMeterAverageCoefficient, "Meter Average Coefficient", 2, 50, 16, kOne),
        CParmDescriptor(kParmPeakHoldTime, "Peak Hold Time", 0.0, 4.3, 3.0, kOne, CParmLabelList("second", "seconds")),
        MeterPoint(kParmMeterPointFullChannels, "Meter Point Full Channels", 4),
        MeterPoint(kParmMeterPointSimpleChannels, "Meter Point Simple Channels", 1),
        MeterPoint(kParmMeterPointMaster, "Meter Point Master", 2),
        CParmDescriptor(kParmTransportStatus, "Transport Status", 0, 255, 0, kPerConsole),
    };
    CParmRegistry& registry = GetParmRegistry();
    for (const CParmDescriptor& descriptor : descriptors)
        registry.EnsureParm(descriptor);
}
