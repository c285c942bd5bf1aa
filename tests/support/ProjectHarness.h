#pragma once

// The real project manager on the link harness: emulated consoles at the far
// ends of loopback ports, the fake clock, a recording application side
// (prompts, progress windows, settings) and the events posted to the
// application recorded. Everything runs on the test's thread, which stands
// for both the user-interface and the event-queue thread; a QCoreApplication
// must exist.

#include <memory>

#include "link/MixerToken.h"
#include "tests/support/LinkHarness.h"
#include "tests/support/RecordingPostedEvents.h"
#include "tests/support/RecordingProjectHost.h"

class CProjectManager;
class CProjectManagerData;

class CProjectHarness
{
public:
    // The fake clock's step: the manager looks at its deadlines once a tick,
    // so a deadline is acted on at the first tick past it.
    static constexpr std::uint64_t kTickMilliseconds = CLinkHarness::kTickMicroseconds / 1000;

    CProjectHarness();
    ~CProjectHarness();
    CProjectHarness(const CProjectHarness&) = delete;
    CProjectHarness& operator=(const CProjectHarness&) = delete;

    // Before Start.
    int AddConsole(CEmulatedConsoleConfig config = {});
    // Starts the link, makes the manager and puts it in the communicator.
    void Start();
    // The application's search; the consoles' logs and the posted events are
    // cleared afterwards, so a test sees only what follows.
    void RunSearch();
    // The application's end of the search for one console: record, busy,
    // kCardInfo, card information part 0.
    void ReadCard(int device);

    // The link's pump, then the Qt events posted on this thread.
    void Pump();
    void AdvanceMilliseconds(std::uint64_t milliseconds);

    tToken Token(int device);
    CProjectManagerData& Data(int device);

    CLinkHarness& Link() { return m_link; }
    CEmulatedConsole& Console(int device) { return m_link.Console(device); }
    CProjectManager& Manager() { return *m_manager; }
    RecordingProjectHost& Host() { return m_host; }
    RecordingPostedEvents& Posted() { return m_posted; }

private:
    CLinkHarness m_link;
    RecordingProjectHost m_host;
    RecordingPostedEvents m_posted;
    std::unique_ptr<CProjectManager> m_manager;
    int m_consoleCount = 0;
};
