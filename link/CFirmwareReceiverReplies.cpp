// The firmware receiver's side of the console's replies: which ones each
// state takes, and what each does to the transfer.

#include "link/CFirmwareReceiver.h"

#include <algorithm>
#include <optional>

#include <QString>

#include "core/CProgress.h"
#include "core/StringConversions.h"
#include "link/CFirmwareUpdater.h"
#include "link/CMixerRegistry.h"
#include "link/CProjectEvent.h"
#include "link/FrameCodec.h"
#include "link/SysExEvent.h"
#include "link/VersionMessages.h"

namespace {

constexpr std::uint8_t kAnyDevice = FrameByte::kAnyDevice;
// Burn progress at this percentage ends the burn; lower values only move the progress display.
constexpr int kFullBurn = 100;

// Accepted length of a whole reply frame for one command; both bounds are inclusive.
struct CReplyLength
{
    std::uint8_t command;
    int minimum;
    int maximum;
};

constexpr CReplyLength kReplyLengths[] = {
    {FirmwareCommand::kVersionReply, kMinVersionReplyLength, kMaxVersionReplyLength},
    {FirmwareCommand::kStartAgain, 6, 6},
    {FirmwareCommand::kReady, 16, 16},
    {FirmwareCommand::kAcknowledged, 7, 7},
    {FirmwareCommand::kSendAgain, 7, 7},
    {FirmwareCommand::kBurnProgress, 7, 7},
    {FirmwareCommand::kError, 8, 135},
};

// Linear lookup in kReplyLengths; a command with no entry has no valid length and gives false. For
// example, an acknowledgement must be exactly 7 bytes and an error reply 8 to 135.
bool HasReplyLength(std::uint8_t command, int length)
{
    for (const CReplyLength& entry : kReplyLengths)
        if (entry.command == command)
            return length >= entry.minimum && length <= entry.maximum;
    return false;
}

} // namespace

// The commands each state listens to at all. These sets are wider than what each state expects: a
// listed reply that is wrong for the state reaches OnSysEx's expectation check and fails the
// transfer. An unlisted one, such as a version reply after the version was already answered, is
// silently ignored. An error reply is taken in every state, including those under the default
// case.
bool CFirmwareReceiver::IsHandledInState(std::uint8_t command) const
{
    using namespace FirmwareCommand;
    if (command == kError)
        return true;
    switch (m_state.load()) {
    case FirmwareState::kVersionAsked:
        return command == kVersionReply || command == kStartAgain || command == kReady || command == kAcknowledged
               || command == kSendAgain || command == kBurnProgress;
    case FirmwareState::kWaitingReady:
    case FirmwareState::kDownloading:
    case FirmwareState::kBurning:
        return command == kStartAgain || command == kReady || command == kAcknowledged || command == kSendAgain
               || command == kBurnProgress;
    default:
        return false;
    }
}

