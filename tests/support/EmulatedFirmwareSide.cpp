/*
 * Emulates the console's boot-loader end of a firmware transfer for tests. Receive sends each
 * group frame, by its command, to a handler. The handler checks the frame, asks Acting whether a
 * configured CFirmwareFault applies, and answers through Send. Send either queues the reply on the
 * console under kFirmwareReplyKey plus its command, or holds it until ReceiveRealTime sees a ping.
 * A start resets the transfer and sizes the span, packets fill it in order, a burn checks its
 * CRC-16 and copies it to the flash image, and a finish publishes the new version to the console
 * configuration.
 */
#include "tests/support/EmulatedFirmwareSide.h"

#include <algorithm>

#include "core/COFIImageLayout.h"
#include "link/FrameCodec.h"
#include "tests/support/EmulatedConsole.h"

namespace {

constexpr std::uint8_t kReplyDevice = 0x7F;
constexpr std::uint8_t kVersionRequest = 0x00;
constexpr std::uint8_t kStart = 0x02;
constexpr std::uint8_t kStartAgain = 0x03;
constexpr std::uint8_t kReady = 0x04;
constexpr std::uint8_t kDataPacket = 0x05;
constexpr std::uint8_t kAcknowledged = 0x06;
constexpr std::uint8_t kSendAgain = 0x07;
constexpr std::uint8_t kBurn = 0x08;
constexpr std::uint8_t kBurnProgress = 0x09;
constexpr std::uint8_t kError = 0x0A;
constexpr std::uint8_t kFinish = 0x0B;
// The transfer's version request carries this fixed token field.
constexpr std::uint8_t kTransferToken[] = {0x01, 0x02, 0x03, 0x04, 0x04};
// A start frame is this many bytes plus the text length in byte 20: F0, four header bytes, three
// five-byte values at 5, 10 and 15, the length byte and the last byte.
constexpr int kStartFixedLength = 22;
// F0, four header bytes, the packet number at 5, a five-byte length at 6, and two bytes after the
// packed data that starts at 11; the frame length minus this is the packed data length.
constexpr int kPacketOverhead = 13;
// The console's own error codes.
constexpr int kBadTransfer = 1;
constexpr int kFlashFailed = 2;
constexpr int kMalformed = 8;
// A span the emulation refuses to hold in memory.
constexpr std::uint32_t kLargestSpan = 64u * 1024 * 1024;

using EKind = CFirmwareFault::EKind;

} // namespace

// Only the shape and the command are checked here; the checksum is left to HasValidPacketChecksum.
bool CEmulatedFirmwareSide::IsDataPacket(const Bytes& frame)
{
    return frame.size() >= 6 && frame[0] == FrameByte::kSysExStart && frame[3] == FrameByte::kGroupSystem
           && frame[4] == kDataPacket;
}

// A frame shorter than a packet's fixed overhead fails before its checksum is looked at.
bool CEmulatedFirmwareSide::HasValidPacketChecksum(const Bytes& frame)
{
    return frame.size() >= static_cast<std::size_t>(kPacketOverhead)
           && HasValidFrameChecksum(frame.data(), static_cast<int>(frame.size()));
}

// The reply is the five head bytes, the data and F7, so an acknowledgement carrying one packet
// number is seven bytes long.
Bytes CEmulatedFirmwareSide::FirmwareReply(std::uint8_t command, const Bytes& data)
{
    Bytes reply(data.size() + 6, 0);
    const std::uint8_t head[] = {FrameByte::kSysExStart, FrameByte::kManufacturer, kReplyDevice,
                                 FrameByte::kGroupSystem, command};
    std::copy(std::begin(head), std::end(head), reply.begin());
    std::copy(data.begin(), data.end(), reply.begin() + 5);
    reply.back() = FrameByte::kSysExEnd;
    return reply;
}

// Each 32-bit value gets five data bytes: the capacity at 0 and the block size at 5.
Bytes CEmulatedFirmwareSide::ReadyReply(std::uint32_t capacity, std::uint32_t blockSize)
{
    Bytes data(10, 0);
    EncodeValue32(capacity, data.data());
    EncodeValue32(blockSize, data.data() + 5);
    return FirmwareReply(kReady, data);
}

