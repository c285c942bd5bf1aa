/*
 * Parses and builds the blocks in front of a member's data: one ustar header, or a long-name
 * member followed by that header. Read on a byte span is the core. It answers kNeedMore with the
 * byte count it requires, so the device reader, HeadSize and HeadStillWanted grow their buffers
 * until Read can decide. For writing, SetPath chooses between the header's own fields and a
 * long-name member. UpdateHeader keeps bytes ending with the current checksummed header block.
 */
#include "core/CTarMemberHead.h"

#include <algorithm>
#include <optional>

#include <QIODevice>

namespace {

constexpr std::size_t kBlock = CTarHeader::kBlockSize;
constexpr char kLongNameType = 'L';
constexpr const char* kLongNameMemberName = "././@LongLink";

// Rounds up to whole blocks: 0 stays 0, 1 to 512 become 512, and 513 becomes 1024.
std::size_t Padded(std::size_t size) { return (size + kBlock - 1) / kBlock * kBlock; }

CTarHeader HeaderAt(std::span<const char> bytes, std::size_t at)
{
    return CTarHeader(std::span<const char, kBlock>(bytes.data() + at, kBlock));
}

CTarMemberHead Make(CTarMemberHead::EKind kind, std::size_t size = 0)
{
    CTarMemberHead head;
    head.kind = kind;
    head.size = size;
    return head;
}

// The long-name member that carries `path`.
std::string LongNameMember(std::string_view path)
{
    CTarHeader header;
    header.SetName(kLongNameMemberName);
    header.SetMode(CTarHeader::kReadWriteModeFlags);
    // The stored size counts the NUL after the path; that NUL comes from the zero padding added by
    // resize below.
    header.SetSize(path.size() + 1);
    header.SetMTime(0);
    header.SetTypeFlag(kLongNameType);
    header.UpdateChecksum();
    std::string member(header.GetBlock().data(), kBlock);
    member += path;
    // Example: a 300-byte path has size 301, so the member is 512 + 512 = 1024 bytes.
    member.resize(kBlock + Padded(path.size() + 1), '\0');
    return member;
}

} // namespace

CTarMemberHead CTarMemberHead::Read(std::span<const char> bytes)
{
    if (bytes.size() < kBlock)
        return Make(EKind::kNeedMore, kBlock);
    const CTarHeader first = HeaderAt(bytes, 0);
    if (first.IsZeroBlock()) {
        CTarMemberHead end = Make(EKind::kEnd);
        end.bytes.assign(bytes.data(), kBlock);
        return end;
    }
    if (!first.IsValid())
        return Make(EKind::kDamaged);
    CTarMemberHead head;
    if (first.GetTypeFlag() != kLongNameType) {
        head.bytes.assign(bytes.data(), kBlock);
        head.header = first;
        head.path = first.GetPath();
        return head;
    }
    const std::optional<std::uint64_t> nameSize = first.GetSize();
    // The size is checked before any buffer grows, so a damaged size field cannot demand more than
    // kMaxLongName bytes.
    if (!nameSize || *nameSize == 0 || *nameSize > kMaxLongName)
        return Make(EKind::kDamaged);
    const std::size_t headerAt = kBlock + Padded(static_cast<std::size_t>(*nameSize));
    // Example: a 301-byte name puts the real header at 1024, so 1536 bytes are needed before Read
    // can finish.
    if (bytes.size() < headerAt + kBlock)
        return Make(EKind::kNeedMore, headerAt + kBlock);
    const std::string_view name(bytes.data() + kBlock, static_cast<std::size_t>(*nameSize));
    head.path = std::string(name.substr(0, name.find('\0')));
    head.header = HeaderAt(bytes, headerAt);
    // A long name followed by another long-name header counts as damage and is not followed.
    if (head.path.empty() || !head.header.IsValid() || head.header.GetTypeFlag() == kLongNameType)
        return Make(EKind::kDamaged);
    head.bytes.assign(bytes.data(), headerAt + kBlock);
    return head;
}

bool CTarMemberHead::OpensLongName(std::span<const char> bytes)
{
    // More than 156 bytes are needed before the type flag at offset 156 exists.
    return bytes.size() > CTarHeader::kTypeFlagOffset && bytes[CTarHeader::kTypeFlagOffset] == kLongNameType;
}

