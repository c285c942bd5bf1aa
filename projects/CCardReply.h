#pragma once

#include <cstdint>
#include <string>

#include "link/FrameCodec.h"
#include "link/MixerToken.h"

// One reply of the card protocol as it arrived: F0 4E dd 21 00 letter data...
// cs F7, n bytes, with any device byte. Every field is read through this one
// reader, and only within the reply's data (bytes 6 to n-3): a field that does
// not fit whole counts as absent and reads as 0 or as an empty text.
class CCardReply
{
public:
    static constexpr int kMinLength = 8;
    static constexpr int kDataOffset = 6;
    static constexpr int kFirstLetter = 'A';
    static constexpr int kLastLetter = 'U';

    // The message must outlive the reader.
    CCardReply(const std::uint8_t* message, int length);

    // Long enough for a letter and a checksum, with bytes 0, 1, 3 and 4 F0 4E .. 21 00.
    bool IsWellFormed() const
    {
        return m_length >= kMinLength && m_message[0] == FrameByte::kSysExStart
               && m_message[1] == FrameByte::kManufacturer && m_message[3] == FrameByte::kGroupConsole
               && m_message[4] == FrameByte::kSubGroupCard;
    }
    // The 7-bit XOR of bytes 1 to n-3 equals byte n-2.
    bool HasValidChecksum() const { return m_length >= kMinLength && HasValidFrameChecksum(m_message, m_length); }

    // The small readers are inline: a transfer reads a few of them per packet.
    int Length() const { return m_length; }
    // Byte 5; 0 when the reply is too short to have one.
    int Letter() const { return m_length > 5 ? m_message[5] : 0; }

    // Whether bytes offset .. offset + count - 1 all lie within the data.
    bool Has(int offset, int count = 1) const
    {
        return offset >= kDataOffset && count >= 0 && offset + count <= DataEnd();
    }
    std::uint8_t Byte(int offset) const { return Has(offset) ? m_message[offset] : 0; }
    // The count bytes from offset; null unless all of them are within the data.
    const std::uint8_t* Data(int offset, int count) const { return Has(offset, count) ? m_message + offset : nullptr; }
    // The 5-byte form of a 32-bit value at offset; 0 unless all five are there.
    std::uint32_t Value32(int offset) const;
    // The text from offset up to its first zero byte, at most maxLength bytes,
    // cut where the data ends.
    std::string Text(int offset, int maxLength) const;

private:
    int DataEnd() const { return m_length - 2; }

    const std::uint8_t* m_message;
    int m_length;
};

// Fields of the status and transfer replies ('S', 'T', 'U', 'R', 'P', 'Q').
namespace CardReplyField {
inline constexpr int kSequenceOffset = 6;
inline constexpr int kPacketOffset = 7;
inline constexpr int kStatusCodeOffset = 8;
// A 'T' carries the 5-byte length L of its packed data, then the data; the
// whole frame is L + 15 bytes long.
inline constexpr int kDataLengthOffset = 8;
inline constexpr int kPackedDataOffset = 13;
inline constexpr int kDataPacketOverhead = 15;
} // namespace CardReplyField

// Fields and codes of the notices 'A': byte 6 the kind, byte 7 the sub-code
// of kNoticeOperationEnded.
namespace CardNotice {
inline constexpr int kNoticeKindOffset = 6;
inline constexpr int kNoticeSubCodeOffset = 7;
inline constexpr int kNoticeCardChanged = 0;
inline constexpr int kNoticeRestoreStepDone = 1;
inline constexpr int kNoticeListChanged = 2;
inline constexpr int kNoticeListChangedToo = 3;
inline constexpr int kNoticeOperationEnded = 4;
inline constexpr int kOperationEndedNormally = 0;
inline constexpr int kOperationCancelledOnConsole = 1;
} // namespace CardNotice
