/*
 * Plays the console's side of the host's data packets. CEmulatedReceivedBytes keeps a reception's
 * bytes in a store shared by its copies, in fixed blocks until Whole joins them. The receiver's
 * Start opens a session and answers with 'R'. Each 'T' then has its length checked and its number
 * and faults applied in Acknowledge, which only on acceptance unpacks the data, keeps or forwards
 * them and advances the expected number. A closing 'U' ends the session and hands the bytes to
 * onReceived.
 */
#include "tests/support/EmulatedCardFileReceiver.h"

#include <algorithm>
#include <ostream>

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
    // The sequence byte, then the five bytes that EncodeValue32 writes for the value.
    Bytes data{sequence};
    std::uint8_t encoded[5];
    EncodeValue32(value, encoded);
    data.insert(data.end(), encoded, encoded + 5);
    return data;
}

} // namespace

CEmulatedReceivedBytes::CEmulatedReceivedBytes()
    : m_store(std::make_shared<CStore>())
{
}

void CEmulatedReceivedBytes::Append(const std::uint8_t* bytes, std::size_t count)
{
    CStore& store = *m_store;
    // The size is counted first, on both paths.
    store.size += count;
    // Once Whole has joined the blocks, later bytes go straight onto the joined copy.
    if (!store.whole.empty()) {
        store.whole.insert(store.whole.end(), bytes, bytes + count);
        return;
    }
    while (count > 0) {
        if (store.blocks.empty() || store.blocks.back().size() == kBlockBytes) {
            store.blocks.emplace_back();
            // Reserved to the full block size, so a block never reallocates as it fills.
            store.blocks.back().reserve(kBlockBytes);
        }
        Bytes& block = store.blocks.back();
        const std::size_t taken = std::min(count, kBlockBytes - block.size());
        block.insert(block.end(), bytes, bytes + taken);
        bytes += taken;
        count -= taken;
    }
}

const Bytes& CEmulatedReceivedBytes::Whole() const
{
    CStore& store = *m_store;
    // Without blocks the bytes are already joined, or none have come.
    if (store.blocks.empty())
        return store.whole;
    // Each block is let go once copied: the stream is held about once
    // while it is put together.
    store.whole.reserve(store.size);
    for (Bytes& block : store.blocks) {
        store.whole.insert(store.whole.end(), block.begin(), block.end());
        Bytes().swap(block);
    }
    store.blocks.clear();
    return store.whole;
}

void PrintTo(const CEmulatedReceivedBytes& received, std::ostream* out)
{
    *out << received.Size() << " bytes {";
    // Whole joins the blocks if they aren't joined yet, and only the first 32 bytes are printed.
    const Bytes& bytes = received.Whole();
    for (std::size_t i = 0; i < std::min<std::size_t>(bytes.size(), 32); ++i)
        *out << (i ? ", " : " ") << static_cast<int>(bytes[i]);
    *out << (bytes.size() > 32 ? ", ... }" : " }");
}

CEmulatedCardFileReceiver::CReply CEmulatedCardFileReceiver::Start(std::uint8_t sequence, std::uint32_t readyValue)
{
    // Only the session's state is reset, while the packet and wrong-number counts carry over from
    // earlier sessions.
    m_sequence = sequence;
    m_expected = 0;
    m_framesSeen = 0;
    m_active = true;
    // A new stream: the last session's bytes stay with whoever kept them.
    m_received = CEmulatedReceivedBytes();
    return {'R', ReadyData(sequence, readyValue)};
}

CEmulatedCardFileReceiver::CReply CEmulatedCardFileReceiver::Status(std::uint8_t packet, std::uint8_t code,
                                                                    std::uint64_t delay) const
{
    return {'S', {m_sequence, packet, code}, delay};
}

const CFileReceiveFault* CEmulatedCardFileReceiver::FaultForFrame()
{
    // Every 'T' and 'U' advances the count, rejected frames included, and the first fault with
    // that nth applies.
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
    // The number is checked before any fault, so a wrong number gets status 9 and its content
    // isn't taken.
    if (number != m_expected) {
        ++m_wrongNumbers;
        return {Status(number, kCodeMalformed)};
    }
    // No reply, and the content isn't taken, so the same number is still expected.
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
    // Inactive sessions and frames too short for header and trailer get no reply and aren't
    // counted.
    if (!m_active || frame.size() < kDataOffset + kTrailerBytes)
        return {};
    ++m_packetsReceived;
    const std::uint8_t number = frame[kPacketNumberOffset];
    const CFileReceiveFault* fault = FaultForFrame();
    const int packedLength = static_cast<int>(DecodeValue32(frame.data() + kLengthOffset));
    // For a 25-byte frame the data carry 25 - 13 - 2 = 10 packed bytes, which must equal the
    // length the frame states.
    const int carried = static_cast<int>(frame.size() - kDataOffset - kTrailerBytes);
    if (packedLength != carried)
        return {Status(number, kCodeMalformed)};
    return Acknowledge(number, fault, [&] {
        Bytes unpacked(static_cast<std::size_t>(Unpacked7BitSize(packedLength)));
        // The buffer is sized for the packed length, and the count Unpack7Bit returns is what is
        // passed on.
        const int count = Unpack7Bit(frame.data() + kDataOffset, unpacked.data(), packedLength);
        if (onData)
            onData(unpacked.data(), static_cast<std::size_t>(count));
        else
            m_received.Append(unpacked.data(), static_cast<std::size_t>(count));
        // The expected number advances only when content is taken, so resends of a refused packet
        // keep their number.
        m_expected = static_cast<std::uint8_t>((m_expected + 1) % 128);
    });
}

std::vector<CEmulatedCardFileReceiver::CReply> CEmulatedCardFileReceiver::OnEndOfData(const Bytes& frame)
{
    // The frame must at least reach the number byte and the trailer.
    if (!m_active || frame.size() <= kPacketNumberOffset + kTrailerBytes)
        return {};
    const std::uint8_t number = frame[kPacketNumberOffset];
    return Acknowledge(number, FaultForFrame(), [&] {
        // The 'U' doesn't advance the expected number, and with onData set onReceived gets an
        // empty stream.
        m_active = false;
        if (onReceived)
            onReceived(m_received);
    });
}
