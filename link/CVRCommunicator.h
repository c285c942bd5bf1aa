#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/CEventReceiver.h"
#include "core/CPortingLock.h"
#include "link/CMixerLink.h"
#include "link/CMixerRecord.h"
#include "link/EventQueueId.h"
#include "link/MixerToken.h"

class CCardReplyHandler;
class CMidiAccess;
class CMixerRegistry;

// Commands of group 0x21 the host sends.
namespace HostCommand {
inline constexpr std::uint8_t kCardInfo = 0x02;
inline constexpr std::uint8_t kProjectCount = 0x03;
inline constexpr std::uint8_t kProjectEntry = 0x04;
inline constexpr std::uint8_t kCurrentProjectName = 0x05;
inline constexpr std::uint8_t kCommand0F = 0x0F;
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kFileDownload = 0x11;
inline constexpr std::uint8_t kRestore = 0x12;
inline constexpr std::uint8_t kFileUpload = 0x13;
inline constexpr std::uint8_t kTransferMode = 0x14;
inline constexpr std::uint8_t kRename = 0x15;
inline constexpr std::uint8_t kDelete = 0x16;
inline constexpr std::uint8_t kStatus = 0x53;     // 'S'
inline constexpr std::uint8_t kDataPacket = 0x54; // 'T'
inline constexpr std::uint8_t kEndOfData = 0x55;  // 'U'
inline constexpr std::uint8_t kMeterStream = 0x19;
} // namespace HostCommand

// The mode byte of HostCommand::kTransferMode.
namespace TransferMode {
inline constexpr std::uint8_t kEnd = 0;   // the transfer ended, or failed
inline constexpr std::uint8_t kStart = 1; // a transfer begins
inline constexpr std::uint8_t kDone = 2;  // a restore or a delete completed
} // namespace TransferMode

// Builds and sends every console command of group 0x21 and the version,
// reboot and search requests, keeps one CMixerLink per console, and takes in
// what the consoles send: version replies go to the registry, card-protocol
// replies and ticks to the card reply handler (the project manager).
//
// Builders may be called from any thread; the "VRCommunicator" lock
// serialises the frame buffer, the links and the send. A builder returns 0
// once the frame is built (sent when the token is a registered console with
// an open output), or -2 when the frame would not fit in 512 bytes or a
// length byte would not fit in 7 bits; then nothing is sent.
class CVRCommunicator : public CEventReceiver
{
public:
    static constexpr int kFrameBufferSize = 512;
    static constexpr std::uint64_t kResendIntervalMicroseconds = 500'000;
    static constexpr std::uint8_t kTextReplacement = '?';
    static constexpr int kExpectedProjectEntryReply = 'D';

    // Registers for MIDI input (class 3) and ticks (class 2) on the queue.
    CVRCommunicator(CMixerRegistry& registry, CMidiAccess& midi, std::uint32_t queueId = kMainEventQueueId);
    ~CVRCommunicator() override;
    CVRCommunicator(const CVRCommunicator&) = delete;
    CVRCommunicator& operator=(const CVRCommunicator&) = delete;

    // Card and project commands (sub-group 0x00).
    int RequestCardInfo(tToken token, std::uint8_t part);
    int RequestProjectCount(tToken token);
    // Arms the resend: the request goes out again every 500 ms until a 'D'
    // arrives on the console's input.
    int RequestProjectEntry(tToken token, std::uint32_t index);
    int RequestCurrentProjectName(tToken token);
    int SendCommand0F(tToken token);
    // Advances the sequence first; the link keeps the path.
    int RequestDirectory(tToken token, const std::string& path);
    int ResendDirectoryRequest(tToken token);
    int RequestFileDownload(tToken token, const std::string& path);
    // Advances the sequence first.
    int RequestRestore(tToken token);
    int RequestFileUpload(tToken token, std::uint8_t b1, std::uint8_t b2, const std::string& path);
    int SendTransferMode(tToken token, std::uint8_t mode);
    int RequestRename(tToken token, const std::string& oldName, const std::string& newName);
    int RequestDelete(tToken token, const std::string& name);
    int SendStatusReply(tToken token, std::uint8_t packet, std::uint8_t code, std::string_view text);
    // The caller packs the data (7-bit) and gives the packed length.
    int SendDataPacket(tToken token, int packedLength, const std::uint8_t* packedData, std::uint8_t packet);
    // The same frame from the unpacked bytes, packed straight into it.
    int SendUnpackedDataPacket(tToken token, int count, const std::uint8_t* data, std::uint8_t packet);
    int SendEndOfData(tToken token, std::uint8_t packet);
    // Streams (sub-group 0x01).
    int SetMeterStream(tToken token, bool on);

