#include "projects/RestoreArchive.h"

#include <algorithm>
#include <array>
#include <functional>

#include <QFile>

#include "core/CTarHeader.h"
#include "core/CTarMemberHead.h"
#include "core/RegularFile.h"
#include "projects/CardFolder.h"

namespace {

constexpr qint64 kBlock = static_cast<qint64>(CTarHeader::kBlockSize);
constexpr const char* kPrefixes[] = {"Master/", "Slave/"};
// "bank", three digits and "/".
constexpr std::size_t kBankFolderLength = CardFolder::kBank.size() + 4;

bool ReadExactly(QIODevice& in, char* data, qint64 count) { return in.read(data, count) == count; }

bool WriteAll(QIODevice* out, const char* data, qint64 count) { return !out || out->write(data, count) == count; }

// Moves `count` bytes on from `in`, into `out` when there is one.
bool Pass(QIODevice& in, qint64 count, QIODevice* out)
{
    if (!out)
        return in.seek(in.pos() + count);
    std::array<char, 64 * 1024> buffer;
    while (count > 0) {
        const qint64 chunk = std::min<qint64>(count, static_cast<qint64>(buffer.size()));
        if (!ReadExactly(in, buffer.data(), chunk) || !WriteAll(out, buffer.data(), chunk))
            return false;
        count -= chunk;
    }
    return true;
}

// How a walk through an archive ended: the refusal of the first fault met,
// or a failed read or write of the bytes passed along.
struct CWalk
{
    ERestoreRefusal refusal = ERestoreRefusal::kNone;
    bool ioFailed = false;

