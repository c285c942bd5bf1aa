// The console's card files: the project folders and the file reads.

#include "tests/support/EmulatedConsole.h"

#include <algorithm>

namespace {

constexpr std::size_t kRequestPathOffset = 8;
constexpr std::size_t kStatusPacketOffset = 7;
constexpr std::size_t kStatusCodeOffset = 8;
constexpr std::int8_t kFileNotFound = 3;
constexpr std::uint64_t kPartSpacingMicroseconds = 1000;

std::string PathAt(const Bytes& frame, std::size_t at)
{
    std::string text;
    for (std::size_t i = at; i + 2 < frame.size() && frame[i] != 0; ++i)
        text.push_back(static_cast<char>(frame[i]));
    return text;
}

// What a member header says of a file, without a copy of its data.
CEmulatedCardFile Described(const CEmulatedCardFile& file)
{
    CEmulatedCardFile described;
    described.path = file.path;
    described.directory = file.directory;
    described.date = file.date;
    described.mtime = file.mtime;
    return described;
}

} // namespace

std::string CEmulatedConsole::ProjectFolder(const std::string& name) const
{
    const char* model = m_config.modelId == kModelIdVR4400 ? "/ORVANT_VR-4400/" : "/ORVANT_VR-2200/";
    return model + std::string("bank001/") + name;
}

// Members name their whole card path ("/ORVANT_VR-2200/bank001/NAME/..."),
// the form a restore checks for. The header is made at once; the data are
// read off the card as each packet goes.
std::optional<CEmulatedCardFileSender::CMember> CEmulatedConsole::CardFileMember(const std::string& cardPath) const
{
    for (const CEmulatedProject& project : m_config.projects) {
        const std::string folder = ProjectFolder(project.name);
        if (cardPath == folder) {
            CEmulatedCardFile self;
            self.directory = true;
            return CEmulatedCardFileSender::CMember{CEmulatedCardFileSender::TarHeader(folder, self, 0), 0, {}};
        }
        if (cardPath.rfind(folder + "/", 0) != 0)
            continue;
        const std::string inside = cardPath.substr(folder.size() + 1);
        const auto file = std::find_if(project.files.begin(), project.files.end(),
                                       [&](const CEmulatedCardFile& f) { return f.path == inside; });
        const Bytes* data = CardFileData(cardPath);
        if (!data)
            continue;
        // A file only uploaded has the default mode and time.
        const CEmulatedCardFile described = file != project.files.end() ? Described(*file) : CEmulatedCardFile{};
        CEmulatedCardFileSender::CMember member;
        member.dataSize = described.directory ? 0 : data->size();
        member.header = CEmulatedCardFileSender::TarHeader(cardPath, described, member.dataSize);
        member.readData = [this, cardPath](std::size_t offset, std::size_t count, std::uint8_t* out) {
            ReadCardFile(cardPath, offset, count, out);
        };
        return member;
    }
    return std::nullopt;
}

const Bytes* CEmulatedConsole::CardFileData(const std::string& cardPath) const
{
    // A file uploaded since is read as it was stored.
    if (const auto uploaded = m_uploadedFiles.find(cardPath); uploaded != m_uploadedFiles.end())
        return &uploaded->second;
    for (const CEmulatedProject& project : m_config.projects) {
        const std::string folder = ProjectFolder(project.name) + "/";
        if (cardPath.rfind(folder, 0) != 0)
            continue;
        const std::string inside = cardPath.substr(folder.size());
        for (const CEmulatedCardFile& file : project.files)
            if (file.path == inside)
                return &file.data;
    }
    return nullptr;
}

// Looked up again for each packet, as the card is read: bytes the file no
// longer has (it changed while being read) go as zeros.
void CEmulatedConsole::ReadCardFile(const std::string& cardPath, std::size_t offset, std::size_t count,
                                    std::uint8_t* out) const
{
    std::fill_n(out, count, std::uint8_t{0});
    const Bytes* data = CardFileData(cardPath);
    if (!data || offset >= data->size())
        return;
    const std::size_t available = std::min(count, data->size() - offset);
    std::copy_n(data->begin() + static_cast<std::ptrdiff_t>(offset), available, out);
}

