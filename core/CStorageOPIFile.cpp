/*
 * Treats a tar archive as a store of named members. ReadMemberHead walks heads and checks each
 * member fits in the file; FindMember searches with it, and ReplaceMember reads every head first,
 * then rewrites the whole archive into a CFolderSaveFile with one member replaced, added or
 * dropped, and commits it. Members are chosen by a path suffix that matches whole components.
 * m_openedPath records the path OpenReadOnly opened so close can set the name back.
 */
#include "core/CStorageOPIFile.h"

#include "core/CFolderSaveFile.h"
#include "core/CTarHeader.h"
#include "core/CTarMemberHead.h"
#include "core/PortingTime.h"
#include "core/RegularFile.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr qint64 BlockSize = static_cast<qint64>(CTarHeader::kBlockSize);
// Copies go in pieces of at most this many bytes, so memory stays bounded for large members.
constexpr qint64 CopyChunk = 1 << 20;

// Sizes come from at most 12 octal digits, so this never overflows.
std::uint64_t PaddedSize(std::uint64_t size)
{
    // Rounds up to whole blocks: with blocks of B bytes, B + 1 becomes 2B and 0 stays 0.
    return (size + BlockSize - 1) / BlockSize * BlockSize;
}

// Components without the empty and "." ones, joined by "/".
std::string NormalizedPath(std::string_view path)
{
    std::string result;
    std::size_t start = 0;
    // Going one past the end lets the part after the last slash be handled: "./a//b/" gives "a/b".
    // Components ".." are kept.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (!result.empty())
                result += '/';
            result += part;
        }
        start = end + 1;
    }
    return result;
}

// The one rule by which a name picks a member (see the class comment).
bool NamesMember(const std::string& normalizedName, std::string_view memberPath)
{
    const std::string path = NormalizedPath(memberPath);
    if (normalizedName.empty() || path.size() < normalizedName.size())
        return false;
    if (path.size() == normalizedName.size())
        return path == normalizedName;
    // The name must end the path at a component boundary: "b/c" matches "a/b/c" and "b/c" but not
    // "ab/c"; an empty name matches nothing.
    return path.ends_with(normalizedName) && path[path.size() - normalizedName.size() - 1] == '/';
}

// Member paths are Latin-1; a name with other characters cannot be one.
std::optional<std::string> ToLatin1(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    // Characters outside Latin-1 do not survive the round trip, so the comparison reveals them.
    if (QString::fromLatin1(bytes) != text)
        return std::nullopt;
    return bytes.toStdString();
}

std::string WithoutRepeatedSlashes(std::string path)
{
    const auto repeated = [](char a, char b) { return a == '/' && b == '/'; };
    // Collapses runs of slashes: "a//b///c" becomes "a/b/c" and "//x" becomes "/x".
    path.erase(std::unique(path.begin(), path.end(), repeated), path.end());
    return path;
}

bool IsRegularFile(const CTarHeader& header)
{
    // Tar type flags '0' and NUL both mark a regular file.
    return header.GetTypeFlag() == '0' || header.GetTypeFlag() == '\0';
}

// A member as found by the scan: where its data starts, its head, and its parsed size.
struct Member
{
    qint64 dataOffset;
    CTarMemberHead head;
    std::uint64_t size;
};

// Every failed step of the new archive throws, so a partial rewrite never reaches Commit.
class CArchiveWriter
{
public:
    explicit CArchiveWriter(const QString& fileName) : m_file(fileName)
    {
        if (!m_file.Open())
            throw CStorageOPIFileException("cannot create the new archive", m_file.ErrorString());
    }

    void Write(const char* data, qint64 size)
    {
        if (!m_file.Write(data, size))
            throw CStorageOPIFileException("cannot write the new archive", m_file.ErrorString());
    }

    void WriteZeros(qint64 size)
    {
        static const char zeros[CTarHeader::kBlockSize] = {};
        for (; size > 0; size -= BlockSize)
            Write(zeros, std::min(size, BlockSize));
    }

