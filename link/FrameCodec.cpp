/*
 * Encodes and decodes the byte forms of the console's system-exclusive frames. These are 7-bit
 * packing of bulk data in groups of seven, fixed-width 7-bit number fields, the XOR frame checksum
 * and header tests for incoming frames. None of the functions keeps state. The checksum helpers
 * inlined in the header call XorChecksum, and IsConsoleMessage ends with the frame checksum test.
 * The version-reply readers share ModelNameLength, so every field offset after the model name
 * shifts by that name's length byte.
 */
#include "link/FrameCodec.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// A packed group is seven data bytes plus one head byte holding their top bits.
constexpr int kGroupBytes = 7;
constexpr int kPackedGroupBytes = 8;

// Tests bytes 0, 1, 3 and 4 only, so byte 2 (the device) may be anything; the caller must make
// sure at least five bytes exist.
bool HasCardFrameHeader(const std::uint8_t* message)
{
    return message[0] == FrameByte::kSysExStart && message[1] == FrameByte::kManufacturer
        && message[3] == FrameByte::kGroupConsole && message[4] == FrameByte::kSubGroupCard;
}

// Byte offsets inside a version reply.
constexpr int kModelNameLengthAt = 15;
constexpr int kModelNameAt = 16;
constexpr int kVersionNumberAfterName = 23;
constexpr int kVersionTextLengthAfterName = 28;
constexpr int kVersionTextAfterName = 29;

// The model name length byte, or -1 when the reply is too short to hold it.
int ModelNameLength(int length, const std::uint8_t* reply)
{
    // Byte 15 exists only when the length is at least 16, so a length of 15 or less gives -1.
    if (!reply || length <= kModelNameLengthAt)
        return -1;
    return reply[kModelNameLengthAt];
}

std::string ReadField(int length, const std::uint8_t* reply, int offset, int count)
{
    // Gives an empty string when the field would run past the length, e.g. offset 16 with count 10
    // in a 20-byte reply.
    if (offset < 0 || count < 0 || offset + count > length)
        return {};
    return std::string(reinterpret_cast<const char*>(reply + offset), static_cast<std::size_t>(count));
}

} // namespace

int Pack7Bit(const std::uint8_t* source, std::uint8_t* destination, int count)
{
    if (!source || !destination || count < 1)
        return 0;
    int written = 0;
    // Each pass takes up to seven source bytes and the last group may be shorter, e.g. 10 bytes
    // pack as a full group of 8 plus a group of 4.
    for (int offset = 0; offset < count; offset += kGroupBytes) {
        const int k = std::min(kGroupBytes, count - offset);
        std::uint8_t head = 0;
        for (int i = 0; i < k; ++i) {
            const std::uint8_t byte = source[offset + i];
            // Byte i's bit 7 lands at bit 6 - i of the head, so the first byte owns bit 6 and the
            // head itself stays below 0x80.
            head |= static_cast<std::uint8_t>((byte >> 7) << (6 - i));
            destination[written + 1 + i] = byte & 0x7F;
        }
        destination[written] = head;
        written += k + 1;
    }
    return written;
}

int Unpack7Bit(const std::uint8_t* packed, std::uint8_t* destination, int count)
{
    if (!packed || !destination || count < 2)
        return 0;
    int written = 0;
    // Each packed group of up to eight bytes yields one byte fewer; a trailing group of a single
    // byte is only a head and yields nothing.
    for (int offset = 0; offset < count; offset += kPackedGroupBytes) {
        const int k = std::min(kPackedGroupBytes, count - offset);
        const std::uint8_t head = packed[offset];
        for (int i = 1; i < k; ++i)
            destination[written + i - 1] = static_cast<std::uint8_t>(((head << i) & 0x80) | packed[offset + i]);
        written += k - 1;
    }
    return written;
}

int Packed7BitSize(int dataBytes)
{
    if (dataBytes < 1)
        return 0;
    const int rest = dataBytes % kGroupBytes;
    // For 10 data bytes: one full group gives 8, and the 3 left over need 4 more, so 12.
    return (dataBytes / kGroupBytes) * kPackedGroupBytes + (rest ? rest + 1 : 0);
}

int Unpacked7BitSize(int packedBytes)
{
    if (packedBytes < 2)
        return 0;
    const int rest = packedBytes % kPackedGroupBytes;
    // The inverse of Packed7BitSize: 12 packed bytes give 7 + (4 - 1) = 10.
    return (packedBytes / kPackedGroupBytes) * kGroupBytes + (rest ? rest - 1 : 0);
}

int EncodeValue16(std::uint16_t value, std::uint8_t* out)
{
    // Carries bits 15..9, then 8..2, then 1..0 (at bits 6..5). E.g. 4660 gives 9, 13, 0, and
    // DecodeValue16 returns 9<<9 | 13<<2 = 4660.
    out[0] = (value >> 9) & 0x7F;
    out[1] = (value >> 2) & 0x7F;
    out[2] = static_cast<std::uint8_t>((value & 0x03) << 5);
    return 3;
}

std::uint16_t DecodeValue16(const std::uint8_t* in)
{
    return static_cast<std::uint16_t>((in[0] << 9) | (in[1] << 2) | (in[2] >> 5));
}

int EncodeValue32(std::uint32_t value, std::uint8_t* out)
{
    // Carries bits 31..25, 24..18, 17..11, 10..4, and 3..0 at bits 6..3 of the last byte, so every
    // output byte stays below 0x80.
    out[0] = (value >> 25) & 0x7F;
    out[1] = (value >> 18) & 0x7F;
    out[2] = (value >> 11) & 0x7F;
    out[3] = (value >> 4) & 0x7F;
    out[4] = static_cast<std::uint8_t>((value & 0x0F) << 3);
    return 5;
}

