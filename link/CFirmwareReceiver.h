#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/CEventReceiver.h"
#include "core/COFIData.h"
#include "core/COFIImageLayout.h"
#include "link/EventQueueId.h"
#include "link/MixerToken.h"

class CMidiAccess;
class CMixerRegistry;
class CProgress;

// Commands of the firmware transfer (group 0x20, byte 4).
namespace FirmwareCommand {
// Host to console.
inline constexpr std::uint8_t kVersionRequest = 0x00;
inline constexpr std::uint8_t kStart = 0x02;
inline constexpr std::uint8_t kDataPacket = 0x05;
inline constexpr std::uint8_t kBurn = 0x08;
inline constexpr std::uint8_t kFinish = 0x0B; // also the restart from the boot loader
// Console to host.
inline constexpr std::uint8_t kVersionReply = 0x01;
inline constexpr std::uint8_t kStartAgain = 0x03;
inline constexpr std::uint8_t kReady = 0x04;
inline constexpr std::uint8_t kAcknowledged = 0x06;
inline constexpr std::uint8_t kSendAgain = 0x07;
inline constexpr std::uint8_t kBurnProgress = 0x09;
// Both ways: the error report.
inline constexpr std::uint8_t kError = 0x0A;
} // namespace FirmwareCommand

// Error codes of the transfer; the console's error replies use the same table.
namespace FirmwareError {
inline constexpr int kCancelled = 0;
inline constexpr int kBadTransfer = 1;
inline constexpr int kFlashFailed = 2;
inline constexpr int kUnexpectedMessage = 3;
inline constexpr int kImageTooBig = 4;
inline constexpr int kResendFailed = 5;
inline constexpr int kGeneral = 6;
inline constexpr int kTimedOut = 7;
inline constexpr int kMalformed = 8;
inline constexpr int kNoMemory = 9;
inline constexpr int kBadFile = 11;
inline constexpr int kWrongTarget = 12;
} // namespace FirmwareError

// States of the transfer, each shown on the progress display.
namespace FirmwareState {
inline constexpr int kIdle = 0;
inline constexpr int kVersionAsked = 1;
inline constexpr int kWaitingReady = 2;
inline constexpr int kDownloading = 3;
inline constexpr int kBurning = 4;
inline constexpr int kSucceeded = 5;
inline constexpr int kClosed = 6;
inline constexpr int kFailed = 7;
} // namespace FirmwareState

// The code's text ("Undefined error code!" for a code outside the table).
const char* FirmwareErrorText(int code);
// A text as the console may receive it: longer than 126 characters it is cut
// to its first 125, and every byte with bit 7 set becomes '?'.
std::string MakeProtocolText(const std::string& text);

// Carries the firmware image of an OFI file into one console over group 0x20,
// as a state machine driven by the console's replies (MIDI events) and the
// ticks of the event queue, showing every state on a progress display.
//
// It keeps the target's token and looks the console's devices up in the
// registry at every send and every event, so ports reopened under it need
// nothing from it. Replies count only when they arrive on the target's input.
// It sends through the registry's MIDI access, without the communicator.
//
// Begin, AttachToMixer and SendFinish may be called from the user-interface
// thread while events are delivered on the event-queue thread: one lock
// serialises them.
class CFirmwareReceiver : public CEventReceiver
{
public:
    // How long each step waits for the target's answer.
    static constexpr std::uint64_t kVersionDeadlineMilliseconds = 20'000;
    static constexpr std::uint64_t kStartDeadlineMilliseconds = 5'000;
    static constexpr std::uint64_t kPacketDeadlineMilliseconds = 20'000;
    static constexpr std::uint64_t kBurnDeadlineMilliseconds = 20'000;
    static constexpr std::uint64_t kPingDeadlineMilliseconds = 5'000;
    static constexpr std::uint8_t kPingByte = 0xFE;
    static constexpr std::uint8_t kNoPacket = 255;
    // Replies the console may send for one thing before the host gives up.
    static constexpr int kMaxRepeatRequests = 5;
    // A packet of fewer bytes has no room for data; one of more is not a block
    // size a console has.
    static constexpr std::uint32_t kMinBlockSize = 15;
    static constexpr std::uint32_t kMaxBlockSize = 65'536;

    // Registers on the queue for MIDI input (class 3) and ticks (class 2).
    // clearBusy is called whenever the transfer ends (FirmwareState::kSucceeded, kClosed and kFailed).
    CFirmwareReceiver(CMixerRegistry& registry, std::uint32_t queueId, CProgress* progress,
                      std::uint8_t acceptedDevice, std::function<void()> clearBusy = {});
    ~CFirmwareReceiver() override;