    void WriteMember(const CTarMemberHead& head, const QByteArray& data)
    {
        Write(head.bytes.data(), static_cast<qint64>(head.bytes.size()));
        Write(data.constData(), data.size());
        // Pads the data to whole blocks: data of B + 10 bytes is followed by B - 10 zero bytes.
        WriteZeros(static_cast<qint64>(PaddedSize(static_cast<std::uint64_t>(data.size()))) - data.size());
    }

    void Commit()
    {
        if (!m_file.Commit())
            throw CStorageOPIFileException("cannot replace the archive", m_file.ErrorString());
    }

private:
    CFolderSaveFile m_file;
};

} // namespace

CStorageOPIFile::~CStorageOPIFile()
{
    if (isOpen())
        close();
}

void CStorageOPIFile::close()
{
    QFile::close();
    // The name goes back to the path OpenReadOnly opened; clearing it keeps a second close from
    // doing so again.
    if (!m_openedPath.isEmpty()) {
        setFileName(m_openedPath);
        m_openedPath.clear();
    }
}

void CStorageOPIFile::SeekTo(qint64 position)
{
    // A closed file counts as a failed seek, so callers see one exception.
    if (!isOpen() || !seek(position))
        throw CStorageOPIFileException("cannot seek in the archive");
}

// Reads the head (a long name and the header) at the current position,
// leaving the file at the member's data. False at the end of the members:
// the end of the file or a zero block.
bool CStorageOPIFile::ReadMemberHead(CTarMemberHead& head, std::uint64_t& size)
{
    if (!isReadable())
        throw CStorageOPIFileException("cannot read the archive");
    if (pos() == this->size())
        return false;
    head = CTarMemberHead::Read(*this);
    switch (head.kind) {
    case CTarMemberHead::EKind::kEnd:
        return false;
    case CTarMemberHead::EKind::kNeedMore:
        throw CStorageOPIFileException("the archive ends inside a block");
    case CTarMemberHead::EKind::kDamaged:
        throw CStorageOPIFileException("damaged member header");
    case CTarMemberHead::EKind::kMember:
        break;
    }
    const std::optional<std::uint64_t> parsed = head.header.GetSize();
    if (!parsed)
        throw CStorageOPIFileException("member size is not an octal number");
    // Clamped at 0 so a position past the end gives no room instead of a huge unsigned value.
    const auto remaining = static_cast<std::uint64_t>(std::max<qint64>(this->size() - pos(), 0));
    // Checks data and padding fit, so the skips and copies by PaddedSize later stay inside the
    // file.
    if (PaddedSize(*parsed) > remaining)
        throw CStorageOPIFileException("member runs past the end of the archive");
    size = *parsed;
    return true;
}

QString CStorageOPIFile::ReadFirstHeader()
{
    SeekTo(0);
    const CTarMemberHead head = CTarMemberHead::Read(*this);
    if (head.kind == CTarMemberHead::EKind::kNeedMore)
        throw CStorageOPIFileException("the archive ends inside a block");
    // An end marker as the very first head counts as damage too.
    if (head.kind != CTarMemberHead::EKind::kMember)
        throw CStorageOPIFileException("damaged member header");
    return QString::fromLatin1(head.path);
}

// Searches from the current position, not from the start; on success the file stands at the
// member's data.
bool CStorageOPIFile::FindMember(const QString& name, std::uint64_t* size)
{
    const std::optional<std::string> latin1 = ToLatin1(name);
    if (!latin1)
        return false;
    const std::string wanted = NormalizedPath(*latin1);
    CTarMemberHead head;
    std::uint64_t memberSize = 0;
    while (ReadMemberHead(head, memberSize)) {
        // Empty members never count as found.
        if (memberSize > 0 && NamesMember(wanted, head.path)) {
            if (size)
                *size = memberSize;
            return true;
        }
        SeekTo(pos() + static_cast<qint64>(PaddedSize(memberSize)));
    }
    return false;
}