std::uint32_t DecodeValue32(const std::uint8_t* in)
{
    // The first four bytes pass through a 7-bit mask; the low four bits come from the top of the
    // fifth byte.
    return (std::uint32_t{in[0] & 0x7Fu} << 25) | (std::uint32_t{in[1] & 0x7Fu} << 18)
           | (std::uint32_t{in[2] & 0x7Fu} << 11) | (std::uint32_t{in[3] & 0x7Fu} << 4) | (in[4] >> 3);
}

std::uint8_t XorChecksum(int count, const std::uint8_t* bytes)
{
    if (!bytes || count <= 0)
        return 0;
    // Words of eight bytes, four side by side, folded into one byte at the
    // end: XOR does not care which byte of a word each one sat in.
    const auto wordAt = [bytes](int at) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + at, sizeof word);
        return word;
    };
    std::uint64_t a = 0, b = 0, c = 0, d = 0;
    int i = 0;
    // Takes sixty-four bytes per pass, two words into each of four accumulators; the 32-byte loop
    // and the single-word loop then take what remains in whole words.
    for (; i + 64 <= count; i += 64) {
        a ^= wordAt(i) ^ wordAt(i + 32);
        b ^= wordAt(i + 8) ^ wordAt(i + 40);
        c ^= wordAt(i + 16) ^ wordAt(i + 48);
        d ^= wordAt(i + 24) ^ wordAt(i + 56);
    }
    for (; i + 32 <= count; i += 32) {
        a ^= wordAt(i);
        b ^= wordAt(i + 8);
        c ^= wordAt(i + 16);
        d ^= wordAt(i + 24);
    }
    std::uint64_t words = a ^ b ^ c ^ d;
    for (; i + 8 <= count; i += 8)
        words ^= wordAt(i);
    // The last bytes as the top of the word that ends with them (the bytes
    // before them, taken already, shifted out), when there is such a word.
    if (i < count && count >= 8) {
        // E.g. count 11 after one word (i = 8): taken is 40, and the word covering bytes 3..10 is
        // shifted so only bytes 8..10 remain. Below eight bytes no such word fits, and the byte
        // loop takes the rest.
        const int taken = 8 * (8 - (count - i));
        const std::uint64_t last = wordAt(count - 8);
        words ^= std::endian::native == std::endian::little ? last >> taken : last << taken;
        i = count;
    }
    // Folding the halves XORs all eight bytes of the word into its low byte.
    words ^= words >> 32;
    words ^= words >> 16;
    words ^= words >> 8;
    auto sum = static_cast<std::uint8_t>(words);
    for (; i < count; ++i)
        sum ^= bytes[i];
    // The mask keeps the checksum below 0x80, as every data byte inside a system-exclusive frame
    // must be.
    return sum & 0x7F;
}

bool IsConsoleMessage(std::uint8_t expectedDevice, int length, const std::uint8_t* message,
                      std::uint8_t command, int minLength, int maxLength)
{
    // The length test guards every fixed index read below, up to byte 5.
    if (!message || length < 7)
        return false;
    if (message[1] != FrameByte::kManufacturer)
        return false;
    if (message[2] != FrameByte::kAnyDevice && message[2] != expectedDevice)
        return false;
    if (message[3] != FrameByte::kGroupConsole || message[4] != FrameByte::kSubGroupStream)
        return false;
    if (message[5] != command)
        return false;
    if (length < minLength || length > maxLength)
        return false;
    return HasValidFrameChecksum(message, length);
}

bool IsCommandReply(int length, const std::uint8_t* message)
{
    // Only the header bytes and the minimum length are tested here, not the checksum.
    return message && length >= kMinCommandReplyLength && HasCardFrameHeader(message);
}

int ReplyCommand(int length, const std::uint8_t* message)
{
    if (!message || length < 6 || !HasCardFrameHeader(message))
        return -1;
    return message[5];
}

void TrimTrailingSpaces(QString& text)
{
    // Scans back from the end, so a text of blanks only becomes empty.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QChar(u' '))
        --end;
    text.truncate(end);
}

std::string ReplyModelName(int length, const std::uint8_t* reply)
{
    const int nameLength = ModelNameLength(length, reply);
    if (nameLength < 0)
        return {};
    return ReadField(length, reply, kModelNameAt, nameLength);
}

std::uint32_t ReplyVersionNumber(int length, const std::uint8_t* reply)
{
    const int nameLength = ModelNameLength(length, reply);
    if (nameLength < 0)
        return 0;
    // The five number bytes start at 23 + L, where L is the model name length; e.g. L = 8 puts
    // them at 31..35 and needs a length of at least 36.
    const int at = kVersionNumberAfterName + nameLength;
    if (at + 5 > length)
        return 0;
    return DecodeValue32(reply + at);
}

std::string ReplyVersionText(int length, const std::uint8_t* reply)
{
    const int nameLength = ModelNameLength(length, reply);
    if (nameLength < 0)
        return {};
    const int countAt = kVersionTextLengthAfterName + nameLength;
    // The count byte sits at 28 + L; ReadField then checks that the text it announces ends inside
    // the message.
    if (countAt >= length)
        return {};
    return ReadField(length, reply, kVersionTextAfterName + nameLength, reply[countAt]);
}