// The data holds the code, a length byte that counts the text and its ending zero, the text, and
// the zero left by the initial fill. A code above 127 keeps only its low seven bits, so 130 is
// sent as 2.
Bytes CEmulatedFirmwareSide::ErrorReply(int code)
{
    const std::string text = "BL error";
    Bytes data(text.size() + 3, 0);
    data[0] = static_cast<std::uint8_t>(code & 0x7F);
    data[1] = static_cast<std::uint8_t>(text.size() + 1);
    std::copy(text.begin(), text.end(), data.begin() + 2);
    return FirmwareReply(kError, data);
}

// Like the error code, the percent keeps only its low seven bits.
Bytes CEmulatedFirmwareSide::BurnProgressReply(int percent)
{
    return FirmwareReply(kBurnProgress, {static_cast<std::uint8_t>(percent & 0x7F)});
}

// Walks the faults in configuration order and returns the first one that matches the step and
// kind, has nth 0 or equal to the occurrence, and still has turns left. The seen and served fields
// carry a fault's progress between calls, and a new occurrence resets served. Example: a
// kSendAgain with nth 3 and count 2 answers the third packet's first two arrivals and lets the
// third arrival through, because a resent packet keeps the same occurrence.
CFirmwareFault* CEmulatedFirmwareSide::Acting(CEmulatedConsole& console, EFirmwareStep step, EKind kind,
                                              int occurrence)
{
    for (CFirmwareFault& fault : console.Config().firmware.faults) {
        if (fault.step != step || fault.kind != kind || (fault.nth != 0 && fault.nth != occurrence))
            continue;
        if (fault.seen != occurrence) {
            fault.seen = occurrence;
            fault.served = 0;
        }
        // Asking again repeats `count` times; every other fault acts once an occurrence.
        const int times = kind == EKind::kSendAgain || kind == EKind::kStartAgain ? fault.count : 1;
        if (fault.served >= times)
            continue;
        ++fault.served;
        return &fault;
    }
    return nullptr;
}

// Each handler calls this before any reply, so the silence also covers malformed and error
// replies; Receive clears m_holding once the handler returns.
void CEmulatedFirmwareSide::HoldIfSilent(CEmulatedConsole& console, EFirmwareStep step, int occurrence)
{
    m_holding = Acting(console, step, EKind::kSilentUntilPing, occurrence) != nullptr;
}

void CEmulatedFirmwareSide::Send(CEmulatedConsole& console, Bytes reply, std::uint64_t due)
{
    if (m_holding) {
        m_heldForPing.push_back(std::move(reply));
        return;
    }
    // The key lets a console fault rule pick out a firmware reply by its command byte at index 4.
    const int key = kFirmwareReplyKey + reply[4];
    console.Reply(std::move(reply), key, due);
}

void CEmulatedFirmwareSide::ReceiveRealTime(CEmulatedConsole& console, std::uint8_t status, std::uint64_t now)
{
    // Only FE counts as a ping; other real-time bytes change nothing.
    if (status != 0xFE)
        return;
    ++m_pings;
    std::vector<Bytes> held;
    // Swapping the queue out first releases each held reply once. Outside Receive m_holding is
    // false, so Send passes the replies straight to the console, all due now.
    held.swap(m_heldForPing);
    for (Bytes& reply : held)
        Send(console, std::move(reply), now);
}

// Returns false for frames that are too short, of another group, or version requests without the
// transfer's form, so the console answers those itself. An error report from the host ends the
// transfer with no reply. A finish of any length other than six is taken but ignored.
bool CEmulatedFirmwareSide::Receive(CEmulatedConsole& console, const Bytes& frame, std::uint64_t now)
{
    if (frame.size() < 6 || frame[3] != FrameByte::kGroupSystem)
        return false;
    const auto n = static_cast<int>(frame.size());
    switch (frame[4]) {
    case kVersionRequest:
        if (n != 12 || frame[5] != 0x01 || !std::equal(std::begin(kTransferToken), std::end(kTransferToken),
                                                       frame.begin() + 6))
            return false; // the search and the registry's requests
        OnVersionRequest(console, frame, now);
        break;
    case kStart:
        OnStart(console, frame, now);
        break;
    case kDataPacket:
        OnPacket(console, frame, now);
        break;
    case kBurn:
        OnBurn(console, frame, now);
        break;
    case kError:
        ++m_errorReports;
        m_transferring = false;
        break;
    case kFinish:
        if (n == 6)
            OnFinish(console);
        break;
    default:
        return false;
    }
    // Holding lasts for one arrival: replies to later frames go out normally unless their own step
    // is silent.
    m_holding = false;
    return true;
}