std::size_t CTarMemberHead::HeadSize(std::span<const char> received)
{
    const CTarMemberHead head = Read(received);
    if (head.kind == EKind::kNeedMore)
        return head.size;
    // A zero or damaged block is counted as one block.
    return head.kind == EKind::kMember ? head.bytes.size() : kBlock;
}

std::size_t CTarMemberHead::HeadStillWanted(std::span<const char> kept)
{
    // A head of one block unless it opens a long name: whole once that block
    // has come, and no block is read again for it.
    if (kept.size() < kBlock || (kept.size() == kBlock && OpensLongName(kept))) {
        const std::size_t size = HeadSize(kept);
        return size > kept.size() ? size - kept.size() : 0;
    }
    if (kept.size() == kBlock)
        return 0;
    // More than a block is kept only behind a long-name header that Read
    // took: the head ends with the header after the name's blocks.
    const std::optional<std::uint64_t> nameSize = HeaderAt(kept, 0).GetSize();
    if (!nameSize)
        return 0;
    const std::size_t whole = kBlock + Padded(static_cast<std::size_t>(*nameSize)) + kBlock;
    return whole > kept.size() ? whole - kept.size() : 0;
}

CTarMemberHead CTarMemberHead::Read(QIODevice& in)
{
    std::string bytes;
    for (;;) {
        // The buffer starts empty, so the first pass asks for one block and a long name asks once
        // more. Each read fetches only the missing bytes, so no byte is read twice.
        CTarMemberHead head = Read(std::span<const char>(bytes.data(), bytes.size()));
        if (head.kind != EKind::kNeedMore)
            return head;
        const std::size_t had = bytes.size();
        bytes.resize(head.size);
        const auto wanted = static_cast<qint64>(head.size - had);
        // On a short read the kNeedMore head is returned, and the bytes already read stay consumed
        // from the device.
        if (in.read(bytes.data() + had, wanted) != wanted)
            return head;
    }
}

bool CTarMemberHead::SetPath(std::string_view newPath)
{
    // Keeping the path below kMaxLongName keeps the path plus its NUL within the size Read
    // accepts.
    if (newPath.empty() || newPath.size() >= kMaxLongName || newPath.find('\0') != std::string_view::npos)
        return false;
    std::string longName;
    CTarHeader changed = header;
    if (!changed.SetPath(newPath)) {
        longName = LongNameMember(newPath);
        // The name field alone, the prefix cleared.
        changed.SetPath(newPath.substr(0, CTarHeader::kNameWidth));
    }
    header = changed;
    path = std::string(newPath);
    bytes = std::move(longName);
    // The appended zero block is filled with the header by UpdateHeader. When the new path fits
    // the header, any earlier long-name member is dropped.
    bytes.append(CTarHeader::kBlockSize, '\0');
    UpdateHeader();
    return true;
}

void CTarMemberHead::UpdateHeader()
{
    header.UpdateChecksum();
    // A default head has no bytes yet, so a zero block is made before the header is copied into
    // the last block.
    if (bytes.size() < kBlock)
        bytes.assign(kBlock, '\0');
    std::copy(header.GetBlock().begin(), header.GetBlock().end(), bytes.end() - static_cast<std::ptrdiff_t>(kBlock));
}

std::string CTarMemberHead::ConsoleFileMember(std::string_view path, std::string_view data,
                                              std::uint64_t secondsSince1970)
{
    CTarMemberHead head;
    // Size, mode and time are set before SetPath, because its UpdateHeader computes the checksum
    // over them.
    head.header.SetSize(data.size());
    head.header.SetMode(CTarHeader::kReadWriteModeFlags);
    head.header.SetMTime(secondsSince1970);
    // A long path spills into the prefix field, or past it into a long-name member.
    if (!head.SetPath(path))
        return {};
    std::string member = std::move(head.bytes);
    member += data;
    // At least one zero is always added: 700 bytes of data get 324 zeros up to 1024, 1024 bytes
    // get a whole block of 512, and empty data get 512.
    member.append(kBlock - data.size() % kBlock, '\0');
    return member;
}
