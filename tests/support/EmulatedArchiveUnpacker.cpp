/*
 * Unpacks a restored archive stream with a state machine that moves from a member's head to its
 * data and padding and back to the next head, and from the end head through one more block to the
 * tail. A failure anywhere moves it to the broken state and drops the project. File data go into
 * the project's files, while every other byte is kept in pieces interleaved with file-index
 * pieces. JoinArchive can then rebuild the stream from them.
 */
#include "tests/support/EmulatedArchiveUnpacker.h"

#include <algorithm>
#include <span>
#include <utility>

#include "core/CTarHeader.h"
#include "core/CTarMemberHead.h"

namespace {

constexpr std::size_t kBlock = CTarHeader::kBlockSize;
// A member's data are sized from its header before they come; a damaged
// header never reserves more than this at once (the rest grows as it comes).
constexpr std::uint64_t kLargestReservation = std::uint64_t{1} << 30;

// The project of a member path ".../bankNNN/NAME/...": empty without a bank folder.
std::string ProjectOfPath(const std::string& path)
{
    // The bank folder's name is taken as four letters, three digits and a slash, so the project
    // starts eight bytes after "bank". For ".../bank001/SONG/a.txt" this gives "SONG"; with no
    // slash after it, the rest of the path.
    const std::size_t bank = path.find("bank");
    if (bank == std::string::npos || bank + 8 > path.size())
        return {};
    const std::size_t start = bank + 8;
    return path.substr(start, path.find('/', start) - start);
}

std::span<const char> AsChars(const Bytes& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

void CEmulatedArchiveUnpacker::Take(const std::uint8_t* bytes, std::size_t count)
{
    // Once refused, all further bytes are ignored.
    while (count > 0 && m_part != EPart::kBroken) {
        const EPart part = m_part;
        std::size_t taken = 0;
        switch (m_part) {
        case EPart::kHead:
            taken = TakeHead(bytes, count);
            break;
        case EPart::kData:
            taken = TakeData(bytes, count);
            break;
        case EPart::kPadding:
        case EPart::kLastBlock:
        case EPart::kTail:
            taken = TakeKept(bytes, count);
            break;
        case EPart::kBroken:
            break;
        }
        // A step that takes nothing and stays in its part would be taken
        // again for ever: no sound stream makes one, so the stream is refused.
        if (taken == 0 && m_part == part) {
            Refuse();
            return;
        }
        bytes += taken;
        count -= taken;
    }
}

std::size_t CEmulatedArchiveUnpacker::TakeHead(const std::uint8_t* bytes, std::size_t count)
{
    const std::size_t before = m_head.size();
    // KeepHead appends only what the head still wants, so the amount taken is read from the growth
    // of m_head.
    CTarMemberHead::KeepHead(m_head, std::span<const std::uint8_t>(bytes, count));
    const std::size_t taken = m_head.size() - before;
    // The head takes no more: whole, or damaged at the size it was kept
    // (a long name's blocks and a header that fails its check), which the
    // member's opening refuses.
    if (CTarMemberHead::HeadStillWanted(AsChars(m_head)) == 0)
        OpenMember();
    return taken;
}

void CEmulatedArchiveUnpacker::OpenMember()
{
    const CTarMemberHead head = CTarMemberHead::Read(AsChars(m_head));
    // The head bytes are kept before the member is judged, so a refusal that follows still drops
    // them with the project.
    Keep(m_head.data(), m_head.size());
    m_head.clear();
    if (head.kind == CTarMemberHead::EKind::kEnd) {
        m_part = EPart::kLastBlock;
        // After the end head one more whole block must come before the tail.
        m_left = kBlock;
        return;
    }
    const std::optional<std::uint64_t> size = head.header.GetSize();
    const std::string name = ProjectOfPath(head.path);
    // Refused when the head opens no member, its size can't be read, its path has no bank folder,
    // or it names a project other than the first member's.
    if (head.kind != CTarMemberHead::EKind::kMember || !size || name.empty()
        || (!m_project.name.empty() && name != m_project.name)) {
        Refuse();
        return;
    }
    m_project.name = name;
    m_left = static_cast<std::size_t>(*size);
    // Padding rounds the data up to a whole block: for block size B, a size of 5 gives B minus 5,
    // and a size of exactly B gives 0 rather than B.
    m_padding = (kBlock - m_left % kBlock) % kBlock;
    m_part = EPart::kData;
    m_file = -1;
    // The member's path inside the project's folder; none for the folder itself.
    const std::string& path = head.path;
    // The first slash after the project name. For ".../bank001/SONG/" it is the last byte, so the
    // folder itself adds no file and its data are kept as bytes.
    const std::size_t inside = path.find('/', path.find("bank") + 8);
    if (inside == std::string::npos || inside + 1 >= path.size())
        return;
    CEmulatedCardFile file;
    file.path = path.substr(inside + 1);
    file.directory = head.header.GetTypeFlag() == '5' || file.path.back() == '/';
    if (file.path.back() == '/')
        file.path.pop_back();
    // The reservation is capped, so a damaged size can't reserve more than kLargestReservation at
    // once.
    file.data.reserve(static_cast<std::size_t>(std::min(*size, kLargestReservation)));
    m_file = static_cast<int>(m_project.files.size());
    m_project.files.push_back(std::move(file));
    // This piece marks where the file's data stand in the rebuilt stream, and it makes the next
    // Keep open a new byte piece.
    m_project.pieces.push_back({{}, m_file});
}

std::size_t CEmulatedArchiveUnpacker::TakeData(const std::uint8_t* bytes, std::size_t count)
{
    // A member of size zero takes nothing here but still moves on to padding, so Take doesn't
    // refuse it.
    const std::size_t taken = std::min(count, m_left);
    if (m_file >= 0) {
        Bytes& data = m_project.files[static_cast<std::size_t>(m_file)].data;
        data.insert(data.end(), bytes, bytes + taken);
    } else {
        Keep(bytes, taken);
    }
    m_left -= taken;
    if (m_left == 0) {
        m_part = EPart::kPadding;
        m_left = m_padding;
    }
    return taken;
}

std::size_t CEmulatedArchiveUnpacker::TakeKept(const std::uint8_t* bytes, std::size_t count)
{
    // The tail takes all that comes, while padding and the last block count m_left down to zero.
    const std::size_t taken = m_part == EPart::kTail ? count : std::min(count, m_left);
    Keep(bytes, taken);
    m_left -= m_part == EPart::kTail ? 0 : taken;
    if (m_left == 0 && m_part == EPart::kPadding)
        m_part = EPart::kHead;
    else if (m_left == 0 && m_part == EPart::kLastBlock)
        m_part = EPart::kTail;
    return taken;
}

void CEmulatedArchiveUnpacker::Refuse()
{
    // Nothing of a broken stream is kept.
    m_part = EPart::kBroken;
    m_project = {};
}

void CEmulatedArchiveUnpacker::Keep(const std::uint8_t* bytes, std::size_t count)
{
    if (count == 0)
        return;
    // Bytes join the last byte piece, and a new one is opened when there is none or the last piece
    // stands for a file.
    if (m_project.pieces.empty() || m_project.pieces.back().file >= 0)
        m_project.pieces.emplace_back();
    Bytes& kept = m_project.pieces.back().bytes;
    kept.insert(kept.end(), bytes, bytes + count);
}

std::optional<CEmulatedUnpackedProject> CEmulatedArchiveUnpacker::Finish()
{
    // Sound only when the block after the end head came whole and at least one member named the
    // project.
    const bool sound = m_part == EPart::kTail && !m_project.name.empty();
    m_part = EPart::kBroken;
    // m_project is left empty and the state broken, so later calls to Take are ignored.
    CEmulatedUnpackedProject project = std::exchange(m_project, {});
    if (!sound)
        return std::nullopt;
    return project;
}

void ForEachArchivePart(const std::vector<CEmulatedArchivePiece>& pieces, const std::vector<CEmulatedCardFile>& files,
                        const std::function<void(const Bytes&)>& part)
{
    for (const CEmulatedArchivePiece& piece : pieces) {
        if (piece.file < 0)
            part(piece.bytes);
        else if (static_cast<std::size_t>(piece.file) < files.size())
            part(files[static_cast<std::size_t>(piece.file)].data);
    }
}

Bytes JoinArchive(const std::vector<CEmulatedArchivePiece>& pieces, const std::vector<CEmulatedCardFile>& files)
{
    std::size_t size = 0;
    // The first pass only sums the sizes, so the archive is reserved once before the second pass
    // copies.
    ForEachArchivePart(pieces, files, [&](const Bytes& part) { size += part.size(); });
    Bytes archive;
    archive.reserve(size);
    ForEachArchivePart(pieces, files, [&](const Bytes& part) { archive.insert(archive.end(), part.begin(), part.end()); });
    return archive;
}
