#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/midi/CLoopbackMidiPair.h"
#include "platform/midi/CMidiDriver.h"

class CLoopbackSocketLink;

// A MIDI driver without hardware: every device is one input/output pair of
// the same index wired to a far end, either made by a test in this process
// (AddDevicePair) or reached over a Unix stream socket (SetSocketFolder).
class CLoopbackMidiDriver : public CMidiDriver
{
public:
    enum class Mode { kThreaded, kManual };

    explicit CLoopbackMidiDriver(Mode mode = Mode::kThreaded);
    ~CLoopbackMidiDriver() override;

    Mode GetMode() const { return m_mode; }

    // A new pair, listed from the next RefreshDevices on, after those already there.
    std::shared_ptr<CLoopbackMidiPair> AddDevicePair(const std::string& name);
    // Every socket in the folder becomes one pair named after the socket file,
    // in name order, connected at each RefreshDevices that finds it unconnected.
    void SetSocketFolder(const std::string& folder);
    // The pair's index in the current device list, or -1.
    int GetDeviceIndex(const CLoopbackMidiPair& pair) const;
    // The pair at an index of the current device list, or null.
    std::shared_ptr<CLoopbackMidiPair> GetDevicePair(int index) const;

    // Manual mode: runs hops (to the far ends, then to the host, pair by pair)
    // until none is left or maxHops have run; returns the number run.
    int PumpAll(int maxHops = 100000);

    void RefreshDevices() override;
    int GetInputDeviceCount() override;
    int GetOutputDeviceCount() override;
    int GetInputDeviceName(int index, std::string& name) override;
    int GetOutputDeviceName(int index, std::string& name) override;
    int OpenInput(int index, CMidiInputListener& listener, std::unique_ptr<CMidiInputDevice>& device) override;
    int OpenOutput(int index, CMidiOutputListener& listener, std::unique_ptr<CMidiOutputDevice>& device) override;

private:
    void ScanSocketFolder();
    std::shared_ptr<CLoopbackMidiPair> PairAt(int index) const;

    const Mode m_mode;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<CLoopbackMidiPair>> m_present;  // every pair not yet dropped
    std::vector<std::shared_ptr<CLoopbackMidiPair>> m_devices;  // the list as of the last refresh
    std::string m_socketFolder;
    std::map<std::string, std::unique_ptr<CLoopbackSocketLink>> m_links;  // by socket path
};
