// The firmware receiver's sending: the image cut into data packets, and the
// frames of the update protocol.

#include "link/CFirmwareReceiver.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/CProgress.h"
#include "core/StringConversions.h"
#include "link/CMidiAccess.h"
#include "link/CMixerRegistry.h"
#include "link/FrameCodec.h"
#include "link/VersionMessages.h"

namespace {

constexpr int kHeaderLength = 5; // F0 mid dev 20 cmd
constexpr int kPacketHeaderLength = 11; // F0 mid dev 20 05 q, packed length (5)
// The 11 header bytes plus two trailing bytes, the last of which is the end byte.
constexpr int kPacketFrameOverhead = 13;

} // namespace

// ---- the image ----

bool CFirmwareReceiver::PrepareTransfer()
{
    // The payload is the largest number of raw bytes whose 7-bit packed form fits in the console's
    // block size less the frame overhead, but never more than the whole image.
    m_payloadSize = std::min(static_cast<std::uint32_t>(Unpacked7BitSize(static_cast<int>(m_blockSize)
                                                                           - kPacketFrameOverhead)),
                             m_imageSize);
    // Packet total used for the progress fraction: a 1000-byte image with 400-byte payloads gives
    // 3.
    m_packetCount = m_imageSize / m_payloadSize + 1;
    // A restart sends the whole image again from its first packet.
    RewindPackets(m_startAddress);
    // If allocation fails, both buffers are emptied and false is returned, which OnReady reports
    // as kNoMemory.
    try {
        m_payload.assign(m_payloadSize, 0);
        // The frame buffer holds a full packed payload plus the overhead; a shorter final packet
        // uses only the front of it.
        m_packet.assign(static_cast<std::size_t>(Packed7BitSize(static_cast<int>(m_payloadSize)))
                            + kPacketFrameOverhead,
                        0);
    } catch (const std::bad_alloc&) {
        m_payload = {};
        m_packet = {};
        return false;
    }
    return true;
}

// One contiguous span from the first address up: the sections' bytes, zeros
// in the gaps, in the unstored ends of regions and past the last section.
void CFirmwareReceiver::TakeImageBytes(std::uint8_t* out, std::uint32_t count)
{
    // m_section and m_address persist between calls as a cursor, so each packet continues where
    // the previous one stopped. The section index only moves forward, so blocks are walked in the
    // order they are listed.
    const std::vector<const COFIMemoryBlock*>& blocks = m_layout.Blocks();
    while (count > 0) {
        // Skips sections that end at or below the cursor.
        while (m_section < blocks.size() && m_address >= blocks[m_section]->End())
            ++m_section;
        // Each pass handles one run of a single kind and shortens count by it. For a block at
        // 0x100 with 0x20 stored bytes ending at 0x140, a request of 0x60 from 0xF0 gives 0x10
        // zeros, 0x20 data bytes and 0x20 zeros, leaving 0x10 for the next section.
        std::uint64_t run = count;
        // Past the last section, everything left is zeros in one run.
        if (m_section >= blocks.size()) {
            std::memset(out, 0, count);
        } else {
            const COFIMemoryBlock& block = *blocks[m_section];
            if (m_address < block.address) {
                run = std::min<std::uint64_t>(run, block.address - m_address);
                std::memset(out, 0, static_cast<std::size_t>(run));
            } else {
                const std::uint64_t offset = m_address - block.address;
                if (offset < block.data.size()) {
                    run = std::min<std::uint64_t>(run, block.data.size() - offset);
                    std::memcpy(out, block.data.data() + offset, static_cast<std::size_t>(run));
                } else {
                    run = std::min<std::uint64_t>(run, block.End() - m_address);
                    std::memset(out, 0, static_cast<std::size_t>(run));
                }
            }
        }
        out += run;
        m_address += run;
        count -= static_cast<std::uint32_t>(run);
    }
}

// ---- senders ----

void CFirmwareReceiver::Send(const std::uint8_t* bytes, int length)
{
    // Every frame goes to the target's output port; with no port the frame is dropped, though
    // callers still arm their deadlines.
    const int device = m_registry.OutputDeviceOf(m_target);
    if (device >= 0)
        m_midi.SendSysEx(device, bytes, length);
}

void CFirmwareReceiver::SendVersionRequest()
{
    const std::uint8_t request[] = {FrameByte::kSysExStart, m_manufacturer, m_device, FrameByte::kGroupSystem,
                                    FirmwareCommand::kVersionRequest, kAskBootLoaderVersion,
                                    0x01, 0x02, 0x03, 0x04, 0x04, FrameByte::kSysExEnd};
    Send(request, static_cast<int>(sizeof request));
    Arm(kVersionDeadlineMilliseconds);
}

