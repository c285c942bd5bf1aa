#include "projects/RestoreArchive.h"

#include <array>
#include <functional>

#include <QFile>

#include "core/CTarHeader.h"

namespace {

constexpr qint64 kBlock = static_cast<qint64>(CTarHeader::BlockSize);
constexpr const char* kPrefixes[] = {"Master/", "Slave/"};
constexpr const char* kModelFolders[] = {"ORVANT_VR-2200", "ORVANT_VR-4400"};
constexpr const char* kBank = "bank";
// "bank", three digits and "/".
constexpr std::size_t kBankFolderLength = 8;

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

// Walks the archive member by member (a header, then its data padded to
// whole blocks) up to the two zero blocks that end it. Each header goes
// through onHeader, which may change it (false stops the walk); with `out`
// the headers as changed and every other byte are written there. False for
// anything that is no sound archive.
bool WalkArchive(QFile& in, const std::function<bool(CTarHeader&, int)>& onHeader, QIODevice* out)
{
    const qint64 fileSize = in.size();
    CTarHeader::Block block;
    for (int index = 0;; ++index) {
        const qint64 at = in.pos();
        if (at + 2 * kBlock > fileSize || !ReadExactly(in, block.data(), kBlock))
            return false;
        CTarHeader header(block);
        if (header.IsZeroBlock()) {
            CTarHeader::Block second;
            if (!ReadExactly(in, second.data(), kBlock) || !CTarHeader(second).IsZeroBlock())
                return false;
            return WriteAll(out, block.data(), kBlock) && WriteAll(out, second.data(), kBlock)
                && Pass(in, fileSize - in.pos(), out);
        }
        const std::optional<std::uint64_t> size = header.GetSize();
        if (!header.IsValid() || !size || *size > static_cast<std::uint64_t>(fileSize))
            return false;
        const qint64 dataBytes = (static_cast<qint64>(*size) + kBlock - 1) / kBlock * kBlock;
        if (at + kBlock + dataBytes + 2 * kBlock > fileSize || !onHeader(header, index))
            return false;
        if (!WriteAll(out, header.GetBlock().data(), kBlock) || !Pass(in, dataBytes, out))
            return false;
    }
}

// The header with its path rewritten for the name; false when the new path
// does not fit or the header then fails its own check.
bool RewriteHeader(CTarHeader& header, const std::string& name, bool* changed = nullptr)
{
    const std::string path = header.GetPath();
    const std::string rewritten = RewrittenMemberPath(path, name);
    if (changed)
        *changed = rewritten != path;
    if (rewritten == path)
        return true;
    if (!header.SetPath(rewritten))
        return false;
    header.UpdateChecksum();
    return header.IsValid();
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
    for (const char* folder : kModelFolders)
        if (path.find(folder) != std::string::npos)
            return true;
    return false;
}

std::optional<std::size_t> BankFolderEnd(const std::string& path)
{
    const std::size_t bank = path.find(kBank);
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

CRestoreArchiveCheck CheckRestoreArchive(const QString& archivePath, const QString& name)
{
    CRestoreArchiveCheck check;
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return check;
    const std::string latin1Name = name.toLatin1().toStdString();
    const auto onHeader = [&](CTarHeader& header, int index) {
        const std::string path = StripMasterSlavePrefix(header.GetPath());
        if (index == 0 && (!ContainsModelFolder(path) || ProjectNameFromPath(path).empty()))
            return false;
        bool changed = false;
        if (!RewriteHeader(header, latin1Name, &changed))
            return false;
        check.needsCopy = check.needsCopy || changed;
        return true;
    };
    check.sound = WalkArchive(file, onHeader, nullptr);
    return check;
}

bool WriteRewrittenArchive(const QString& archivePath, const QString& name, QIODevice& out)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const std::string latin1Name = name.toLatin1().toStdString();
    return WalkArchive(file, [&](CTarHeader& header, int) { return RewriteHeader(header, latin1Name); }, &out);
}