void CEmulatedFirmwareSide::OnVersionRequest(CEmulatedConsole& console, const Bytes& frame, std::uint64_t now)
{
    // Each version request is a new occurrence, counted from 1.
    const int occurrence = ++m_versionArrivals;
    HoldIfSilent(console, EFirmwareStep::kVersion, occurrence);
    if (const CFirmwareFault* fault = Acting(console, EFirmwareStep::kVersion, EKind::kError, occurrence)) {
        Send(console, ErrorReply(fault->code), now);
        return;
    }
    // The console builds its usual version reply for the boot loader from the token field decoded
    // as a 32-bit value. Byte 2 is then rewritten so the reply carries the boot loader's device
    // byte.
    Bytes reply = console.VersionReply(kProgramBootLoader, DecodeValue32(frame.data() + 6));
    reply[2] = kReplyDevice;
    Send(console, std::move(reply), now);
}

void CEmulatedFirmwareSide::OnStart(CEmulatedConsole& console, const Bytes& frame, std::uint64_t now)
{
    ++m_starts;
    // A start that follows a start-again keeps the same occurrence, so a kStartAgain fault with
    // count 2 answers two starts with start-again and lets the third reach ready.
    if (!m_startAskedAgain)
        ++m_startOccurrence;
    m_startAskedAgain = false;
    const int occurrence = m_startOccurrence;
    HoldIfSilent(console, EFirmwareStep::kStart, occurrence);
    const auto n = static_cast<int>(frame.size());
    // Example: 6 in byte 20 needs a 28-byte frame. Any other length, or a frame under 22 bytes, is
    // answered as malformed before any fault is consulted.
    if (n < kStartFixedLength || n != frame[20] + kStartFixedLength) {
        Send(console, ErrorReply(kMalformed), now);
        return;
    }
    if (const CFirmwareFault* fault = Acting(console, EFirmwareStep::kStart, EKind::kError, occurrence)) {
        Send(console, ErrorReply(fault->code), now);
        return;
    }
    if (Acting(console, EFirmwareStep::kStart, EKind::kStartAgain, occurrence)) {
        m_startAskedAgain = true;
        Send(console, FirmwareReply(kStartAgain), now);
        return;
    }
    const CEmulatedFirmwareConfig& config = console.Config().firmware;
    m_startAddress = DecodeValue32(frame.data() + 5);
    m_size = DecodeValue32(frame.data() + 10);
    m_buildNumber = DecodeValue32(frame.data() + 15);
    m_versionText.clear();
    // The text runs from byte 21 to its first zero and never takes in the frame's last byte.
    for (int i = 21; i < n - 1 && frame[static_cast<std::size_t>(i)] != 0; ++i)
        m_versionText.push_back(static_cast<char>(frame[static_cast<std::size_t>(i)]));
    m_span.clear();
    // A size above the capacity or the emulation's limit leaves the span empty, so any packet
    // carrying data is refused and the burn fails as incomplete.
    if (m_size <= config.capacity && m_size <= kLargestSpan)
        m_span.assign(m_size, 0);
    // Each good start restarts the transfer: packet numbering from 0, nothing received, no burn
    // yet.
    m_offset = 0;
    m_expected = 0;
    m_transferring = true;
    m_burned = false;
    // The boot loader takes over for the transfer.
    console.Config().runsBootLoader = true;
    Send(console, ReadyReply(config.capacity, config.blockSize), now);
}