// Entry point for each incoming SysEx frame: it filters by port, manufacturer, device and group,
// then by state and length, and dispatches to one handler per reply.
void CFirmwareReceiver::OnSysEx(int inputDevice, const std::uint8_t* message, int length)
{
    using namespace FirmwareCommand;
    // Six bytes is the least that holds the command at index 4 and the parameter at index 5, both
    // read below.
    if (length < 6 || !IsWholeSysEx(message, length))
        return;
    // Another console's replies are not the target's.
    if (m_target == kNoToken || inputDevice != m_registry.InputDeviceOf(m_target))
        return;
    // Byte 1 is the manufacturer, byte 2 the device (the any-device value or the one this receiver
    // accepts), byte 3 the system group.
    if (message[1] != m_manufacturer || (message[2] != kAnyDevice && message[2] != m_acceptedDevice)
        || message[3] != FrameByte::kGroupSystem)
        return;
    const std::uint8_t command = message[4];
    if (!IsHandledInState(command))
        return;
    // Only commands this state handles get here, so a bad length on one of them counts as a broken
    // reply and ends the transfer, unlike an unrelated command.
    if (!HasReplyLength(command, length)) {
        SetError(FirmwareError::kMalformed, FirmwareState::kFailed, false);
        return;
    }
    // Byte 5 of an error reply is the console's error code, passed on as the failure reason.
    if (command == kError) {
        SetError(message[5], FirmwareState::kFailed, true);
        return;
    }

    const int state = m_state.load();
    // A repeated acknowledgement is dropped before the expectation check, so it neither fails the
    // transfer during the burn nor advances the packet index.
    if (command == kAcknowledged && IsStaleAcknowledgement(state, message[5]))
        return;
    // Each reply is expected in exactly one state; for example, a ready that arrives while the
    // version is still being asked fails with kUnexpectedMessage.
    const bool expected = (state == FirmwareState::kVersionAsked && command == kVersionReply)
                          || (state == FirmwareState::kWaitingReady && (command == kReady || command == kStartAgain))
                          || (state == FirmwareState::kDownloading
                              && (command == kAcknowledged || command == kSendAgain))
                          || (state == FirmwareState::kBurning && command == kBurnProgress);
    if (!expected) {
        SetError(FirmwareError::kUnexpectedMessage, FirmwareState::kFailed, false);
        return;
    }
    switch (command) {
    case kVersionReply:
        OnVersionReply(message, length);
        break;
    case kReady:
        OnReady(message);
        break;
    case kStartAgain:
        OnStartAgain(inputDevice);
        break;
    case kAcknowledged:
        OnAcknowledged();
        break;
    case kSendAgain:
        OnSendAgain(message[5]);
        break;
    case kBurnProgress:
        OnBurnProgress(message[5]);
        break;
    default:
        break;
    }
}

// Checks that the image is for this console's model and chooses which layout is sent. It then
// fixes the start address, size and CRC that the start frame and the burn carry, and sends the
// start.
void CFirmwareReceiver::OnVersionReply(const std::uint8_t* message, int length)
{
    const COFIHeaderInfo& header = m_image->header;
    const std::uint8_t imageModel[] = {header.familyCodeHigh, header.familyCodeLow, header.memberCodeHigh,
                                       header.memberCodeLow};
    // Bytes 11 to 14 of the reply hold the console's four model bytes, compared in the order
    // family high, family low, member high, member low.
    if (!std::equal(std::begin(imageModel), std::end(imageModel), message + 11)) {
        SetError(FirmwareError::kWrongTarget, FirmwareState::kFailed, false);
        return;
    }
    const std::optional<CVersionReply> reply = ReadVersionReplyFields(message, length);
    // An unreadable reply gives an empty text, which on its own never selects the boot-loader
    // layout.
    const std::string consoleText = reply ? reply->versionText : std::string();
    // Versions are compared as numbers, so "BL1.20" and "1.20" are the same.
    const bool bootLoader =
        m_bootLoader || header.forceBootLoaderUpdate
        || (!consoleText.empty() && IsOtherVersion(consoleText, WideToNarrow(header.bootLoaderVersion)));
    // The full layout includes the boot-loader images. The choice must be made before SendStart,
    // which sends the address and size taken here.
    m_layout = bootLoader ? m_fullLayout : m_mainLayout;
    m_startAddress = m_layout.FirstAddress();
    m_imageSize = static_cast<std::uint32_t>(m_layout.Span());
    m_crc = m_layout.Crc16();
    SetState(FirmwareState::kWaitingReady);
    SendStart();
}

// From byte 5 on is the console's capacity and from byte 10 on its block size, each as a five-byte
// encoded value.
void CFirmwareReceiver::OnReady(const std::uint8_t* message)
{
    const std::uint32_t capacity = DecodeValue32(message + 5);
    const std::uint32_t blockSize = DecodeValue32(message + 10);
    if (capacity < m_imageSize) {
        SetError(FirmwareError::kImageTooBig, FirmwareState::kFailed, false);
        return;
    }
    if (blockSize < kMinBlockSize || blockSize > kMaxBlockSize) {
        SetError(FirmwareError::kMalformed, FirmwareState::kFailed, false);
        return;
    }
    m_blockSize = blockSize;
    if (!PrepareTransfer()) {
        SetError(FirmwareError::kNoMemory, FirmwareState::kFailed, false);
        return;
    }
    // SendDataPacket can fail the transfer, so the state moves to downloading only if it is still
    // waiting for ready.
    SendDataPacket();
    if (m_state.load() == FirmwareState::kWaitingReady)
        SetState(FirmwareState::kDownloading);
}