    // The console to talk to from now on.
    void AttachToMixer(tToken token);
    // Starts an update from the file, in FirmwareState::kIdle, kSucceeded,
    // kClosed and kFailed only; false when busy or the file cannot be used
    // (then kFailed, nothing sent). An empty path resets and gives true.
    bool Begin(const std::u16string& path, bool bootLoader, std::uint8_t device);
    // The same with an image read and checked before: a copy of it is sent,
    // whatever the file it came from holds by now.
    bool Begin(const COFIData& image, bool bootLoader, std::uint8_t device);
    // F0 mid dev 20 0B F7: the finish, which is also the restart of a console
    // from its boot loader. Arms no time-out.
    void SendFinish();

    void OnEvent(const CRefHandle<CEvent>& event) override;

    int GetState() const { return m_state.load(); }
    tToken GetTarget() const;
    // What the current transfer uses (complete from the ready reply on).
    struct CTransfer
    {
        std::uint32_t startAddress = 0;
        std::uint32_t imageSize = 0; // the layout's span
        std::uint32_t blockSize = 0; // the console's
        std::uint32_t payloadSize = 0;
        std::uint32_t packetCount = 0;
    };
    CTransfer Transfer() const;

    // Reads the OFI file with its block checksums into data: 0, or the error
    // code (6 the file would not open, 11 a storage or format error, 9 no
    // memory, 6 anything else).
    static int ReadImageFile(const std::u16string& path, COFIData& data);

private:
    // Everything below runs under m_mutex.
    // The start of Begin: false unless idle or ended; else the progress
    // display reset and shown, no image, FirmwareState::kIdle.
    bool StartOver(bool bootLoader, std::uint8_t device);
    // The end of Begin: the image as fill makes it (0, or the code of its
    // failure), checked; then the version request, or FirmwareState::kFailed
    // with nothing sent.
    bool BeginWithImage(const std::function<int(COFIData&)>& fill);
    void Reset();
    void FreeImage();
    void SetState(int state);
    void SetError(int code, int newState, bool fromConsole);
    int VerifyLayouts();
    // The awaited answer is overdue `milliseconds` from now.
    void Arm(std::uint64_t milliseconds);

    void OnTick(std::uint64_t now);
    void OnTimeout();
    void OnSysEx(int inputDevice, const std::uint8_t* message, int length);
    bool IsHandledInState(std::uint8_t command) const;
    void OnVersionReply(const std::uint8_t* message, int length);
    void OnReady(const std::uint8_t* message);
    void OnStartAgain(int inputDevice);
    bool IsStaleAcknowledgement(int state, std::uint8_t packet) const;
    void OnAcknowledged();
    void OnSendAgain(std::uint8_t packet);
    void OnBurnProgress(std::uint8_t percent);
    void CheckCancel();

    // Back to the first packet, the reader at that address.
    void RewindPackets(std::uint64_t firstAddress);
    bool PrepareTransfer();
    void TakeImageBytes(std::uint8_t* out, std::uint32_t count);

    void Send(const std::uint8_t* bytes, int length);
    void SendVersionRequest();
    void SendStart();
    void SendDataPacket();
    void SendBurn();
    void SendErrorReport(int code, const std::string& text);
    void SendFinishLocked();
    void SendPing();

    CMixerRegistry& m_registry;
    CMidiAccess& m_midi;
    const std::uint32_t m_queueId;
    CProgress* m_progress;
    const std::uint8_t m_acceptedDevice;
    std::function<void()> m_clearBusy;

    mutable std::mutex m_mutex;
    tToken m_target = kNoToken;
    std::atomic<int> m_state{FirmwareState::kIdle};

    std::unique_ptr<COFIData> m_image;
    COFIImageLayout m_layout;     // the one being sent
    COFIImageLayout m_mainLayout; // without the boot-loader images
    COFIImageLayout m_fullLayout; // with them
    bool m_bootLoader = false;
    std::uint8_t m_manufacturer = 0x4E;
    std::uint8_t m_device = 0x7F;
    std::uint16_t m_crc = 0;

    std::uint32_t m_startAddress = 0;
    std::uint32_t m_imageSize = 0;
    std::uint32_t m_blockSize = 0;
    std::uint32_t m_payloadSize = 0;
    std::uint32_t m_packetCount = 0;
    std::vector<std::uint8_t> m_packet;
    int m_packetLength = 0;
    std::vector<std::uint8_t> m_payload;
    std::uint32_t m_taken = 0;
    std::uint32_t m_packetIndex = 0;
    std::uint8_t m_lastBuilt = kNoPacket;
    bool m_allTaken = false;
    bool m_allAcknowledged = false;
    int m_sendAgainCount = 0;
    int m_startAgainCount = 0;
    int m_lastBurnPercent = -1;

    // The reader: the sorted section it is in and the next address it gives.
    std::size_t m_section = 0;
    std::uint64_t m_address = 0;

    bool m_waiting = false;
    std::uint64_t m_deadline = 0;
    bool m_cancelSeen = false;
    bool m_firstTimeout = true;
    int m_restartCount = 0;
};
