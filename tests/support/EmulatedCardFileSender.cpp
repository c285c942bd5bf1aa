/*
 * Builds a card file's tar member and hands it out as numbered 'T' packets, driven by the host's
 * status frames. TarMember and TarHeader assemble the member from the ustar helpers below. Start
 * takes a CMember, which is header bytes plus a reader for the data, and sends packet 0.
 * OnHostStatus then moves m_current on each ack, resends on status 1, and sends 'U' after the last
 * packet. Packet reads only its own slice of the member through ReadMember, and the fault rules
 * set with SetFaults alter or replace it, keyed by the running m_packetsSent count.
 */
#include "tests/support/EmulatedCardFileSender.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

#include "core/CTarMemberHead.h"
#include "link/FrameCodec.h"

namespace {

// The tar block size, followed by the byte widths of ustar's name and prefix fields.
constexpr std::size_t kBlock = 512;
constexpr std::size_t kNameBytes = 100;
constexpr std::size_t kPrefixBytes = 155;
// Host status codes: 0 acknowledges a packet, 1 asks for it again; any other code ends the
// transfer in OnHostStatus.
constexpr std::uint8_t kStatusAck = 0;
constexpr std::uint8_t kStatusResend = 1;

// Octal digits right-aligned in a field of `width`, ended by a NUL, as GNU
// tar writes them.
void PutOctal(std::uint8_t* field, std::size_t width, std::uint64_t value)
{
    char text[32];
    // Zero-padded to width - 1 digits, so width 8 and 0644 give "0000644" and then the NUL; text's
    // 32 bytes hold the 22 octal digits of any 64-bit value.
    std::snprintf(text, sizeof text, "%0*llo", static_cast<int>(width - 1), static_cast<unsigned long long>(value));
    std::memcpy(field, text, width - 1);
    field[width - 1] = 0;
}

void PutText(std::uint8_t* field, std::size_t width, const std::string& text)
{
    // Writes no terminator of its own: the block starts zeroed, so a shorter text ends in NULs,
    // and a text of exactly `width` bytes fills the field with none.
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

// The member's path: a folder's ends with a slash.
std::string MemberPath(const std::string& memberPath, const CEmulatedCardFile& file)
{
    std::string path = memberPath;
    // Only a folder gets the slash, and never a second one: "Audio" becomes "Audio/" and "Audio/"
    // stays as it is.
    if (file.directory && (path.empty() || path.back() != '/'))
        path += '/';
    return path;
}

// Where a path splits into the prefix and name fields: the last "/" that
// leaves at most 155 bytes before it and a name of 1 to 100 bytes after it
// (a folder's own "/" stays in its name); none when no "/" does.
std::optional<std::size_t> PrefixSplit(const std::string& path)
{
    // cut runs down from min(size, 156) - 1, so the prefix before it never exceeds 155 bytes. A
    // 150-byte path with slashes at 40 and 120 splits at 120: a 120-byte prefix and a 29-byte
    // name.
    for (std::size_t cut = std::min(path.size(), kPrefixBytes + 1); cut-- > 0;) {
        const std::size_t nameBytes = path.size() - cut - 1;
        // A folder's trailing "/" leaves a 0-byte name there, so that slash is never taken as the
        // split.
        if (path[cut] == '/' && nameBytes >= 1 && nameBytes <= kNameBytes)
            return cut;
    }
    return std::nullopt;
}

// One 512-byte ustar header, its fields at the standard offsets: mode 100, uid 108, gid 116, size
// 124, mtime 136, checksum 148, type 156, magic 257, version 263, owner and group names 265 and
// 297, prefix 345.
Bytes UstarBlock(const std::string& name, const std::string& prefix, const CEmulatedCardFile& file,
                 std::size_t dataSize, char type)
{
    Bytes h(kBlock, 0);
    PutText(&h[0], kNameBytes, name);
    PutOctal(&h[100], 8, file.directory ? 0755 : 0644);
    PutOctal(&h[108], 8, 0);
    PutOctal(&h[116], 8, 0);
    // A folder's size field is always 0, whatever dataSize is passed.
    PutOctal(&h[124], 12, file.directory ? 0 : dataSize);
    PutOctal(&h[136], 12, file.mtime);
    // The checksum is summed with its own field taken as eight spaces, as ustar requires.
    std::memset(&h[148], ' ', 8);
    h[156] = static_cast<std::uint8_t>(type);
    PutText(&h[257], 6, std::string("ustar\0", 6));
    PutText(&h[263], 2, "00");
    PutText(&h[265], 32, "vr");
    PutText(&h[297], 32, "orvant");
    PutText(&h[345], kPrefixBytes, prefix);
    unsigned sum = 0;
    for (std::uint8_t b : h)
        sum += b;
    char text[8];
    // At most 512 × 255 = 130560, which is 377000 in octal, so six digits always suffice; the NUL
    // and space that follow complete the field.
    std::snprintf(text, sizeof text, "%06o", sum);
    std::memcpy(&h[148], text, 6);
    h[154] = 0;
    h[155] = ' ';
    return h;
}

// The member's head: one ustar header when the path fits its name field or
// splits into prefix and name; else a GNU long-name member ('L', its data
// the path and a NUL) and a header holding the path's first 100 bytes.
Bytes UstarHeader(const std::string& path, const CEmulatedCardFile& file, std::size_t dataSize)
{
    const char type = file.directory ? '5' : '0';
    // Up to 100 bytes the whole path sits in the name field, with no NUL when it is exactly 100.
    if (path.size() <= kNameBytes)
        return UstarBlock(path, {}, file, dataSize, type);
    if (const std::optional<std::size_t> cut = PrefixSplit(path))
        return UstarBlock(path.substr(*cut + 1), path.substr(0, *cut), file, dataSize, type);
    // A default CEmulatedCardFile is not a folder, so the long-name member gets mode 0644; its
    // size counts the path plus its NUL.
    CEmulatedCardFile longName;
    longName.mtime = 0;
    Bytes head = UstarBlock("././@LongLink", {}, longName, path.size() + 1, 'L');
    head.insert(head.end(), path.begin(), path.end());
    // Pads the path out to a whole block, so the NUL always lands among the zeros. A 300-byte path
    // adds 212 zeros, giving 1024 bytes; a 512-byte path adds a full block of zeros.
    head.resize(head.size() + kBlock - path.size() % kBlock, 0);
    // Tar readers take the full name from the 'L' member; this header's name field only repeats
    // the path's first 100 bytes.
    const Bytes header = UstarBlock(path.substr(0, kNameBytes), {}, file, dataSize, type);
    head.insert(head.end(), header.begin(), header.end());
    return head;
}

// A folder's head with its whole path in the prefix field and an empty
// name field, where the prefix holds it; any other head as it is.
Bytes WithFolderPathInPrefix(const Bytes& bytes)
{
    const CTarMemberHead head =
        CTarMemberHead::Read(std::span<const char>(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // Anything that does not read back as a member with type '5' is returned untouched.
    if (head.kind != CTarMemberHead::EKind::kMember || head.header.GetTypeFlag() != '5')
        return bytes;
    std::string path = head.path;
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    // Only a folder path of 100 to 155 bytes (without its slash) is rewritten. At 99 bytes, path
    // plus slash fits the name field; beyond 155 it no longer fits the prefix.
    if (path.size() + 1 <= kNameBytes || path.size() > kPrefixBytes)
        return bytes;
    CEmulatedCardFile folder;
    folder.directory = true;
    // The rewritten block keeps the head's mtime, or 0 when none can be read, and otherwise gets
    // folder defaults with size 0.
    folder.mtime = static_cast<std::uint32_t>(head.header.GetMTime().value_or(0));
    return UstarBlock({}, path, folder, 0, '5');
}

} // namespace

CEmulatedCardFile PatternCardFile(std::string path, std::size_t size)
{
    CEmulatedCardFile file;
    file.path = std::move(path);
    file.data.resize(size);
    // i * 7 + 3 wraps at 256: byte 36 is 255 and byte 37 is 6.
    for (std::size_t i = 0; i < size; ++i)
        file.data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return file;
}

std::string CardDateText(std::uint32_t secondsSince1970)
{
    const std::time_t time = static_cast<std::time_t>(secondsSince1970);
    std::tm parts{};
    // gmtime_r gives UTC fields; tm_year counts from 1900 and tm_mon from 0, hence the additions
    // below.
    gmtime_r(&time, &parts);
    char text[80];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

Bytes CEmulatedCardFileSender::TarHeader(const std::string& memberPath, const CEmulatedCardFile& file,
                                         std::size_t dataSize)
{
    // The folder slash is added before the head is built, so it counts toward the 100-byte name
    // limit.
    return UstarHeader(MemberPath(memberPath, file), file, dataSize);
}

Bytes CEmulatedCardFileSender::TarMember(const std::string& memberPath, const CEmulatedCardFile& file)
{
    Bytes member = TarHeader(memberPath, file, file.data.size());
    // A folder's member is its head alone. A file's data follow with no padding to a 512-byte
    // boundary.
    if (!file.directory)
        member.insert(member.end(), file.data.begin(), file.data.end());
    return member;
}

CEmulatedCardFileSender::CMember CEmulatedCardFileSender::InMemory(Bytes member)
{
    // The header stays empty and the whole member counts as data, so ReadMember serves every byte
    // through the reader. The shared pointer keeps the bytes alive in each copy of the lambda.
    auto bytes = std::make_shared<const Bytes>(std::move(member));
    CMember whole;
    whole.dataSize = bytes->size();
    whole.readData = [bytes](std::size_t offset, std::size_t count, std::uint8_t* out) {
        std::copy_n(bytes->begin() + static_cast<std::ptrdiff_t>(offset), count, out);
    };
    return whole;
}

CEmulatedCardFileSender::CReply CEmulatedCardFileSender::Start(std::uint8_t sequence, CMember member)
{
    m_member = std::move(member);
    // The rewrite happens before any packet is built, so PacketCount and every offset use the
    // rewritten header's size.
    if (m_folderPathInPrefix)
        m_member.header = WithFolderPathInPrefix(m_member.header);
    m_sequence = sequence;
    // m_packetsSent is not reset here; fault rules count 'T' frames across every member of the
    // session.
    m_current = 0;
    m_active = true;
    return Packet(0);
}

int CEmulatedCardFileSender::PacketCount() const
{
    // Rounds up: a 600-byte member makes 3 packets of 224, 224 and 152 bytes.
    return static_cast<int>((MemberSize() + kPacketBytes - 1) / kPacketBytes);
}

void CEmulatedCardFileSender::ReadMember(std::size_t from, std::size_t count, std::uint8_t* out) const
{
    const Bytes& header = m_member.header;
    // Header bytes come first, then the data at offsets shifted by the header's size. With a
    // 512-byte header, from 448 and count 224 take 64 header bytes and then data 0..159.
    if (from < header.size()) {
        const std::size_t inHeader = std::min(count, header.size() - from);
        std::copy_n(header.begin() + static_cast<std::ptrdiff_t>(from), inHeader, out);
        from += inHeader;
        count -= inHeader;
        out += inHeader;
    }
    if (count > 0)
        m_member.readData(from - header.size(), count, out);
}

std::optional<CEmulatedCardFileSender::CReply> CEmulatedCardFileSender::OnHostStatus(std::uint8_t packet,
                                                                                   std::uint8_t code)
{
    if (!m_active)
        return std::nullopt;
    if (code == kStatusResend) {
        // The packet asked for is the one awaiting its ack or the one before.
        for (int index : {m_current, m_current - 1})
            if (index >= 0 && Number(index) == packet) {
                m_current = index;
                return index < PacketCount() ? Packet(index) : EndOfData();
            }
        return std::nullopt;
    }
    if (code != kStatusAck) {
        m_active = false; // the host gave up
        return std::nullopt;
    }
    // An ack for any other number, such as a repeated ack of the previous packet, is ignored and
    // nothing is sent.
    if (packet != Number(m_current))
        return std::nullopt;
    ++m_current;
    if (m_current < PacketCount())
        return Packet(m_current);
    if (m_current == PacketCount())
        return EndOfData();
    m_active = false; // the 'U' was acknowledged
    return std::nullopt;
}

CEmulatedCardFileSender::CReply CEmulatedCardFileSender::Packet(int index)
{
    // Counted before the faults are checked, so a rule's nth matches this packet's 1-based count,
    // resends included.
    ++m_packetsSent;
    const std::size_t from = static_cast<std::size_t>(index) * kPacketBytes;
    // Only the last packet is short: index 2 of a 600-byte member carries 152 bytes.
    const int count = static_cast<int>(std::min<std::size_t>(kPacketBytes, MemberSize() - from));
    std::uint8_t plain[kPacketBytes];
    ReadMember(from, static_cast<std::size_t>(count), plain);
    // Flips the member's first byte on packet 0 only; toggling between 'X' and 'Y' ensures the
    // byte always changes.
    for (const CFileSendFault& fault : m_faults)
        if (fault.kind == CFileSendFault::EKind::kForeignName && (fault.nth == 0 || fault.nth == m_packetsSent)
            && index == 0)
            plain[0] = plain[0] == 'X' ? 'Y' : 'X';
    Bytes packed(static_cast<std::size_t>(Packed7BitSize(count)));
    const int packedLength = Pack7Bit(plain, packed.data(), count);
    packed.resize(static_cast<std::size_t>(packedLength));

    CReply reply{'T', {}};
    std::uint8_t sequence = m_sequence;
    std::uint32_t declared = static_cast<std::uint32_t>(packedLength);
    // Rules apply in order and combine. A status or notice rule returns at once, so rules after it
    // are skipped for this packet, while earlier changes such as kCutShort have already taken
    // effect.
    for (const CFileSendFault& fault : m_faults) {
        if (fault.nth != 0 && fault.nth != m_packetsSent)
            continue;
        switch (fault.kind) {
        case CFileSendFault::EKind::kStatusInstead:
            m_active = false;
            return {'S', {m_sequence, Number(index), static_cast<std::uint8_t>(fault.code)}};
        case CFileSendFault::EKind::kNoticeInstead:
            m_active = false;
            return {'A', {4, static_cast<std::uint8_t>(fault.code)}};
        case CFileSendFault::EKind::kWrongLength:
            ++declared;
            break;
        case CFileSendFault::EKind::kWrongSequence:
            // Wraps within 0..126: sequence 126 becomes 0.
            sequence = static_cast<std::uint8_t>((sequence + 1) % 127);
            break;
        case CFileSendFault::EKind::kCutShort: {
            // The member ends with this packet; its header stays as it was sent.
            const std::size_t end = from + static_cast<std::size_t>(count);
            // The member is shortened to end with this packet, so the ack that follows leads to
            // 'U'. With a 512-byte header, index 1 ends at 448, leaving a 448-byte header and no
            // data; the size field inside still tells the full size.
            if (end >= m_member.header.size()) {
                m_member.dataSize = end - m_member.header.size();
            } else {
                m_member.header.resize(end);
                m_member.dataSize = 0;
            }
            break;
        }
        case CFileSendFault::EKind::kForeignName:
            break; // made before packing, above
        }
    }
    // Sequence, packet number, the 5-byte length, then the packed data.
    reply.data.assign(7 + packed.size(), 0);
    reply.data[0] = sequence;
    reply.data[1] = Number(index);
    // The five-byte length field may declare one byte more than is carried, when kWrongLength
    // applied above.
    EncodeValue32(declared, reply.data.data() + 2);
    std::copy(packed.begin(), packed.end(), reply.data.begin() + 7);
    return reply;
}

CEmulatedCardFileSender::CReply CEmulatedCardFileSender::EndOfData() const
{
    // Sent once m_current equals PacketCount, so 'U' carries the number after the last packet's,
    // taken mod 128.
    return {'U', {m_sequence, Number(m_current)}};
}