void CStorageOPIFile::ReplaceMember(const QString& name, const QByteArray& data)
{
    const std::optional<std::string> latin1 = ToLatin1(name);
    if (!latin1)
        throw CStorageOPIFileException("member path is not Latin-1 text");
    const std::string wanted = NormalizedPath(*latin1);
    if (wanted.empty())
        throw CStorageOPIFileException("member path is empty");
    // A pending write is flushed before the archive is read back.
    if (!isOpen() && !OpenReadOnly())
        throw CStorageOPIFileException("cannot open the archive");
    if (isWritable())
        flush();

    // Read every header first: a damaged archive is refused before anything is written.
    std::vector<Member> members;
    SeekTo(0);
    CTarMemberHead head;
    std::uint64_t size = 0;
    while (ReadMemberHead(head, size)) {
        members.push_back({pos(), head, size});
        SeekTo(pos() + static_cast<qint64>(PaddedSize(size)));
    }
    // Whatever follows the end must be zeros, or the rewrite would lose it.
    for (QByteArray rest; !(rest = read(CopyChunk)).isEmpty();) {
        if (rest.count('\0') != rest.size())
            throw CStorageOPIFileException("data follows the end of the archive");
    }

    // A nonempty match wins; only without one does an empty regular file of that name become the
    // target.
    auto target = std::find_if(members.begin(), members.end(), [&](const Member& m) {
        return m.size > 0 && NamesMember(wanted, m.head.path);
    });
    if (target == members.end()) {
        target = std::find_if(members.begin(), members.end(), [&](const Member& m) {
            return m.size == 0 && IsRegularFile(m.head.header) && NamesMember(wanted, m.head.path);
        });
    }

    // A replaced member keeps its head (path, mode, owner); a new one gets the template.
    CTarMemberHead newHead = target != members.end() ? target->head : CTarMemberHead();
    if (target == members.end() && !data.isEmpty()) {
        newHead.header.SetMode(CTarHeader::kReadWriteModeFlags);
        // A new member keeps the name as given, "." components included, with only repeated
        // slashes collapsed.
        if (!newHead.SetPath(WithoutRepeatedSlashes(*latin1)))
            throw CStorageOPIFileException("member path is too long for a tar header");
    }
    newHead.header.SetSize(static_cast<std::uint64_t>(data.size()));
    newHead.header.SetMTime(static_cast<std::uint64_t>(std::max<std::int64_t>(GetTimeSeconds(), 0)));
    newHead.UpdateHeader();

    CArchiveWriter writer(ArchivePath());
    for (auto member = members.begin(); member != members.end(); ++member) {
        // The target keeps its place in the order; with empty data it is dropped, which removes
        // the member.
        if (member == target) {
            if (!data.isEmpty())
                writer.WriteMember(newHead, data);
            continue;
        }
        writer.Write(member->head.bytes.data(), static_cast<qint64>(member->head.bytes.size()));
        // Other members are copied unchanged: their stored head bytes, then data and padding from
        // the old file.
        SeekTo(member->dataOffset);
        for (auto left = static_cast<qint64>(PaddedSize(member->size)); left > 0;) {
            const QByteArray chunk = read(std::min(left, CopyChunk));
            // Sizes were checked to fit, so a short read means the read failed.
            if (chunk.size() != std::min(left, CopyChunk))
                throw CStorageOPIFileException("cannot read the archive");
            writer.Write(chunk.constData(), chunk.size());
            left -= chunk.size();
        }
    }
    // A new member goes after all others; empty data with no target still rewrites the archive
    // unchanged in content.
    if (target == members.end() && !data.isEmpty())
        writer.WriteMember(newHead, data);
    // Two zero blocks end a tar archive.
    writer.WriteZeros(2 * BlockSize);
    writer.Commit();
    // The open handle still shows the old archive.
    close();
}

bool CStorageOPIFile::WriteString(std::string_view bytes)
{
    // True only when every byte was written.
    return write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

bool CStorageOPIFile::OpenReadOnly()
{
    const QString path = ArchivePath();
    if (!OpenRegularFile(*this, path))
        return false;
    // Recorded only after a successful open.
    m_openedPath = path;
    return true;
}

bool CStorageOPIFile::Exists() const
{
    return QFileInfo::exists(ArchivePath());
}

void CStorageOPIFile::SetFileName(std::string_view latin1Name)
{
    setFileName(QString::fromLatin1(latin1Name.data(), static_cast<qsizetype>(latin1Name.size())));
}

void CStorageOPIFile::CloseAndSetFileName(const QString& name)
{
    // Closing first makes the new name apply to a closed file; the name close set back is then
    // replaced.
    close();
    setFileName(name);
}