void CEmulatedFirmwareSide::OnPacket(CEmulatedConsole& console, const Bytes& frame, std::uint64_t now)
{
    const auto n = static_cast<int>(frame.size());
    const std::uint8_t number = frame[5];
    const std::uint8_t expected = static_cast<std::uint8_t>(m_expected & 0x7F);
    // The occurrence is the expected packet's index plus one, so every arrival of one packet,
    // resends included, shares an occurrence.
    const int occurrence = static_cast<int>(m_expected) + 1;
    HoldIfSilent(console, EFirmwareStep::kPacket, occurrence);
    if (!m_transferring) {
        Send(console, ErrorReply(kBadTransfer), now);
        return;
    }
    // Numbers wrap at 128. After index 127, m_expected is 128 and the next number is 0, yet a
    // resend of 127 still matches here, before the number check would refuse it.
    if (m_expected > 0 && number == static_cast<std::uint8_t>((m_expected - 1) & 0x7F)) {
        // The host missed the acknowledgement and sent the packet once more.
        Send(console, FirmwareReply(kAcknowledged, {number}), now);
        return;
    }
    if (number != expected) {
        Send(console, ErrorReply(kBadTransfer), now);
        return;
    }
    // The five-byte length at 6 must equal the packed bytes present. A wrong length or checksum
    // asks for the same packet again instead of ending the transfer.
    const bool lengthOk = n >= kPacketOverhead && DecodeValue32(frame.data() + 6) == static_cast<std::uint32_t>(n - kPacketOverhead);
    if (!lengthOk || !HasValidPacketChecksum(frame)) {
        Send(console, FirmwareReply(kSendAgain, {number}), now);
        return;
    }
    if (const CFirmwareFault* fault = Acting(console, EFirmwareStep::kPacket, EKind::kError, occurrence)) {
        Send(console, ErrorReply(fault->code), now);
        return;
    }
    if (Acting(console, EFirmwareStep::kPacket, EKind::kSendAgain, occurrence)) {
        Send(console, FirmwareReply(kSendAgain, {number}), now);
        return;
    }
    if (Acting(console, EFirmwareStep::kPacket, EKind::kSendAgainOther, occurrence)) {
        // Adding 127 modulo 128 names the packet before: number 0 gives 127, and 5 gives 4.
        Send(console, FirmwareReply(kSendAgain, {static_cast<std::uint8_t>((number + 127) & 0x7F)}), now);
        return;
    }
    const int packed = n - kPacketOverhead;
    Bytes data(static_cast<std::size_t>(Unpacked7BitSize(packed)) + 1, 0);
    const int count = Unpack7Bit(frame.data() + 11, data.data(), packed);
    // Summed in 64 bits so offset plus count cannot wrap; the span's size (the announced size, or
    // 0 when it was refused) bounds the data.
    if (static_cast<std::uint64_t>(m_offset) + static_cast<std::uint64_t>(count) > m_span.size()) {
        Send(console, ErrorReply(kBadTransfer), now);
        return;
    }
    // Each packet lands at the running offset, so the image is rebuilt only from packets taken in
    // order.
    std::copy_n(data.begin(), count, m_span.begin() + m_offset);
    m_offset += static_cast<std::uint32_t>(count);
    ++m_expected;
    Send(console, FirmwareReply(kAcknowledged, {number}), now);
}

void CEmulatedFirmwareSide::OnBurn(CEmulatedConsole& console, const Bytes& frame, std::uint64_t now)
{
    const int occurrence = ++m_burnArrivals;
    HoldIfSilent(console, EFirmwareStep::kBurn, occurrence);
    // A burn frame is nine bytes, with the CRC-16 in the two bytes at 5.
    if (frame.size() != 9) {
        Send(console, ErrorReply(kMalformed), now);
        return;
    }
    if (const CFirmwareFault* fault = Acting(console, EFirmwareStep::kBurn, EKind::kError, occurrence)) {
        Send(console, ErrorReply(fault->code), now);
        return;
    }
    const std::uint16_t crc = DecodeValue16(frame.data() + 5);
    // Complete means the transfer is live, every announced byte arrived and the span was allocated
    // at that size. The CRC is then computed from 0 over the whole span.
    const bool complete = m_transferring && m_offset == m_size && m_span.size() == m_size;
    if (!complete || COFIImageLayout::UpdateCrc16(0, m_span.data(), m_span.size()) != crc) {
        Send(console, ErrorReply(kFlashFailed), now);
        return;
    }
    // A repeated burn reports the same percent count times, intervalMicroseconds apart, and never
    // copies the span to flash, so HasBurned stays false.
    if (const CFirmwareFault* fault = Acting(console, EFirmwareStep::kBurn, EKind::kRepeatBurn, occurrence)) {
        for (int i = 0; i < fault->count; ++i)
            Send(console, BurnProgressReply(fault->code), now + static_cast<std::uint64_t>(i) * fault->intervalMicroseconds);
        return;
    }
    // Only here does the flash image change; every configured percent goes out at once, in order.
    m_flash = m_span;
    m_burned = true;
    for (const int percent : console.Config().firmware.burnPercents)
        Send(console, BurnProgressReply(percent), now);
}

// Runs only for a six-byte finish. The version text and build number become the console's main
// version only after a good burn, while the transfer ends and the console leaves the boot loader
// either way.
void CEmulatedFirmwareSide::OnFinish(CEmulatedConsole& console)
{
    ++m_finishes;
    CEmulatedConsoleConfig& config = console.Config();
    if (m_burned) {
        config.mainVersionText = m_versionText;
        config.mainVersionNumber = m_buildNumber;
    }
    m_transferring = false;
    config.runsBootLoader = false;
}