// The console asked to start over: the request is counted against kMaxRepeatRequests, reported to
// the application with that console's token, and answered with the start frame again.
void CFirmwareReceiver::OnStartAgain(int inputDevice)
{
    if (++m_startAgainCount > kMaxRepeatRequests) {
        SetError(FirmwareError::kTimedOut, FirmwareState::kFailed, false);
        return;
    }
    PostToApplication(new CProjectEvent(CProjectEvent::kFirmwareResendRequest, QStringLiteral("kFirmwareResendReq"),
                                        0, m_registry.TokenOfInputDevice(inputDevice)));
    SendStart();
}

// An acknowledgement the console repeated: one naming a packet before the
// current one, or any once every packet was acknowledged and the burn runs.
// Counting those as new would send the burn before the last packet was taken.
bool CFirmwareReceiver::IsStaleAcknowledgement(int state, std::uint8_t packet) const
{
    if (state == FirmwareState::kBurning)
        return true;
    if (state != FirmwareState::kDownloading || packet == m_lastBuilt)
        return false;
    // Distance back from the last built packet, taken modulo 128 because packet numbers wrap: last
    // built 2 and packet 127 give 3. The packet counts as stale when it lies no further back than
    // the packets sent so far, capped at 127. With packet index 1, an acknowledgement of packet 0
    // against last built 1 is stale.
    const std::uint32_t back = (m_lastBuilt - packet) & 0x7F;
    return back <= std::min<std::uint32_t>(m_packetIndex, 0x7F);
}

// While image bytes remain, an acknowledgement moves on to the next packet number. Once the last
// packet was taken (m_allTaken), it starts the burn and frees both transfer buffers, which the
// burn does not use.
void CFirmwareReceiver::OnAcknowledged()
{
    if (!m_allTaken) {
        ++m_packetIndex;
        SendDataPacket();
        return;
    }
    m_allAcknowledged = true;
    // Reset so that the console's first progress report, even 0, counts as new.
    m_lastBurnPercent = -1;
    SetState(FirmwareState::kBurning);
    SendBurn();
    m_packet = {};
    m_payload = {};
}

void CFirmwareReceiver::OnSendAgain(std::uint8_t packet)
{
    // Only the packet last built can be sent again; the console naming any
    // other has lost the thread of the transfer.
    if (packet != m_lastBuilt || ++m_sendAgainCount > kMaxRepeatRequests) {
        SetError(FirmwareError::kResendFailed, FirmwareState::kFailed, false);
        return;
    }
    // The number matches the last one built, so SendDataPacket resends the stored frame instead of
    // reading more of the image.
    SendDataPacket();
}

void CFirmwareReceiver::OnBurnProgress(std::uint8_t percent)
{
    // A console repeating itself must not hold the update (and the program) forever.
    if (percent <= m_lastBurnPercent)
        return;
    m_lastBurnPercent = percent;
    // Each new percentage restarts the burn deadline, so a burn stays alive as long as it
    // advances.
    Arm(kBurnDeadlineMilliseconds);
    // The burn fills the upper half of the display: 40 percent shows as 70.
    if (percent < kFullBurn) {
        if (m_progress)
            m_progress->SetProgress(50.0f + static_cast<float>(percent) / 2.0f);
        return;
    }
    // A full burn reported before every packet was acknowledged is not taken as success.
    if (!m_allAcknowledged)
        return;
    // The finish frame is sent without taking m_mutex, unlike SendFinish; the transfer then ends
    // in the succeeded state.
    SendFinishLocked();
    SetError(FirmwareError::kGeneral, FirmwareState::kSucceeded, false);
}
