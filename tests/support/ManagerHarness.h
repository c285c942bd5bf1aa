#pragma once

// The console link as the windows see it, deterministically: a MIDI manager
// of its own over the loopback driver in manual mode, emulated consoles at the
// far ends of some device pairs, pairs with nothing behind them (a MIDI time
// code source) and pairs whose device is gone, a console registry and an
// event queue of its own that the harness pumps, on a fake clock.
//
// Ports are opened as the application does after its search: every port for
// the search, then only the consoles' inputs and outputs.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/EmulatedConsole.h"
#include "tests/support/FakeClock.h"

class CEventQueue;
class CLoopbackMidiDriver;
class CLoopbackMidiPair;
class CEmulatedConsolePort;
class CMidiManager;
class CMixerRegistry;

class CManagerHarness
{
public:
    static constexpr std::uint64_t kTickMicroseconds = 100'000;
    static constexpr std::uint64_t kSearchPassMilliseconds = 1500;

    CManagerHarness();
    ~CManagerHarness();
    CManagerHarness(const CManagerHarness&) = delete;
    CManagerHarness& operator=(const CManagerHarness&) = delete;

    // Devices, before Start; input and output device i form one pair.
    int AddConsole(CEmulatedConsoleConfig config = {});
    // A pair with nothing behind it, listed under that name.
    int AddEmptyPort(const std::string& name);
    // A pair that is listed but lost: opening it fails.
    int AddVanishedPort(const std::string& name);
    // Makes the manager and the registry and runs the search of the
    // application: every port open for two passes, then only the consoles'.
    void Start();

    CMidiManager& Midi() { return *m_midi; }
    CMixerRegistry& Registry() { return *m_registry; }
    CEventQueue& Queue() { return *m_queue; }
    FakeClock& Clock() { return m_clock; }
    CEmulatedConsole& Console(int device);
    CLoopbackMidiPair& Pair(int device);
    std::uint32_t QueueId() const;

    // Delivers everything due now, both ways, until nothing moves.
    void Pump();
    // Advances the clock in 100 ms steps, with a tick into the queue after each.
    void AdvanceMilliseconds(std::uint64_t milliseconds);

private:
    class CAccess;

    FakeClock m_clock;
    std::unique_ptr<CEventQueue> m_queue;
    std::shared_ptr<CLoopbackMidiDriver> m_driver;
    std::vector<std::shared_ptr<CLoopbackMidiPair>> m_pairs;
    std::vector<std::unique_ptr<CEmulatedConsolePort>> m_consoles; // null where no console is
    std::vector<int> m_vanishing;
    std::unique_ptr<CMidiManager> m_midi;
    std::unique_ptr<CAccess> m_access;
    std::unique_ptr<CMixerRegistry> m_registry;
};