void CFirmwareReceiver::SendStart()
{
    // The start frame is the header, then the start address, image size and build number as
    // five-byte values, then a text length byte that counts the terminating zero (0 and no text
    // when the text is empty), then the text, its zero and the end byte. A text of 4 characters
    // gives a length byte of 5.
    const std::string text = MakeProtocolText(WideToNarrow(m_image->header.mainVersion));
    std::vector<std::uint8_t> start{FrameByte::kSysExStart, m_manufacturer, m_device, FrameByte::kGroupSystem,
                                    FirmwareCommand::kStart};
    std::uint8_t value[5];
    for (const std::uint32_t number : {m_startAddress, m_imageSize, m_image->header.buildNumber}) {
        EncodeValue32(number, value);
        start.insert(start.end(), value, value + 5);
    }
    start.push_back(text.empty() ? 0 : static_cast<std::uint8_t>(text.size() + 1));
    if (!text.empty()) {
        start.insert(start.end(), text.begin(), text.end());
        start.push_back(0);
    }
    start.push_back(FrameByte::kSysExEnd);
    Send(start.data(), static_cast<int>(start.size()));
    Arm(kStartDeadlineMilliseconds);
}

void CFirmwareReceiver::SendDataPacket()
{
    // Packet numbers use seven bits and wrap after 127.
    const std::uint8_t number = static_cast<std::uint8_t>(m_packetIndex & 0x7F);
    // The next packet number builds a new frame from the image; the number last built resends the
    // stored frame unchanged; any other number fails the transfer.
    if (number == static_cast<std::uint8_t>((m_lastBuilt + 1) & 0x7F)) {
        // The download fills 5 to 50 percent of the display: the first packet with a packet count
        // of 3 shows 1/4 of 45 plus 5, which is 16.25.
        if (m_progress)
            m_progress->SetProgress(static_cast<float>(m_packetIndex + 1) / static_cast<float>(m_packetCount + 1)
                                        * 45.0f
                                    + 5.0f);
        // The final packet carries only what is left of the image.
        const std::uint32_t take = std::min(m_payloadSize, m_imageSize - m_taken);
        TakeImageBytes(m_payload.data(), take);
        m_taken += take;
        std::uint8_t* p = m_packet.data();
        const int packed = Pack7Bit(m_payload.data(), p + kPacketHeaderLength, static_cast<int>(take));
        const std::uint8_t head[] = {FrameByte::kSysExStart, m_manufacturer, m_device, FrameByte::kGroupSystem,
                                     FirmwareCommand::kDataPacket, number};
        std::copy(std::begin(head), std::end(head), p);
        // Bytes 6 to 10 carry the packed payload length as a five-byte value, which fills the
        // header up to kPacketHeaderLength.
        EncodeValue32(static_cast<std::uint32_t>(packed), p + 6);
        m_packetLength = packed + kPacketFrameOverhead;
        // The frame length follows the actual packed length, so the end byte and checksum go right
        // after this packet's data, not at the end of the buffer.
        p[m_packetLength - 1] = FrameByte::kSysExEnd;
        StoreFrameChecksum(p, m_packetLength);
        m_allTaken = m_taken == m_imageSize;
        m_lastBuilt = number;
        // The resend limit counts per packet, starting when that packet is built.
        m_sendAgainCount = 0;
    } else if (number != m_lastBuilt) {
        SetError(FirmwareError::kResendFailed, FirmwareState::kFailed, false);
        return;
    }
    Send(m_packet.data(), m_packetLength);
    Arm(kPacketDeadlineMilliseconds);
}

void CFirmwareReceiver::SendBurn()
{
    // Nine bytes: the five-byte header, the CRC encoded into bytes 5 to 7, and the end byte.
    std::uint8_t burn[9] = {FrameByte::kSysExStart, m_manufacturer, m_device, FrameByte::kGroupSystem,
                            FirmwareCommand::kBurn};
    EncodeValue16(m_crc, burn + kHeaderLength);
    burn[8] = FrameByte::kSysExEnd;
    Send(burn, static_cast<int>(sizeof burn));
    Arm(kBurnDeadlineMilliseconds);
}

void CFirmwareReceiver::SendErrorReport(int code, const std::string& text)
{
    const std::string sent = MakeProtocolText(text);
    // The code is masked to seven bits and the length byte counts the text's terminating zero; no
    // deadline is armed.
    std::vector<std::uint8_t> report{FrameByte::kSysExStart, m_manufacturer, m_device, FrameByte::kGroupSystem,
                                     FirmwareCommand::kError, static_cast<std::uint8_t>(code & 0x7F),
                                     static_cast<std::uint8_t>(sent.size() + 1)};
    report.insert(report.end(), sent.begin(), sent.end());
    report.push_back(0);
    report.push_back(FrameByte::kSysExEnd);
    Send(report.data(), static_cast<int>(report.size()));
}

void CFirmwareReceiver::SendFinish()
{
    // SendFinishLocked sends without taking the lock; this wrapper holds m_mutex around it and is
    // the path RebootFromBootLoader uses.
    std::lock_guard lock(m_mutex);
    SendFinishLocked();
}

void CFirmwareReceiver::SendFinishLocked()
{
    const std::uint8_t finish[] = {FrameByte::kSysExStart, m_manufacturer, m_device, FrameByte::kGroupSystem,
                                   FirmwareCommand::kFinish, FrameByte::kSysExEnd};
    Send(finish, static_cast<int>(sizeof finish));
}

void CFirmwareReceiver::SendPing()
{
    // Active sensing, as one byte.
    const std::uint8_t ping = kPingByte;
    Send(&ping, 1);
    Arm(kPingDeadlineMilliseconds);
}
