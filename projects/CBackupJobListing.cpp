// The backup's listing side: the directory parts and their end, the tag text
// read into the file list, and the sub-folder walk.

#include "projects/CBackupJob.h"

#include <charconv>
#include <string_view>

#include "link/CVRCommunicator.h"
#include "projects/CCardReply.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "projects/CTagParser.h"
#include "projects/CardStatus.h"
#include "projects/CardTiming.h"

namespace {

using namespace CardReplyField;

constexpr int kPartCounterOffset = 7;
constexpr int kListingTextOffset = 8;
constexpr std::uint8_t kLastPartCounter = 127;
constexpr std::uint64_t kMemberHeaderBytes = 512;

// The longest card path. A path goes to the console in a directory or file
// request (command, sequence, 'A', the path, its NUL, checksum and F7 besides
// the 4-byte header: path + 11 bytes of the 512-byte frame buffer, so at most
// 501 bytes); the member that comes back names it in its header, or behind a
// long-name member when it is longer than the header holds.
constexpr std::size_t kPathRequestOverhead = 11;
constexpr std::size_t kMaxCardPath = CVRCommunicator::kFrameBufferSize - kPathRequestOverhead;

// Every entry takes at least the listing's "<size></size>" and its path is at
// most kMaxCardPath bytes; its size text is its own, and a date as the
// console writes it ("2026/01/01 00:00:00") may be repeated from the entry
// before. So the entries of a listing fit in this many bytes per listing
// byte; only a long value given once and repeated into entry after entry
// would take more.
constexpr std::size_t kSizeRecordBytes = std::string_view("<size></size>").size();
constexpr std::size_t kUsualDateBytes = std::string_view("2026/01/01 00:00:00").size();
constexpr std::uint64_t kEntryBytesPerListingByte = (kMaxCardPath + kUsualDateBytes) / kSizeRecordBytes + 2;

void InsertBlankBeforeFirst(std::string& text, const char* tag)
{
    const std::size_t at = text.find(tag);
    if (at != std::string::npos)
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), ' ');
}

// A project file, sent last, is a file whose own name (after the last "/")
// ends in ".prj" (lower case: "X.PRJ" goes in listing order); a folder never
// is one, whatever it is called, and neither is a file in a folder so named.
bool IsProjectFile(const CProjectDirEntry& entry)
{
    if (entry.directory)
        return false;
    const std::size_t slash = entry.name.rfind('/');
    const std::string_view name = std::string_view(entry.name).substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string_view extension = ".prj";
    if (name.size() <= extension.size())
        return false;
    const std::string_view tail = name.substr(name.size() - extension.size());
    return tail == extension;
}

// "." and ".." as the console lists them inside a folder.
bool IsDotFolder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    return last == "." || last == "..";
}

} // namespace

void CBackupJob::OnDirectoryPart(const CCardReply& reply)
{
    m_data.ArmDeadline(CardTiming::kReplyDeadlineMilliseconds);
    if (m_data.State() != CProjectManagerData::kBackup || (m_state != kListing && m_state != kListingSubFolders))
        return;
    if (reply.Byte(kSequenceOffset) != m_manager.Communicator().CurrentSequence(Token()))
        return;
    const std::uint8_t counter = reply.Byte(kPartCounterOffset);
    if (counter != m_partCounter) {
        SendStatus(counter, CardStatus::kUnexpectedMessage, HostStatusText::kDirectoryCounterUnmatched);
        m_state = kIdle;
        Fail("Directory reply counter unmatched error");
        return;
    }
    m_state = kListing;
    m_partCounter = m_partCounter == kLastPartCounter ? 0 : m_partCounter + 1;

    std::string text;
    for (int i = kListingTextOffset; i < reply.Length() - 2; ++i) {
        const char c = static_cast<char>(reply.Byte(i));
        if (c == '\n')
            continue;
        text.push_back(c == '\\' ? '_' : c);
    }
    if (m_listingText.size() + text.size() > kMaxListingText) {
        Fail("Backup error");
        return;
    }
    AppendListingText(std::move(text));
}

void CBackupJob::OnListingEnd(const CCardReply& reply)
{
    if (m_data.State() != CProjectManagerData::kBackup || (m_state != kListing && m_state != kListingSubFolders))
        return;
    if (reply.Byte(kSequenceOffset) != m_manager.Communicator().CurrentSequence(Token()))
        return;
    switch (ParseDirectoryListing()) {
    case EListing::kRead:
        break;
    case EListing::kPathTooLong:
        Fail("Backup error: card path too long");
        return;
    case EListing::kTooLarge:
        Fail("Backup error: listing too large");
        return;
    }
    m_resends = 0;
    ++m_walkIndex;
    if (m_walkIndex < m_entries.size()) {
        m_state = kListingSubFolders;
        m_listingText.clear();
        if (const std::optional<CProjectDirEntry> folder = FindProjectFile()) {
            RequestDirectory(folder->name);
            return;
        }
    } else {
        m_entries.insert(m_entries.end(), m_projectFiles.begin(), m_projectFiles.end());
    }
    StartFileTransfers();
}

