#pragma once

// Runs the console link against emulated consoles deterministically: a fake
// clock, the loopback MIDI driver in manual mode with the consoles at its far
// ends, every hop pumped by hand, time advanced in 100 ms ticks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/CCardReplyHandler.h"
#include "link/CMidiAccess.h"
#include "tests/support/EmulatedConsole.h"
#include "tests/support/FakeClock.h"

class CLoopbackMidiDriver;
class CLoopbackMidiPair;
class CEmulatedConsolePort;

class CEventQueue;
class CMixerRegistry;
class CVRCommunicator;

// Stands in for the project manager: records what the communicator hands on.
class CRecordingReplyHandler : public CCardReplyHandler
{
public:
    struct CReply
    {
        Bytes bytes;
        int inputDevice;
    };
    void DispatchReply(const std::uint8_t* message, int inputDevice, int length) override
    {
        replies.push_back({Bytes(message, message + length), inputDevice});
    }
    void CheckTimeouts(std::uint64_t now) override { ticks.push_back(now); }

    std::vector<CReply> replies;
    std::vector<std::uint64_t> ticks;
};

class CLinkHarness
{
public:
    static constexpr std::uint64_t kTickMicroseconds = 100'000;
    static constexpr std::uint64_t kSearchPassMilliseconds = 1500;

    CLinkHarness();
    virtual ~CLinkHarness();
    CLinkHarness(const CLinkHarness&) = delete;
    CLinkHarness& operator=(const CLinkHarness&) = delete;

    // Devices, before Start: input and output device i form one pair.
    int AddConsole(CEmulatedConsoleConfig config = {});
    // A device pair with nothing behind it, under that name or "Empty <device>".
    int AddEmptyPort(const std::string& name = {});
    // Creates the registry (and its communicator) over the devices.
    void Start();

    CMixerRegistry& Registry();
    CVRCommunicator& Communicator();
    CEmulatedConsole& Console(int device);
    FakeClock& Clock() { return m_clock; }
    CRecordingReplyHandler& Replies() { return m_replies; }
    // Puts another handler (the real project manager) in the communicator;
    // null puts the recording one back.
    void InstallReplyHandler(CCardReplyHandler* handler);

    // Delivers everything due now, both ways, until nothing moves: the
    // loopback hops, the consoles' due replies, the MIDI events on the queue.
    void Pump();
    // Advances the clock in 100 ms steps, with a tick after each step.
    void AdvanceMilliseconds(std::uint64_t milliseconds);
    // The application's search: two passes of 1.5 s, the second forgetting
    // what the first found.
    void RunSearch();

    CLoopbackMidiDriver& Driver() { return *m_driver; }
    // The harness's own event queue (its id is unique to the harness).
    CEventQueue& Queue() { return *m_queue; }
    CLoopbackMidiPair& Pair(int device);

    // Every message sent on an output device, console or not.
    const std::vector<Bytes>& SentOn(int device) const;
    // Port-closed notices the communicator passed on, as (direction, device).
    const std::vector<std::pair<int, int>>& ClosedPorts() const { return m_closedPorts; }
    // Frames with a bad checksum or framing that any console received.
    int BadFrameCount() const;

protected:
    std::shared_ptr<CLoopbackMidiDriver> SharedDriver() const { return m_driver; }
    // Creates the registry over another MIDI access than the harness's own.
    void StartRegistry(CMidiAccess& access);
    // The registry goes before the access it sends through.
    void StopRegistry();
    // Hands what the inputs returned to the queue; true when anything moved.
    virtual bool DeliverInputs();

private:
    class CLoopbackAccess;

    FakeClock m_clock;
    std::unique_ptr<CEventQueue> m_queue;
    std::shared_ptr<CLoopbackMidiDriver> m_driver;
    std::vector<std::shared_ptr<CLoopbackMidiPair>> m_pairs;
    std::vector<std::unique_ptr<CEmulatedConsolePort>> m_consoles; // null for an empty port
    std::unique_ptr<CLoopbackAccess> m_midi;
    std::unique_ptr<CMixerRegistry> m_registry;
    CRecordingReplyHandler m_replies;
    std::vector<std::pair<int, int>> m_closedPorts;
};
