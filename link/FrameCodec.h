#pragma once

// The console's system-exclusive frame: F0 4E dd gg ss cmd data... cs F7.
// Stateless helpers that every builder and reader of console messages uses:
// the checksum, the fixed-width number forms, the 7-bit packing of bulk data
// and the small tests that recognise console frames on input.

#include <cstdint>
#include <string>

class QString;

namespace FrameByte {
inline constexpr std::uint8_t kSysExStart = 0xF0;
inline constexpr std::uint8_t kSysExEnd = 0xF7;
inline constexpr std::uint8_t kManufacturer = 0x4E;
// The host sends this device byte in every message.
inline constexpr std::uint8_t kAnyDevice = 0x7F;
inline constexpr std::uint8_t kGroupSystem = 0x20;
inline constexpr std::uint8_t kGroupConsole = 0x21;
inline constexpr std::uint8_t kSubGroupCard = 0x00;
inline constexpr std::uint8_t kSubGroupStream = 0x01;
} // namespace FrameByte

// 7-bit packing: every group of up to seven bytes becomes a head byte holding
// their top bits (bit 6 = first byte) followed by the bytes with bit 7 cleared.
// Both return the number of bytes written; 0 for a null pointer or a count
// below 1 (packing) or 2 (unpacking). The destination must hold
// Packed7BitSize / Unpacked7BitSize of the count.
int Pack7Bit(const std::uint8_t* source, std::uint8_t* destination, int count);
int Unpack7Bit(const std::uint8_t* packed, std::uint8_t* destination, int count);
int Packed7BitSize(int dataBytes);
int Unpacked7BitSize(int packedBytes);

// Numbers as big-endian groups of 7 bits: 16-bit values in 3 bytes, 32-bit
// values in 5 bytes (the last byte carries the low bits at its top).
int EncodeValue16(std::uint16_t value, std::uint8_t* out);
std::uint16_t DecodeValue16(const std::uint8_t* in);
int EncodeValue32(std::uint32_t value, std::uint8_t* out);
std::uint32_t DecodeValue32(const std::uint8_t* in);

// XOR of count bytes, masked to 7 bits.
std::uint8_t XorChecksum(int count, const std::uint8_t* bytes);

// The frame checksum covers bytes 1 .. n-3 (manufacturer up to the last data
// byte) and sits at n-2. Frames shorter than 4 bytes have no checksum: the
// computation gives 0 and the test fails.
// Inline: every frame of a transfer goes through them.
inline std::uint8_t FrameChecksum(const std::uint8_t* frame, int length)
{
    return frame && length >= 4 ? XorChecksum(length - 3, frame + 1) : 0;
}
// Computes the checksum of a complete frame and stores it at n-2.
inline void StoreFrameChecksum(std::uint8_t* frame, int length)
{
    if (frame && length >= 4)
        frame[length - 2] = FrameChecksum(frame, length);
}
inline bool HasValidFrameChecksum(const std::uint8_t* frame, int length)
{
    return frame && length >= 4 && FrameChecksum(frame, length) == frame[length - 2];
}

// A group 0x21 sub-group 0x01 frame of the given command whose length lies in
// [minLength, maxLength] and whose checksum holds. Byte 0 and the final F7 are
// the caller's to test. Device byte 0x7F passes whatever device is expected.
bool IsConsoleMessage(std::uint8_t expectedDevice, int length, const std::uint8_t* message,
                      std::uint8_t command, int minLength, int maxLength);

// A reply of the card protocol: F0 4E dd 21 00 with any device byte, at least
// as long as the shortest such frame (8 bytes).
bool IsCommandReply(int length, const std::uint8_t* message);
inline constexpr int kMinCommandReplyLength = 8;

// Byte 5 (the command) of a card-protocol frame, or -1 when the message is not
// one or is too short to have a byte 5.
int ReplyCommand(int length, const std::uint8_t* message);

// Removes blanks (character 32) from the end of the text.
void TrimTrailingSpaces(QString& text);

// Direct readers of a version reply's fields, with the field lengths taken
// whole (byte 15 for the model name, byte 28 + L for the version text). A field
// that does not fit inside the message reads as empty (or 0).
std::string ReplyModelName(int length, const std::uint8_t* reply);
std::uint32_t ReplyVersionNumber(int length, const std::uint8_t* reply);
std::string ReplyVersionText(int length, const std::uint8_t* reply);
