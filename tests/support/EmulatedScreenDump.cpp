/*
 * Builds the console's answer to a screen dump request as a list of MIDI File Dump messages: a
 * header with the file's name and length, 7-bit packed data packets, and an end of file.
 * ScreenDumpReplies applies the configured fault while it builds the list. AnswerScreenDump puts
 * the whole list into the console's outbox at once with evenly spaced due times, so nothing waits
 * for the host.
 */
#include "tests/support/EmulatedScreenDump.h"

#include <algorithm>

#include "link/CScreenShotReceiver.h"
#include "link/FrameCodec.h"
#include "tests/support/EmulatedConsole.h"

namespace {

constexpr int kMaxPacketBytes = 112;

Bytes Header(std::uint8_t device, const std::string& name, std::uint32_t fileLength)
{
    Bytes m{FrameByte::kSysExStart, FileDump::kNonRealTime, device, FileDump::kDump, FileDump::kHeader, 0x7F,
            'B', 'I', 'N', ' '};
    // The file length goes as four 7-bit groups, low first, so 9,600 becomes 0, 75, 0, 0; lengths
    // up to 28 bits fit.
    for (int i = 0; i < 4; ++i)
        m.push_back(static_cast<std::uint8_t>((fileLength >> (7 * i)) & 0x7F));
    m.insert(m.end(), name.begin(), name.end());
    m.push_back(FrameByte::kSysExEnd);
    return m;
}

// A packet whose count byte says bc + 1 encoded bytes; `missing` of them are
// left out of the message.
Bytes Packet(std::uint8_t device, std::uint8_t number, const std::uint8_t* data, int count, int missing)
{
    Bytes packed(static_cast<std::size_t>(Packed7BitSize(count)));
    const int encoded = Pack7Bit(data, packed.data(), count);
    // The count byte is the encoded length minus one, even when bytes are left out.
    Bytes m{FrameByte::kSysExStart, FileDump::kNonRealTime, device, FileDump::kDump, FileDump::kDataPacket, number,
            static_cast<std::uint8_t>(encoded - 1)};
    m.insert(m.end(), packed.begin(), packed.begin() + std::max(encoded - missing, 0));
    m.push_back(0); // checksum (the host does not verify it)
    m.push_back(FrameByte::kSysExEnd);
    // The XOR covers every byte between F0 and the checksum slot.
    m[m.size() - 2] = XorChecksum(static_cast<int>(m.size()) - 3, m.data() + 1);
    return m;
}

Bytes Short(std::uint8_t device, std::uint8_t kind, std::uint8_t packet)
{
    return {FrameByte::kSysExStart, FileDump::kNonRealTime, device, kind, packet, FrameByte::kSysExEnd};
}

} // namespace

bool IsScreenDumpRequest(const Bytes& m)
{
    // Only this exact sequence counts; another device byte or file name is not a dump request.
    static const Bytes request{0xF0, 0x7E, 0x7F, 0x07, 0x03, 0x7F, 'B', 'I', 'N', ' ', 'l', 'c', 'd', '0', 0xF7};
    return m == request;
}

Bytes ScreenTestPattern()
{
    // A border, a diagonal and stripes: easy to recognise in a saved file.
    Bytes picture(CScreenShotReceiver::kPictureBytes, 0);
    const int width = CScreenShotReceiver::kPictureWidth;
    const int height = CScreenShotReceiver::kPictureHeight;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The bit index is y * width + x, bit 7 of each byte first. The stripes fill rows 24
            // to 31, 72 to 79 and so on every 48 rows.
            const bool set = x == 0 || y == 0 || x == width - 1 || y == height - 1 || x == y || (y / 8) % 6 == 3;
            if (set)
                picture[static_cast<std::size_t>((y * width + x) / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    return picture;
}

std::vector<Bytes> ScreenDumpReplies(const CEmulatedScreenConfig& config, std::uint8_t device)
{
    using EFault = CEmulatedScreenConfig::EFault;
    if (config.fault == EFault::kSilent)
        return {};
    Bytes data = config.picture.empty() ? ScreenTestPattern() : config.picture;
    if (config.fault == EFault::kExtraData)
        data.resize(data.size() + static_cast<std::size_t>(config.faultBytes), 0x55);
    else if (config.fault == EFault::kShortData)
        data.resize(data.size() - std::min(data.size(), static_cast<std::size_t>(config.faultBytes)));

    std::vector<Bytes> replies;
    const std::string name = config.fault == EFault::kOtherName ? "lcd1" : CScreenShotReceiver::kFileName;
    replies.push_back(Header(device, name, static_cast<std::uint32_t>(data.size())));
    const int size = std::clamp(config.packetBytes, 1, kMaxPacketBytes);
    int number = 0;
    // Example: 9,600 bytes at 112 per packet make packets 0 to 85, the last carrying 80 bytes,
    // then an end of file numbered 86.
    for (std::size_t at = 0; at < data.size(); at += static_cast<std::size_t>(size), ++number) {
        const auto packet = static_cast<std::uint8_t>(number % 128);
        if (number == config.faultPacket) {
            // The skipped packet still advances number, so the next packet's number leaves a gap.
            if (config.fault == EFault::kSkipPacket)
                continue;
            if (config.fault == EFault::kCancel) {
                replies.push_back(Short(device, FileDump::kCancel, packet));
                return replies;
            }
            // The answer ends with the header and the packets before this one.
            if (config.fault == EFault::kQuiet)
                return replies;
        }
        const int count = static_cast<int>(std::min(data.size() - at, static_cast<std::size_t>(size)));
        const int missing = config.fault == EFault::kCountTooLarge && number == config.faultPacket ? 1 : 0;
        replies.push_back(Packet(device, packet, data.data() + at, count, missing));
    }
    replies.push_back(Short(device, FileDump::kEndOfFile, static_cast<std::uint8_t>(number % 128)));
    return replies;
}

void CEmulatedConsole::AnswerScreenDump(std::uint64_t now)
{
    // Message k is due k intervals after now, so with an interval of 0 all of them are due at
    // once.
    std::uint64_t due = now;
    for (Bytes& reply : ScreenDumpReplies(m_config.screen, m_config.deviceByte)) {
        m_outbox.push_back({std::move(reply), due});
        due += m_config.screen.intervalMicroseconds;
    }
}
