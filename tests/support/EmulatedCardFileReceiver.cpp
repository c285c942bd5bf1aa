#include "tests/support/EmulatedCardFileReceiver.h"

#include "link/FrameCodec.h"

namespace {

// Host 'T': sequence, packet number, packed length (5-byte value), packed data.
constexpr std::size_t kPacketNumberOffset = 7;
constexpr std::size_t kLengthOffset = 8;
constexpr std::size_t kDataOffset = 13;
// Checksum and F7.
constexpr std::size_t kTrailerBytes = 2;
constexpr std::uint8_t kCodeOk = 0;
constexpr std::uint8_t kCodeResend = 1;
constexpr std::uint8_t kCodeBusy = 2;
constexpr std::uint8_t kCodeMalformed = 9;

Bytes ReadyData(std::uint8_t sequence, std::uint32_t value)
{
    Bytes data{sequence};
    std::uint8_t encoded[5];
    EncodeValue32(value, encoded);
    data.insert(data.end(), encoded, encoded + 5);
    return data;
}

} // namespace

CEmulatedCardFileReceiver::CReply CEmulatedCardFileReceiver::Start(std::uint8_t sequence, std::uint32_t readyValue)
{
    m_sequence = sequence;
    m_expected = 0;
    m_framesSeen = 0;
    m_active = true;
    m_received.clear();
    return {'R', ReadyData(sequence, readyValue)};
}

CEmulatedCardFileReceiver::CReply CEmulatedCardFileReceiver::Status(std::uint8_t packet, std::uint8_t code,
                                                                    std::uint64_t delay) const
{
    return {'S', {m_sequence, packet, code}, delay};
}

const CFileReceiveFault* CEmulatedCardFileReceiver::FaultForFrame()
{
    ++m_framesSeen;
    for (const CFileReceiveFault& fault : m_faults)
        if (fault.nth == m_framesSeen)
            return &fault;
    return nullptr;
}

std::vector<CEmulatedCardFileReceiver::CReply> CEmulatedCardFileReceiver::Acknowledge(
    std::uint8_t number, const CFileReceiveFault* fault, const std::function<void()>& take)
{
    using EKind = CFileReceiveFault::EKind;
    if (number != m_expected) {
        ++m_wrongNumbers;
        return {Status(number, kCodeMalformed)};
    }
    if (fault && fault->kind == EKind::kNoAnswer)
        return {};
    if (fault && fault->kind == EKind::kStatusInstead && fault->code == kCodeResend)
        return {Status(number, kCodeResend)};
    if (fault && fault->kind == EKind::kStatusInstead && fault->code != kCodeBusy) {
        m_active = false;
        return {Status(number, static_cast<std::uint8_t>(fault->code))};
    }
    take();
    if (fault && fault->kind == EKind::kWrongNumber)
        return {Status(static_cast<std::uint8_t>((number + 1) % 128), kCodeOk)};
    if (fault && fault->kind == EKind::kStatusInstead)
        return {Status(number, kCodeBusy), Status(number, kCodeOk, fault->delayMicroseconds)};
    return {Status(number, kCodeOk)};
}

std::vector<CEmulatedCardFileReceiver::CReply> CEmulatedCardFileReceiver::OnDataPacket(const Bytes& frame)
{
    if (!m_active || frame.size() < kDataOffset + kTrailerBytes)
        return {};
    ++m_packetsReceived;
    const std::uint8_t number = frame[kPacketNumberOffset];
    const CFileReceiveFault* fault = FaultForFrame();
    const int packedLength = static_cast<int>(DecodeValue32(frame.data() + kLengthOffset));
    const int carried = static_cast<int>(frame.size() - kDataOffset - kTrailerBytes);
    if (packedLength != carried)
        return {Status(number, kCodeMalformed)};
    return Acknowledge(number, fault, [&] {
        Bytes unpacked(static_cast<std::size_t>(Unpacked7BitSize(packedLength)));
        const int count = Unpack7Bit(frame.data() + kDataOffset, unpacked.data(), packedLength);
        m_received.insert(m_received.end(), unpacked.begin(), unpacked.begin() + count);
        m_expected = static_cast<std::uint8_t>((m_expected + 1) % 128);
    });
}

std::vector<CEmulatedCardFileReceiver::CReply> CEmulatedCardFileReceiver::OnEndOfData(const Bytes& frame)
{
    if (!m_active || frame.size() <= kPacketNumberOffset + kTrailerBytes)
        return {};
    const std::uint8_t number = frame[kPacketNumberOffset];
    return Acknowledge(number, FaultForFrame(), [&] {
        m_active = false;
        if (onReceived)
            onReceived(m_received);
    });
}
