#include <gtest/gtest.h>

#include <memory>

#include "link/CMidiManager.h"
#include "link/CMixerRegistry.h"
#include "platform/midi/CLoopbackMidiDriver.h"

// Alone in its binary: the process-wide registry is made once per process,
// and no other case may have made it first.
TEST(GetMixerRegistry, IsMadeOnceOverTheMidiManagersOutputs)
{
    auto driver = std::make_shared<CLoopbackMidiDriver>(CLoopbackMidiDriver::Mode::kManual);
    driver->AddDevicePair("One");
    driver->AddDevicePair("Two");
    driver->RefreshDevices();
    InstallMidiDriver(driver);

    CMixerRegistry& registry = GetMixerRegistry();
    EXPECT_EQ(&registry, &GetMixerRegistry());
    EXPECT_EQ(registry.GetPortTokens(), (std::vector<tToken>{0x37, 0x38})) << "the first tokens of the process";
    EXPECT_EQ(registry.GetSearchState(), kSearchStateNotDone);
    EXPECT_EQ(registry.GetMixerCount(), 0);
    EXPECT_EQ(registry.SetMtcInPort(2), -1);
    EXPECT_EQ(registry.SetMtcInPort(1), 0);
    DeleteMidiManager();
    InstallMidiDriver(nullptr);
}
