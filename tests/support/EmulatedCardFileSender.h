#pragma once

// The console's side of a card file read (host command 0x11): the file goes
// out as one tar member (a ustar header block, behind a GNU long-name member
// for a path the header cannot hold, and the data, unpadded) cut
// into 'T' packets of 224 bytes (256 bytes packed), numbered from 0 and
// wrapping from 127 to 0. Each packet waits for the host's status 0 with its
// number; the last is followed by 'U', which waits likewise. Host status 1
// with packet p sends p again; any other code ends the transfer. The sender
// builds the reply data (from byte 6 on); the console frames and sends it.
// Each packet is made when it is sent, its data read off the card then, so
// the first packet of a large file is as quick as that of a small one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A file or folder of a project on the emulated card, relative to the
// project's folder ("memo.txt", "Audio", "Audio/T01.wav"). What the card
// lists and sends of it comes from here alone: its size is its data's, its
// date its time.
struct CEmulatedCardFile
{
    std::string path;
    bool directory = false;
    Bytes data;
    std::uint32_t mtime = 1767225600; // 2026-01-01 00:00:00 UTC
};

// A file of `size` bytes of a repeating pattern (byte i is i * 7 + 3), its
// content sized once.
CEmulatedCardFile PatternCardFile(std::string path, std::size_t size);

// A time as the card's listings write it: "2026/01/01 00:00:00" (UTC).
std::string CardDateText(std::uint32_t secondsSince1970);

// A fault of the file transfer, at the n-th packet of the session (from 1,
// counting every 'T' sent, resends included; 0: at every packet).
struct CFileSendFault
{
    enum class EKind {
        kStatusInstead, // status `code` ('S') in place of the packet; the transfer ends
        kNoticeInstead, // notice 'A' kNoticeOperationEnded with sub-code `code` in its place; the transfer ends
        kWrongLength,   // its length field says one byte more than it carries
        kWrongSequence, // its sequence byte is off by one
        kCutShort,      // it is the member's last: 'U' follows, the header's size untold
        kForeignName,   // a member's first packet: its name field names another file
    };
    EKind kind = EKind::kStatusInstead;
    int nth = 1;
    int code = 0;
};

class CEmulatedCardFileSender
{
public:
    static constexpr int kPacketBytes = 224;

    // The member the console sends for a file: header, then the data.
    static Bytes TarMember(const std::string& memberPath, const CEmulatedCardFile& file);
    // Its head alone (the header block, after a long-name member when the
    // path needs one), for data of that size (the file's data are not looked at).
    static Bytes TarHeader(const std::string& memberPath, const CEmulatedCardFile& file, std::size_t dataSize);

    // Copies `count` bytes of the file's data from `offset` into `out`.
    using DataReader = std::function<void(std::size_t offset, std::size_t count, std::uint8_t* out)>;
    // A member as it is read off the card: its header, then `dataSize`
    // bytes that `readData` gives a packet at a time.
    struct CMember
    {
        Bytes header;
        std::size_t dataSize = 0;
        DataReader readData;
    };
    // A member already in memory, whole.
    static CMember InMemory(Bytes member);

    // One reply: its letter and the data from byte 6 on.
    struct CReply
    {
        std::uint8_t letter = 0;
        Bytes data;
    };

    void SetFaults(std::vector<CFileSendFault> faults) { m_faults = std::move(faults); }
    // The other ustar form of a folder's path too long for the name field:
    // all of it in the prefix field (without its last "/"), the name field
    // empty. Tar programs read it as the same path.
    void SetFolderPathInPrefix(bool inPrefix) { m_folderPathInPrefix = inPrefix; }
    // Starts sending a member; returns its first packet.
    CReply Start(std::uint8_t sequence, CMember member);
    CReply Start(std::uint8_t sequence, Bytes member) { return Start(sequence, InMemory(std::move(member))); }
    // The host's status frame (packet number, code); the next reply, if any.
    std::optional<CReply> OnHostStatus(std::uint8_t packet, std::uint8_t code);
    bool Active() const { return m_active; }
    // 'T' frames sent in this session, resends included.
    int PacketsSent() const { return m_packetsSent; }

private:
    std::size_t MemberSize() const { return m_member.header.size() + m_member.dataSize; }
    int PacketCount() const;
    // The member's bytes [from, from + count) into `out`.
    void ReadMember(std::size_t from, std::size_t count, std::uint8_t* out) const;
    CReply Packet(int index);
    CReply EndOfData() const;
    static std::uint8_t Number(int index) { return static_cast<std::uint8_t>(index % 128); }

    CMember m_member;
    std::uint8_t m_sequence = 0;
    int m_current = 0; // index of the packet (or, at PacketCount, the 'U') awaiting its ack
    bool m_active = false;
    int m_packetsSent = 0;
    std::vector<CFileSendFault> m_faults;
    bool m_folderPathInPrefix = false;
};