    bool Ok() const { return refusal == ERestoreRefusal::kNone && !ioFailed; }
};

CWalk Refused(ERestoreRefusal refusal) { return {refusal, false}; }
CWalk IoFailed() { return {ERestoreRefusal::kNone, true}; }

// Walks the archive member by member (a head, then its data padded to
// whole blocks) up to the two zero blocks that end it. Each member's head
// goes through onMember, which may change it (a refusal stops the walk);
// with `out` the heads as changed and every other byte are written there.
CWalk WalkArchive(QFile& in, const std::function<ERestoreRefusal(CTarMemberHead&, int)>& onMember, QIODevice* out)
{
    using enum ERestoreRefusal;
    const qint64 fileSize = in.size();
    if (fileSize == 0)
        return Refused(kEmptyFile);
    for (int index = 0;; ++index) {
        const qint64 at = in.pos();
        CTarMemberHead head = CTarMemberHead::Read(in);
        if (head.kind == CTarMemberHead::EKind::kDamaged)
            return Refused(index == 0 ? kNotAnArchive : kDamagedHeader);
        if (head.kind == CTarMemberHead::EKind::kNeedMore || at + 2 * kBlock > fileSize)
            return Refused(index == 0 && head.kind == CTarMemberHead::EKind::kNeedMore ? kNotAnArchive : kCutShort);
        if (head.kind == CTarMemberHead::EKind::kEnd) {
            CTarHeader::Block second;
            if (!ReadExactly(in, second.data(), kBlock))
                return Refused(kCutShort);
            if (!CTarHeader(second).IsZeroBlock())
                return Refused(kLoneZeroBlock);
            if (index == 0)
                return Refused(kNoMembers);
            if (!WriteAll(out, head.bytes.data(), kBlock) || !WriteAll(out, second.data(), kBlock)
                || !Pass(in, fileSize - in.pos(), out))
                return IoFailed();
            return {};
        }
        const std::optional<std::uint64_t> size = head.header.GetSize();
        if (!size)
            return Refused(kDamagedHeader);
        if (*size > static_cast<std::uint64_t>(fileSize))
            return Refused(kCutShort);
        const qint64 dataBytes = (static_cast<qint64>(*size) + kBlock - 1) / kBlock * kBlock;
        if (const ERestoreRefusal refusal = onMember(head, index); refusal != kNone)
            return Refused(refusal);
        if (in.pos() + dataBytes + 2 * kBlock > fileSize)
            return Refused(kCutShort);
        if (!WriteAll(out, head.bytes.data(), static_cast<qint64>(head.bytes.size())) || !Pass(in, dataBytes, out))
            return IoFailed();
    }
}

// The head with its path rewritten for the name; false when the new path
// does not fit or the header then fails its own check.
bool RewriteHead(CTarMemberHead& head, const std::string& name, bool* changed = nullptr)
{
    const std::string rewritten = RewrittenMemberPath(head.path, name);
    if (changed)
        *changed = rewritten != head.path;
    if (rewritten == head.path)
        return true;
    return head.SetPath(rewritten) && head.header.IsValid();
}

// What a member's type makes of it: nothing for a regular file or a folder,
// the only members the card may take; otherwise why it is refused.
ERestoreRefusal TypeRefusal(char typeFlag)
{
    using enum ERestoreRefusal;
    switch (typeFlag) {
    case '0':
    case '\0':
    case '5': return kNone;
    case 'x':
    case 'g':
    case 'X': return kPaxHeader; // 'X': the older form of the same extended header
    case '2': return kSymbolicLink;
    case '1': return kHardLink;
    case 'K': return kLink;
    case '3':
    case '4':
    case '6': return kSpecialFile;
    default: return kUnknownType;
    }
}

bool HasControlCharacter(const std::string& path)
{
    return std::any_of(path.begin(), path.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool HasParentComponent(const std::string& path)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The project folder a member path lies in, "/<model>/bankNNN/<name>" (the
// leading "/" optional), or nothing when the path is not inside one.
std::optional<std::string> ProjectFolderOf(const std::string& path, const std::string& name)
{
    const std::size_t model = path.starts_with('/') ? 1 : 0;
    for (const std::string_view folder : CardFolder::kModelFolders) {
        const std::string bank = std::string(folder) + "/" + std::string(CardFolder::kBank);
        if (path.compare(model, bank.size(), bank) != 0)
            continue;
        const std::size_t digits = model + bank.size();
        const std::size_t nameStart = digits + 4; // three digits and "/"
        if (path.size() < nameStart || path[nameStart - 1] != '/'
            || !std::all_of(path.begin() + static_cast<std::ptrdiff_t>(digits),
                            path.begin() + static_cast<std::ptrdiff_t>(nameStart - 1),
                            [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        const std::size_t nameEnd = nameStart + name.size();
        if (path.compare(nameStart, name.size(), name) != 0 || (nameEnd < path.size() && path[nameEnd] != '/'))
            return std::nullopt;
        return path.substr(0, nameEnd);
    }
    return std::nullopt;
}

} // namespace

QString RestoreProjectName(const QString& archivePath)
{
    QString name = archivePath.mid(archivePath.lastIndexOf(QLatin1Char('/')) + 1);
    name.remove(QStringLiteral(".opi"));
    return name;
}

std::string StripMasterSlavePrefix(const std::string& path)
{
    for (const char* prefix : kPrefixes) {
        const std::size_t at = path.find(prefix);
        if (at == 0 || at == 1)
            return path.substr(at + std::char_traits<char>::length(prefix));
    }
    return path;
}

bool ContainsModelFolder(const std::string& path)
{
    for (const std::string_view folder : CardFolder::kModelFolders)
        if (path.find(folder) != std::string::npos)
            return true;
    return false;
}

std::optional<std::size_t> BankFolderEnd(const std::string& path)
{
    const std::size_t bank = path.find(CardFolder::kBank);
    if (bank == std::string::npos || bank + kBankFolderLength > path.size())
        return std::nullopt;
    return bank + kBankFolderLength;
}

std::string ProjectNameFromPath(const std::string& path)
{
    const std::optional<std::size_t> start = BankFolderEnd(path);
    if (!start)
        return {};
    return path.substr(*start, path.find('/', *start) - *start);
}

std::string RewrittenMemberPath(const std::string& path, const std::string& name)
{
    const std::string stripped = StripMasterSlavePrefix(path);
    const std::optional<std::size_t> start = BankFolderEnd(stripped);
    if (!ContainsModelFolder(stripped) || !start || ProjectNameFromPath(stripped).empty())
        return path;
    const std::size_t end = stripped.find('/', *start);
    return stripped.substr(0, *start) + name + (end == std::string::npos ? std::string() : stripped.substr(end));
}

QString RestoreRefusalText(ERestoreRefusal refusal)
{
    switch (refusal) {
    case ERestoreRefusal::kNone: break;
    case ERestoreRefusal::kEmptyFile: return QStringLiteral("an empty file");
    case ERestoreRefusal::kNoMembers: return QStringLiteral("an archive with no members");
    case ERestoreRefusal::kNotAnArchive: return QStringLiteral("not a tar archive");
    case ERestoreRefusal::kDamagedHeader: return QStringLiteral("a damaged member header");
    case ERestoreRefusal::kCutShort: return QStringLiteral("cut short, shorter than its members say");
    case ERestoreRefusal::kLoneZeroBlock: return QStringLiteral("a lone zero block before its end");
    case ERestoreRefusal::kPaxHeader: return QStringLiteral("a pax extended header");
    case ERestoreRefusal::kSymbolicLink: return QStringLiteral("a symbolic link");
    case ERestoreRefusal::kHardLink: return QStringLiteral("a hard link");
    case ERestoreRefusal::kLink: return QStringLiteral("a link");
    case ERestoreRefusal::kSpecialFile: return QStringLiteral("a device or FIFO");
    case ERestoreRefusal::kUnknownType: return QStringLiteral("a member that is no file or folder");
    case ERestoreRefusal::kNoProjectFolder: return QStringLiteral("its first member lies in no project folder");
    case ERestoreRefusal::kOutsideProject: return QStringLiteral("a path outside the project");
    case ERestoreRefusal::kControlCharacter: return QStringLiteral("a control character in a path");
    case ERestoreRefusal::kPathTooLong: return QStringLiteral("a path too long under this name");
    }
    return {};
}

CRestoreArchiveCheck CheckRestoreArchive(const QString& archivePath, const QString& name)
{
    using enum ERestoreRefusal;
    CRestoreArchiveCheck check;
    QFile file;
    if (!OpenRegularFile(file, archivePath))
        return check;
    check.readable = true;
    const std::string latin1Name = name.toLatin1().toStdString();
    std::string projectFolder; // of the first member; every other lies in it too
    const auto onMember = [&](CTarMemberHead& head, int index) {
        // A pax header or a link says so, whatever its path.
        if (const ERestoreRefusal refusal = TypeRefusal(head.header.GetTypeFlag()); refusal != kNone)
            return refusal;
        const std::string path = StripMasterSlavePrefix(head.path);
        if (index == 0 && (!ContainsModelFolder(path) || ProjectNameFromPath(path).empty()))
            return kNoProjectFolder;
        bool changed = false;
        const auto headBytes = static_cast<qint64>(head.bytes.size());
        if (!RewriteHead(head, latin1Name, &changed))
            return kPathTooLong;
        check.needsCopy = check.needsCopy || changed;
        check.copySize += static_cast<qint64>(head.bytes.size()) - headBytes;
        // What the card unpacks stays inside the project's own folder.
        const std::string sent = StripMasterSlavePrefix(head.path);
        if (HasControlCharacter(sent))
            return kControlCharacter;
        const std::optional<std::string> folder = ProjectFolderOf(sent, latin1Name);
        if (!folder || HasParentComponent(sent))
            return kOutsideProject;
        if (index == 0)
            projectFolder = *folder;
        return *folder == projectFolder ? kNone : kOutsideProject;
    };
    check.copySize = file.size();
    const CWalk walk = WalkArchive(file, onMember, nullptr);
    // Only what the walk passes over is read here, so a failed read is a
    // file that ends early.
    check.refusal = walk.ioFailed ? kCutShort : walk.refusal;
    check.sound = check.refusal == kNone;
    return check;
}

QString UnreadableArchiveText(const QString& name)
{
    return QStringLiteral("Can not restore ") + name + QStringLiteral(" because its file could not be read!");
}

bool WriteRewrittenArchive(const QString& archivePath, const QString& name, QIODevice& out)
{
    QFile file;
    if (!OpenRegularFile(file, archivePath))
        return false;
    const std::string latin1Name = name.toLatin1().toStdString();
    const auto onMember = [&](CTarMemberHead& head, int) {
        return RewriteHead(head, latin1Name) ? ERestoreRefusal::kNone : ERestoreRefusal::kPathTooLong;
    };
    return WalkArchive(file, onMember, &out).Ok();
}
