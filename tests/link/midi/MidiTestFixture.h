#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "link/CMidiManager.h"
#include "platform/midi/CLoopbackMidiDriver.h"
#include "tests/support/RecordingMidiConsumer.h"

using Bytes = std::vector<std::uint8_t>;

inline Bytes SysEx(std::size_t length, std::uint8_t fill = 0x11)
{
    Bytes bytes(length, fill);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

// Three loopback device pairs in manual mode under a manager of the test's own.
class ManualMidi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"Desk A", "Desk B", "Desk C"})
            pairs.push_back(driver->AddDevicePair(name));
        manager = std::make_unique<CMidiManager>(driver);
    }
    void TearDown() override { manager.reset(); }

    // Every hop both ways, then every returned buffer to the consumers, until
    // nothing moves (bytes held for want of a buffer go on once buffers return).
    void Deliver()
    {
        int hops = 0;
        do {
            hops = driver->PumpAll();
            manager->DrainInputPorts();
        } while (hops > 0);
    }
    void SendToHost(int device, const Bytes& bytes)
    {
        pairs[static_cast<std::size_t>(device)]->SendToHost(bytes);
        Deliver();
    }
    // A consumer registered for the devices; the manager owns it.
    RecordingMidiConsumer* Consumer(std::initializer_list<int> devices, bool* deleted = nullptr)
    {
        auto* consumer = new RecordingMidiConsumer(deleted);
        for (int device : devices)
            EXPECT_EQ(manager->AddConsumerPort(device, consumer), 0);
        return consumer;
    }

    std::shared_ptr<CLoopbackMidiDriver> driver =
        std::make_shared<CLoopbackMidiDriver>(CLoopbackMidiDriver::Mode::kManual);
    std::vector<std::shared_ptr<CLoopbackMidiPair>> pairs;
    std::unique_ptr<CMidiManager> manager;
};
