#pragma once

// The console link as the program's windows use it, deterministically: the
// process-wide MIDI manager over the loopback driver in manual mode with
// emulated consoles at the far ends of its device pairs, the process-wide
// console registry and project manager, an event queue of the program's id
// that the fixture pumps, a recording application side and the fake clock.
//
// The registry numbers the devices once per process, so the pairs are fixed:
// Install makes kDevicePairs of them before anything makes the MIDI manager.
// Each fixture puts consoles of its own configuration behind the first pairs
// and runs the application's search; its end forgets them again. Qt's posted
// events (queued signals, the manager's own events) are delivered by Pump.

#include <cstdint>
#include <memory>
#include <vector>

#include "link/MixerToken.h"
#include "tests/support/EmulatedConsole.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingProjectHost.h"

class CEmulatedConsolePort;
class CProjectManagerData;

class CWidgetConsoles
{
public:
    static constexpr int kDevicePairs = 3;
    static constexpr std::uint64_t kTickMilliseconds = 100;
    static constexpr std::uint64_t kSearchPassMilliseconds = 1500;

    // Once per process, after the application object and before any window:
    // the driver, the queue, the registry and the project manager.
    static void Install();

    // Up to kDevicePairs consoles, on devices 0, 1, ...; the search runs at once.
    explicit CWidgetConsoles(std::vector<CEmulatedConsoleConfig> consoles = {CEmulatedConsoleConfig{}});
    ~CWidgetConsoles();
    CWidgetConsoles(const CWidgetConsoles&) = delete;
    CWidgetConsoles& operator=(const CWidgetConsoles&) = delete;

    // The application's end of the search for the console: its card
    // information and project list read; the console's log cleared after.
    void ReadCard(int device);
    // Everything due now, both ways and through Qt's posted events, until
    // nothing moves.
    void Pump();
    // The clock in 100 ms steps, a tick into the queue after each.
    void AdvanceMilliseconds(std::uint64_t milliseconds);

    tToken Token(int device) const;
    CEmulatedConsole& Console(int device);
    CProjectManagerData& Data(int device);
    RecordingProjectHost& Host() { return m_host; }
    RecordingPrompt& Prompt() { return m_host.prompt; }
    FakeClock& Clock() { return m_clock; }

private:
    void RunSearch();
    bool PumpLink();

    FakeClock m_clock;
    RecordingProjectHost m_host;
    std::vector<std::unique_ptr<CEmulatedConsolePort>> m_consoles;
};
