#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/CMixerRecord.h"
#include "link/EventQueueId.h"
#include "link/IdTag.h"
#include "link/MixerToken.h"
#include "link/VersionMessages.h"

class CMidiAccess;
class CVRCommunicator;

// Search states of the registry.
inline constexpr int kSearchStateOnline = 0;  // the search found at least one console
inline constexpr int kSearchStateOffline = 1; // the search found none
inline constexpr int kSearchStateNotDone = 2; // no search has ended yet

// Model numbers of MixerModelOf.
inline constexpr int kModelUnknown = 0;
inline constexpr int kModelVR2200 = 1;
inline constexpr int kModelVR4400 = 2;

// The consoles that answered the version request, by token, with the output
// device that reached each and the input device its replies came in on.
//
// Version replies arrive on the event-queue thread while the user-interface
// thread reads the consoles, so the console map is guarded and every accessor
// hands out copies.
class CMixerRegistry
{
public:
    // The MIDI access must outlive the registry. The communicator receives
    // on the event queue of that id.
    explicit CMixerRegistry(CMidiAccess& midi, std::uint32_t queueId = kMainEventQueueId);
    ~CMixerRegistry();
    CMixerRegistry(const CMixerRegistry&) = delete;
    CMixerRegistry& operator=(const CMixerRegistry&) = delete;

    // One new token per output device, in device order; run at creation.
    void AssignPortTokens();
    // The token list: position i is output device i.
    std::vector<tToken> GetPortTokens() const;

    // Handles one version reply that arrived on the input device. A reply
    // that is malformed, truncated or carries an unknown token is ignored.
    void OnVersionReply(const std::uint8_t* reply, int length, int inputDevice);

    // Forgets every console and sends the search request on every output.
    void RestartSearch();
    // Sends the search request on every output.
    void ResendVersionRequests();

    int GetMixerCount() const;
    // The consoles' tokens in map order (ascending).
    std::vector<tToken> GetMixerTokens() const;
    // A copy of the console's record.
    std::optional<CMixerRecord> GetRecord(tToken token) const;

    int IndexOfToken(tToken token) const;
    tToken TokenOfInputDevice(int device) const;
    tToken TokenOfOutputDevice(int device) const;
    tToken FindByIdTag(const tIdTag& tag) const;
    // Six zero bytes when unknown.
    tIdTag IdTagOf(tToken token) const;
    // Zero bytes when unknown.
    tModelId ModelIdOf(tToken token) const;
    int MixerModelOf(tToken token) const;
    bool IsLargeModel(tToken token) const;
    bool IsMixerReady(tToken token) const;
    void SetMixerReady(tToken token, bool ready);

    // Wide texts, empty when the token is unknown.
    std::u16string DisplayNameOf(tToken token) const;
    std::u16string MixerNameOf(tToken token) const;
    std::u16string ModelNameOf(tToken token) const;
    std::u16string MainVersionTextOf(tToken token) const;
    std::u16string BootLoaderVersionTextOf(tToken token) const;
    std::uint32_t MainVersionNumberOf(tToken token) const;
    std::uint32_t BootLoaderVersionNumberOf(tToken token) const;

    // Device indexes of a known console; -1 for an unknown token.
    int OutputDeviceOf(tToken token) const;
    int InputDeviceOf(tToken token) const;
    // 0, or -1 when the token is unknown or the index is not below the
    // number of devices of that direction.
    int SetOutputDevice(tToken token, int device);
    int SetInputDevice(tToken token, int device);
    // Changes with every change of a console's devices (and of the consoles
    // known): a device read while it stays the same is still the console's.
    std::uint32_t DeviceChanges() const { return m_deviceChanges.load(std::memory_order_acquire); }

    // The input device chosen for MIDI time code: 0, or -1 when the index is
    // not below the number of input devices.
    int SetMtcInPort(int device);
    int GetMtcInPort() const { return m_mtcInPort.load(); }

    int GetSearchState() const { return m_searchState.load(); }
    void SetSearchState(int state) { m_searchState.store(state); }
    // Offline when no console is registered, else online.
    void UpdateOfflineState();

    // Copies the model name and both versions from the communicator's own
    // record into the console's record.
    void UpdateFromCommunicator(tToken token);

    CVRCommunicator& GetCommunicator() { return *m_communicator; }
    // The MIDI access the registry sends through: receivers and the firmware
    // transfer send by output device through it too.
    CMidiAccess& GetMidiAccess() { return m_midi; }

private:
    int PositionOfToken(tToken token) const;
    // With m_mutex held: a new device change count.
    void NoteDeviceChange();
    template <class T, class F>
    T Read(tToken token, T absent, F field) const;

    CMidiAccess& m_midi;
    mutable std::mutex m_mutex;
    std::vector<tToken> m_portTokens;
    std::map<tToken, CMixerRecord> m_mixers;
    std::atomic<int> m_searchState{kSearchStateNotDone};
    std::atomic<int> m_mtcInPort{0};
    // Set anew under m_mutex with every change of the devices, never 0, so
    // that a reader's 0 means never read.
    std::atomic<std::uint32_t> m_deviceChanges{0};
    std::unique_ptr<CVRCommunicator> m_communicator;
};

// The process-wide registry over the MIDI manager, created on first use.
CMixerRegistry& GetMixerRegistry();