void CEmulatedConsole::AnswerFileRead(const Bytes& frame, std::uint64_t now)
{
    if (frame.size() < kRequestPathOffset + 3)
        return;
    const std::uint8_t sequence = frame[6];
    std::optional<CEmulatedCardFileSender::CMember> member = CardFileMember(PathAt(frame, kRequestPathOffset));
    if (!member) {
        Reply(StatusReply(sequence, 0, kFileNotFound), 'S', now);
        return;
    }
    const CEmulatedCardFileSender::CReply first = m_fileSender.Start(sequence, std::move(*member));
    Reply(CardReply(first.letter, first.data), first.letter, now);
}

void CEmulatedConsole::AnswerHostStatus(const Bytes& frame, std::uint64_t now)
{
    if (frame.size() <= kStatusCodeOffset + 2)
        return;
    const auto next = m_fileSender.OnHostStatus(frame[kStatusPacketOffset], frame[kStatusCodeOffset]);
    if (next)
        Reply(CardReply(next->letter, next->data), next->letter, now);
}

std::string CEmulatedConsole::ListingText(const std::string& cardFolder) const
{
    if (const auto given = m_config.listingTexts.find(cardFolder); given != m_config.listingTexts.end())
        return given->second;
    for (const CEmulatedProject& project : m_config.projects) {
        const std::string projectFolder = ProjectFolder(project.name);
        if (cardFolder != projectFolder && cardFolder.rfind(projectFolder + "/", 0) != 0)
            continue;
        const std::string inside = cardFolder == projectFolder ? std::string() : cardFolder.substr(projectFolder.size() + 1);
        bool known = inside.empty();
        std::string files;
        std::string folders;
        for (const CEmulatedCardFile& file : project.files) {
            if (file.path == inside && file.directory)
                known = true;
            const std::size_t slash = file.path.rfind('/');
            const std::string parent = slash == std::string::npos ? std::string() : file.path.substr(0, slash);
            if (parent != inside)
                continue;
            const std::string entry = "<name>" + file.path.substr(slash + 1) + "</name><date>" + file.date
                                      + "</date><size>" + std::to_string(file.directory ? 0 : file.data.size())
                                      + "</size>\n";
            (file.directory ? folders : files) += entry;
        }
        if (!known)
            return {};
        const std::size_t slash = cardFolder.rfind('/');
        std::string text = "<dir>" + cardFolder.substr(0, slash) + "</dir><name>" + cardFolder.substr(slash + 1)
                           + "</name><date>2026/01/01 00:00:00</date><size>0</size>\n" + files;
        if (!folders.empty())
            text += "<directory>\n" + folders + "</directory>\n";
        return text;
    }
    return {};
}

void CEmulatedConsole::AnswerDirectory(const Bytes& frame, std::uint64_t now)
{
    if (frame.size() < kRequestPathOffset + 3)
        return;
    const std::uint8_t sequence = frame[6];
    const std::string text = ListingText(PathAt(frame, kRequestPathOffset));
    if (text.empty()) {
        Reply(StatusReply(sequence, 0, kFileNotFound), 'S', now);
        return;
    }
    const std::size_t partBytes = static_cast<std::size_t>(std::max(1, m_config.listingPartBytes));
    // The parts follow each other a millisecond apart, as the console's MIDI
    // output paces them.
    std::uint8_t counter = 0;
    std::uint64_t due = now;
    for (std::size_t at = 0; at < text.size(); at += partBytes, due += kPartSpacingMicroseconds) {
        ++m_listingParts;
        const std::uint8_t sent = m_listingParts == m_config.listingMiscountNth ? counter + 1 : counter;
        Bytes data{sequence, sent};
        const std::string part = text.substr(at, partBytes);
        data.insert(data.end(), part.begin(), part.end());
        Reply(CardReply('P', data), 'P', due);
        counter = counter == 127 ? 0 : counter + 1;
    }
    Reply(CardReply('Q', {sequence}), 'Q', due);
}
