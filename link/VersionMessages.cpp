/*
 * Builds the version request, and recognises and reads the version reply. IsVersionReply tests the
 * header, model identifier and program byte; ParseVersionReply runs it before
 * ReadVersionReplyFields. That reader walks the variable-length fields, each placed after the
 * length byte of the one before. It checks every announced width against the message end before
 * copying anything.
 */
#include "link/VersionMessages.h"

#include "link/FrameCodec.h"

namespace {

constexpr int kProgramAt = 5;
constexpr int kTokenAt = 6;
constexpr int kModelIdAt = 11;
constexpr int kModelNameLengthAt = 15;
constexpr int kModelNameAt = 16;
// Seven packed bytes unpack to the six bytes of the tag.
constexpr int kPackedTagLength = 7;
constexpr std::uint8_t kVersionReplyCommand = 0x01;

// A field of `width` bytes whose text is all but its last byte.
std::string FieldText(const std::uint8_t* field, int width)
{
    // A width of 0 or 1 holds no text, at most the terminating byte.
    if (width <= 1)
        return {};
    return std::string(reinterpret_cast<const char*>(field), static_cast<std::size_t>(width - 1));
}

} // namespace

int BuildVersionRequest(std::uint8_t what, tToken token, std::uint8_t* out)
{
    out[0] = FrameByte::kSysExStart;
    out[1] = FrameByte::kManufacturer;
    out[2] = FrameByte::kAnyDevice;
    out[3] = FrameByte::kGroupSystem;
    out[4] = 0x00;
    out[5] = what;
    // The token goes out as five 7-bit bytes at 6..10, so out must have room for
    // kVersionRequestLength bytes; kNoToken (-1) encodes with all 32 bits set.
    EncodeValue32(static_cast<std::uint32_t>(token), out + kTokenAt);
    out[11] = FrameByte::kSysExEnd;
    return kVersionRequestLength;
}

bool IsVersionReply(const std::uint8_t* message, int length)
{
    if (!message || length < kMinVersionReplyLength || length > kMaxVersionReplyLength)
        return false;
    if (message[0] != FrameByte::kSysExStart || message[1] != FrameByte::kManufacturer
        || message[3] != FrameByte::kGroupSystem || message[4] != kVersionReplyCommand
        || message[length - 1] != FrameByte::kSysExEnd)
        return false;
    // Bytes 11..14 are the model identifier; only the values of kModelIdVR2200 and kModelIdVR4400
    // pass.
    if (message[11] != 0x07 || message[12] != 0x01 || message[13] != 0x00
        || (message[14] != 0x06 && message[14] != 0x07))
        return false;
    return message[kProgramAt] <= kProgramBootLoader;
}

std::optional<CVersionReply> ParseVersionReply(const std::uint8_t* message, int length)
{
    if (!IsVersionReply(message, length))
        return std::nullopt;
    return ReadVersionReplyFields(message, length);
}

std::optional<CVersionReply> ReadVersionReplyFields(const std::uint8_t* message, int length)
{
    if (!message || length < kMinVersionReplyLength)
        return std::nullopt;
    // Everything up to the F7 is field space; every length byte is checked
    // against it before the field it announces is read.
    const int end = length - 1;
    // With a name width L, the tag sits at 16 + L, the version number at 23 + L and the text width
    // byte at 28 + L.
    const int nameWidth = message[kModelNameLengthAt];
    const int tagAt = kModelNameAt + nameWidth;
    const int versionAt = tagAt + kPackedTagLength;
    const int textWidthAt = versionAt + 5;
    // The shortest reply (31 bytes, F7 at 30) fits L = 0 with text and console widths of 0: the
    // width bytes sit at 28 and 29, and the console field is empty at 30.
    if (textWidthAt >= end)
        return std::nullopt;
    const int textWidth = message[textWidthAt];
    const int consoleWidthAt = textWidthAt + 1 + textWidth;
    if (consoleWidthAt >= end)
        return std::nullopt;
    const int consoleWidth = message[consoleWidthAt];
    const int consoleAt = consoleWidthAt + 1;
    // The console field's last byte may fall on the F7 position itself; FieldText drops that byte.
    if (consoleAt + consoleWidth - 1 > end)
        return std::nullopt;

    CVersionReply reply;
    reply.program = message[kProgramAt];
    // Casting back to the signed token makes a request's -1 return as -1.
    reply.token = static_cast<tToken>(DecodeValue32(message + kTokenAt));
    for (std::size_t i = 0; i < reply.modelId.size(); ++i)
        reply.modelId[i] = message[kModelIdAt + static_cast<int>(i)];
    reply.modelName = FieldText(message + kModelNameAt, nameWidth);
    Unpack7Bit(message + tagAt, reply.idTag.data(), kPackedTagLength);
    reply.versionNumber = DecodeValue32(message + versionAt);
    reply.versionText = FieldText(message + textWidthAt + 1, textWidth);
    reply.consoleName = FieldText(message + consoleAt, consoleWidth);
    return reply;
}