    // Group 0x20, sent directly to an output device and kept by no link.
    void RequestVersion(std::uint8_t what, int outputDevice, tToken token);
    // The search request, token i on output device i.
    void RequestVersionsOnAllPorts();
    void RequestBootLoaderVersionFromAll();
    void SendReboot(tToken token);

    // Sends the frame in the frame buffer to the console: stores its
    // checksum, keeps a copy in the console's link and sends it on the
    // console's output device. Nothing goes out for an unregistered token.
    void SendFrame(tToken token);
    void ResendLastFrame(tToken token);

    // The console's link, created on first use; null for an unregistered
    // token. The link stays valid as long as the communicator; read and
    // write it under the lock (Lock/Unlock).
    CMixerLink* GetLink(tToken token);
    // The sequence byte on its own; 0 for an unregistered token.
    std::uint8_t NextSequence(tToken token);
    std::uint8_t CurrentSequence(tToken token);
    void Lock() { m_lock.Lock(); }
    void Unlock() { m_lock.Unlock(); }

    // MIDI input events and ticks, on the event-queue thread.
    void OnEvent(const CRefHandle<CEvent>& event) override;
    // Registers with the queue again (when the queue was made after the communicator).
    int AttachToEventQueue();

    // What arrives from the MIDI layer (on the event-queue thread).
    void OnSysEx(int inputDevice, const std::uint8_t* message, int length);
    // direction 0 input, 1 output; other directions are ignored.
    void OnPortClosed(int direction, int device);
    void OnTick(std::uint64_t now);

    // The project manager's side of the card protocol; null detaches.
    void SetCardReplyHandler(CCardReplyHandler* handler) { m_replyHandler.store(handler); }
    // Told of every closed MIDI port (the application shows the lost connection).
    void SetPortClosedHandler(std::function<void(int direction, int device)> handler);

    CMixerRecord GetOwnRecord() const;

private:
    void OnMidiEvent(const CEvent& event);
    void BeginFrame(std::uint8_t subGroup, std::uint8_t command);
    void Put(std::uint8_t byte);
    void PutBytes(const std::uint8_t* bytes, int count);
    void PutValue32(std::uint32_t value);
    void PutText(std::string_view text);
    bool FinishFrame();
    int FinishAndSend(tToken token);
    // The same for a caller that holds the link already.
    int FinishAndSend(tToken token, CMixerLink* link);
    void BeginDataPacket(CMixerLink* link, std::uint8_t packet, int packedLength);
    bool IsRegistered(tToken token) const;
    CMixerLink* FindLink(tToken token);
    // GetLink for a caller that holds the lock.
    CMixerLink* LinkLocked(tToken token);
    // Sends the frame buffer, its checksum stored, on the link's console.
    void SendChecksummedFrame(tToken token, CMixerLink* link);
    void PrepareStatusFrame(std::string_view text);
    std::uint8_t LargeModelFlag(tToken token) const;

    CMixerRegistry& m_registry;
    CMidiAccess& m_midi;
    const std::uint32_t m_queueId;
    mutable CPortingLock m_lock{0, "VRCommunicator"};
    CMixerRecord m_ownRecord;
    std::array<std::uint8_t, kFrameBufferSize> m_frame{};
    int m_frameLength = 0;
    bool m_frameOverflow = false;
    std::map<tToken, std::unique_ptr<CMixerLink>> m_links;
    CMixerLink* m_lastLink = nullptr; // of m_links, the one FindLink found last
    // The status frame of the last text sent, with 0 in its sequence, packet
    // and code, and the checksum of that frame.
    static constexpr int kHeaderLength = 6;
    static constexpr std::size_t kStatusSequenceAt = 6;
    static constexpr std::size_t kStatusPacketAt = 7;
    static constexpr std::size_t kStatusCodeAt = 8;
    std::array<std::uint8_t, kFrameBufferSize> m_statusFrame{};
    int m_statusLength = 0;
    std::uint8_t m_statusChecksum = 0;
    std::string m_statusText;
    std::atomic<CCardReplyHandler*> m_replyHandler{nullptr};
    // Set before a request that is sent again until its reply comes; cleared
    // (under the lock) by a reply once no link waits for one.
    std::atomic<bool> m_resendArmed{false};
    std::function<void(int, int)> m_portClosedHandler;
};

// A sequence byte from 0 to 126, seeded from the time.
std::uint8_t RandomSequence();
