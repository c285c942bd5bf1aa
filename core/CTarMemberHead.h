#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/CTarHeader.h"

class QIODevice;

// The blocks that open one member of an OPI archive, before its data: the
// member's own ustar header, and in front of it, for a path the header's name
// and prefix fields cannot hold, a GNU long-name member (type 'L', named
// "././@LongLink", whose data are the whole path and a NUL). GNU tar reads
// both forms; a path that fits the header is never written the long way, so
// archives of short paths keep their one header block per member.
//
// Every reader of archives takes a member's head through Read, so they all
// agree on where the data begin and which path the member has. A value
// type, used on whichever thread reads or writes the archive.
struct CTarMemberHead
{
    // The longest long name read: no card path comes near it, and a damaged
    // size never decides how much is read.
    static constexpr std::size_t kMaxLongName = 4096;

    enum class EKind {
        kMember,   // a member's head, whole
        kEnd,      // a zero block: the end of the members
        kNeedMore, // the bytes end inside the head: `size` bytes are needed to tell
        kDamaged,  // a header fails its checksum, or a long name is empty, too long or not followed by a header
    };

    // The head at the start of `bytes`.
    static CTarMemberHead Read(std::span<const char> bytes);
    // Whether the bytes that open a member (as far as its header's type
    // flag) begin a long-name member; false while they are too few to tell.
    static bool OpensLongName(std::span<const char> bytes);
    // How many bytes of a member, received from its start (`received`), its
    // head takes: a block until one has come, then what Read needs; never
    // more than kMaxLongName and two blocks.
    static std::size_t HeadSize(std::span<const char> received);
    // Appends to `head` (the member's bytes kept so far, from its start) as
    // much of `next` (the bytes that follow them) as the head takes. A
    // transfer calls it with every packet: once the head is whole a call
    // reads no more than its type flag, or for a long name its size field.
    template <typename Byte>
    static void KeepHead(std::vector<Byte>& head, std::span<const Byte> next);
    // How many bytes the head still takes after `kept`, the bytes KeepHead
    // has kept of it; 0 once it is whole.
    static std::size_t HeadStillWanted(std::span<const char> kept);
    // The head at the device's position, read block by block; kNeedMore when
    // the device ends (or fails) inside it. The device is left after what was read.
    static CTarMemberHead Read(QIODevice& in);

    // Gives `header` the path: in its own fields when they hold it, else
    // behind a long-name member (the header's name field then holds the
    // path's first 100 bytes and its prefix is cleared). The checksum is
    // brought up to date and `bytes` rebuilt. False, with nothing changed,
    // for an empty path, one holding a NUL, or one longer than kMaxLongName - 1.
    bool SetPath(std::string_view path);
    // After a change to the header's other fields: its checksum and `bytes`.
    void UpdateHeader();

    // One whole file member as the console writes one: the head for `path`
    // (mode 0666, the time given), the data, then zeros up to the next
    // block, a whole zero block when the data end on one. Empty when
    // SetPath refuses the path.
    static std::string ConsoleFileMember(std::string_view path, std::string_view data,
                                         std::uint64_t secondsSince1970);

    EKind kind = EKind::kMember;
    // kMember: the head's bytes, the member's header last; kEnd: the zero block.
    std::string bytes;
    // kNeedMore: how many bytes the head needs at least.
    std::size_t size = 0;
    // kMember: the member's own header and its whole path.
    CTarHeader header;
    std::string path;
};

template <typename Byte>
void CTarMemberHead::KeepHead(std::vector<Byte>& head, std::span<const Byte> next)
{
    static_assert(sizeof(Byte) == 1);
    for (std::size_t wanted;
         !next.empty()
         && (wanted = HeadStillWanted(std::span<const char>(reinterpret_cast<const char*>(head.data()), head.size())))
                > 0;) {
        const std::size_t part = std::min(wanted, next.size());
        head.insert(head.end(), next.begin(), next.begin() + static_cast<std::ptrdiff_t>(part));
        next = next.subspan(part);
    }
}