void CBackupJob::AppendListingText(std::string text)
{
    InsertBlankBeforeFirst(text, "<directory>");
    InsertBlankBeforeFirst(text, "</directory>");
    m_listingText += text;
}

CBackupJob::EListing CBackupJob::ParseDirectoryListing()
{
    CTagParser parser(m_listingText);
    parser.Parse();
    const std::uint64_t entryByteBudget = kEntryBytesPerListingByte * m_listingText.size();
    std::uint64_t entryBytes = 0;
    std::vector<CProjectDirEntry> listed;
    // The folder path that "dir" and the names before the first "size"
    // build, each part followed by "/". The full path is the folder as the
    // last of those names left it, without its "/": it is kept apart only
    // when a "dir" replaced that folder, so no name copies a path.
    std::string folder;
    std::string fullPath;
    bool fullPathIsFolder = false;
    std::string name;
    std::string date;
    bool inDirectory = false;
    bool inFiles = false;
    const auto add = [&](std::string path, bool directory, const std::string& size) {
        entryBytes += path.size() + date.size() + size.size();
        if (entryBytes > entryByteBudget)
            return false;
        listed.push_back({std::move(path), directory, date, size});
        return true;
    };
    for (std::size_t i = 0; i < parser.Count(); ++i) {
        const CTagRecord record = parser.Record(i);
        if (record.Kind() == CTagRecord::kTag) {
            inDirectory = record.Tag() == "directory";
            continue;
        }
        const std::string& tag = record.Tag();
        const std::string& value = record.Value();
        if (tag == "dir" && !inFiles) {
            if (fullPathIsFolder)
                fullPath.assign(folder, 0, folder.size() - 1);
            fullPathIsFolder = false;
            if (value.size() > kMaxCardPath)
                return EListing::kPathTooLong;
            folder = value + "/";
        } else if (tag == "name") {
            if (inFiles) {
                name = value;
            } else {
                if (folder.size() + value.size() > kMaxCardPath)
                    return EListing::kPathTooLong;
                folder += value;
                folder += '/';
                fullPathIsFolder = true;
            }
        } else if (tag == "date") {
            date = value;
        } else if (tag == "size") {
            if (inFiles) {
                if (folder.size() + name.size() > kMaxCardPath)
                    return EListing::kPathTooLong;
                if (!add(folder + name, inDirectory, value))
                    return EListing::kTooLarge;
            } else {
                const std::string_view full =
                    fullPathIsFolder ? std::string_view(folder).substr(0, folder.size() - 1) : std::string_view(fullPath);
                if (full == m_requestedPath && !add(std::string(full), true, value))
                    return EListing::kTooLarge;
            }
            inFiles = true;
        }
    }
    for (CProjectDirEntry& entry : listed)
        AddDirEntry(std::move(entry));
    return EListing::kRead;
}

void CBackupJob::AddDirEntry(CProjectDirEntry entry)
{
    if (IsProjectFile(entry))
        m_projectFiles.push_back(std::move(entry));
    else
        m_entries.push_back(std::move(entry));
}

std::optional<CProjectDirEntry> CBackupJob::FindProjectFile()
{
    m_partCounter = 0;
    const std::string projectFolder = m_requestedPath + "/";
    for (; m_walkIndex < m_entries.size(); ++m_walkIndex) {
        const CProjectDirEntry& entry = m_entries[m_walkIndex];
        // Files are never listed; a folder is, whatever its name.
        const bool skipped = !entry.directory || entry.name == projectFolder || IsDotFolder(entry.name);
        if (!skipped)
            return entry;
    }
    m_entries.insert(m_entries.end(), m_projectFiles.begin(), m_projectFiles.end());
    return std::nullopt;
}

std::string CBackupJob::EntryName(std::size_t i) const
{
    return i < m_entries.size() ? m_entries[i].name : std::string("Invalid");
}

std::uint64_t CBackupJob::EntrySize(std::size_t i) const
{
    if (i >= m_entries.size())
        return 0;
    const std::string& text = m_entries[i].size;
    std::uint64_t size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (error != std::errc() || end != text.data() + text.size())
        size = 0;
    return size + kMemberHeaderBytes;
}

void CBackupJob::RequestDirectory(const std::string& path)
{
    if (m_manager.Communicator().RequestDirectory(Token(), path) != 0) {
        Fail("Backup error");
        return;
    }
    m_data.ArmDeadline(CardTiming::kReplyDeadlineMilliseconds);
}

void CBackupJob::ResendDirectoryRequest()
{
    m_partCounter = 0;
    if (m_manager.Communicator().ResendDirectoryRequest(Token()) != 0) {
        Fail("Backup error");
        return;
    }
    m_data.ArmDeadline(CardTiming::kReplyDeadlineMilliseconds);
}
