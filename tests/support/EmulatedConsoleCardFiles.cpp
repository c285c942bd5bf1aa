// The console's card files: the project folders and the file reads.

#include "tests/support/EmulatedConsole.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr std::size_t kRequestPathOffset = 8;
constexpr std::size_t kStatusPacketOffset = 7;
constexpr std::size_t kStatusCodeOffset = 8;
constexpr std::int8_t kFileNotFound = 3;
constexpr std::uint64_t kPartSpacingMicroseconds = 1000;

std::string PathAt(const Bytes& frame, std::size_t at)
{
    std::string text;
    // Stops at a zero byte or two bytes before the frame's end, so the checksum and end byte are
    // never read as text; e.g. a 20-byte frame with no zero yields bytes 8 through 17.
    for (std::size_t i = at; i + 2 < frame.size() && frame[i] != 0; ++i)
        text.push_back(static_cast<char>(frame[i]));
    return text;
}

// The time of the project's entry, which its folder has too (UTC).
std::uint32_t ProjectTime(const CEmulatedProject& project)
{
    std::tm parts{};
    parts.tm_year = project.year - 1900;
    parts.tm_mon = project.month - 1;
    parts.tm_mday = project.day;
    parts.tm_hour = project.hour;
    parts.tm_min = project.minute;
    parts.tm_sec = project.second;
    // timegm reads the fields as UTC, so the result does not depend on the machine's time zone;
    // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
    return static_cast<std::uint32_t>(timegm(&parts));
}

const CEmulatedCardFile* FindFile(const CEmulatedProject& project, const std::string& path)
{
    const auto file = std::find_if(project.files.begin(), project.files.end(),
                                   [&](const CEmulatedCardFile& f) { return f.path == path; });
    // Matches the project-relative path exactly and gives the first entry with it, or null.
    return file == project.files.end() ? nullptr : &*file;
}

// Why no file can be at the path; empty when one can.
std::string PathRefusal(const std::string& path)
{
    const auto unlisted = [](char c) {
        // Refuses the control characters below 0x20 and 0x7F, as well as the three characters
        // named in the refusal text.
        return c == '<' || c == '>' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    };
    if (std::any_of(path.begin(), path.end(), unlisted))
        return "holds a character a card listing can not carry ('<', '>', '\\' or a control character)";
    // Walks the parts between slashes: "a/b" yields "a", then "b", and ends with no refusal, while
    // "a//b" or "/a" meets an empty part, and so does an empty path.
    for (std::size_t start = 0;;) {
        // find gives npos once no slash is left, and min turns that into the path's end, so the
        // last part is taken too.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part.empty())
            return "has an empty part (a leading, trailing or doubled \"/\")";
        if (part == "." || part == "..")
            return "has a part \".\" or \"..\"";
        if (end == path.size())
            return {};
        start = end + 1;
    }
}

} // namespace

bool AddProjectFile(CEmulatedProject& project, CEmulatedCardFile file, std::string* refusal)
{
    std::string why = PathRefusal(file.path);
    std::vector<CEmulatedCardFile> folders;
    // Each parent on the way to the file is checked: one held as a file refuses the add, and a
    // missing one is collected as a folder dated with the file's mtime. E.g. adding "a/b/c" to a
    // project holding only the folder "a" collects "a/b".
    for (std::size_t slash = file.path.find('/'); why.empty() && slash != std::string::npos;
         slash = file.path.find('/', slash + 1)) {
        const std::string folder = file.path.substr(0, slash);
        const CEmulatedCardFile* held = FindFile(project, folder);
        if (held && !held->directory)
            why = "goes under \"" + folder + "\", which is a file";
        else if (!held)
            folders.push_back({folder, true, {}, file.mtime});
    }
    // A duplicate path is refused whether the entry already there is a file or a folder.
    if (why.empty() && FindFile(project, file.path))
        why = "is on the card already";
    if (!why.empty()) {
        // refusal may be null when the caller does not want the reason.
        if (refusal)
            *refusal = why;
        return false;
    }
    // Nothing is added until every check has passed, so a refused add leaves the project
    // unchanged; the folders go in top-down before the file they lead to.
    for (CEmulatedCardFile& folder : folders)
        project.files.push_back(std::move(folder));
    project.files.push_back(std::move(file));
    return true;
}

std::string CEmulatedConsole::ProjectFolder(const std::string& name) const
{
    // Every project lives under bank001 of the model's root folder, e.g. "SONG" on a VR-2200
    // becomes "/ORVANT_VR-2200/bank001/SONG".
    const char* model = m_config.modelId == kModelIdVR4400 ? "/ORVANT_VR-4400/" : "/ORVANT_VR-2200/";
    return model + std::string("bank001/") + name;
}

std::optional<CEmulatedConsole::CCardPlace> CEmulatedConsole::PlaceOf(const std::string& cardPath) const
{
    // Gives the project's index and the path inside its folder, which is empty for the folder
    // itself; matching "folder/" as a prefix keeps "SONG2/x" out of project "SONG", and the first
    // project in list order wins.
    for (std::size_t i = 0; i < m_config.projects.size(); ++i) {
        const std::string folder = ProjectFolder(m_config.projects[i].name);
        if (cardPath == folder)
            return CCardPlace{i, {}};
        if (cardPath.rfind(folder + "/", 0) == 0)
            return CCardPlace{i, cardPath.substr(folder.size() + 1)};
    }
    return std::nullopt;
}

const CEmulatedCardFile* CEmulatedConsole::CardFile(const std::string& cardPath) const
{
    const std::optional<CCardPlace> place = PlaceOf(cardPath);
    // A project folder has no entry in its own files, so the folder itself, like an unknown path,
    // gives null.
    if (!place || place->inside.empty())
        return nullptr;
    const std::vector<CEmulatedCardFile>& files = m_config.projects[place->project].files;
    const auto file = std::find_if(files.begin(), files.end(),
                                   [&](const CEmulatedCardFile& f) { return f.path == place->inside; });
    return file == files.end() ? nullptr : &*file;
}

// Members name their whole card path ("/ORVANT_VR-2200/bank001/NAME/..."),
// the form a restore checks for. The header is made at once; the data are
// read off the card as each packet goes.
std::optional<CEmulatedCardFileSender::CMember> CEmulatedConsole::CardFileMember(const std::string& cardPath) const
{
    const std::optional<CCardPlace> place = PlaceOf(cardPath);
    // A project folder has no entry, so a directory entry is built here, dated with the project's
    // time and carrying no data.
    if (place && place->inside.empty()) {
        CEmulatedCardFile self;
        self.directory = true;
        self.mtime = ProjectTime(m_config.projects[place->project]);
        return CEmulatedCardFileSender::CMember{CEmulatedCardFileSender::TarHeader(cardPath, self, 0), 0, {}};
    }
    const CEmulatedCardFile* file = CardFile(cardPath);
    if (!file)
        return std::nullopt;
    CEmulatedCardFileSender::CMember member;
    // Folders send no data, so their size is 0 whatever their data field holds.
    member.dataSize = file->directory ? 0 : file->data.size();
    member.header = CEmulatedCardFileSender::TarHeader(cardPath, *file, member.dataSize);
    // The reader keeps the path rather than the entry, so every packet looks the file up again; it
    // also keeps this, so the member must not outlive the console.
    member.readData = [this, cardPath](std::size_t offset, std::size_t count, std::uint8_t* out) {
        ReadCardFile(cardPath, offset, count, out);
    };
    return member;
}

// Looked up again for each packet, as the card is read: bytes the file no
// longer has (it changed while being read) go as zeros.
void CEmulatedConsole::ReadCardFile(const std::string& cardPath, std::size_t offset, std::size_t count,
                                    std::uint8_t* out) const
{
    // Zero-filling first means bytes past the file's end, or of a file since gone, read as zeros;
    // e.g. a 10-byte file read at offset 8 for 4 bytes copies 2 bytes and leaves 2 zeros.
    std::fill_n(out, count, std::uint8_t{0});
    const CEmulatedCardFile* file = CardFile(cardPath);
    if (!file || offset >= file->data.size())
        return;
    const std::size_t available = std::min(count, file->data.size() - offset);
    std::copy_n(file->data.begin() + static_cast<std::ptrdiff_t>(offset), available, out);
}

void CEmulatedConsole::WriteCardFile(const std::string& cardPath, Bytes data, std::uint32_t mtime)
{
    const std::optional<CCardPlace> place = PlaceOf(cardPath);
    if (!place || place->inside.empty())
        return; // no project's folder holds it: the card has nowhere to put it
    std::vector<CEmulatedCardFile>& files = m_config.projects[place->project].files;
    auto file = std::find_if(files.begin(), files.end(),
                             [&](const CEmulatedCardFile& f) { return f.path == place->inside; });
    if (file == files.end()) {
        // A new path is added as a plain file, and unlike AddProjectFile no parent folders are
        // made for it.
        files.push_back({place->inside, false, {}, mtime});
        // push_back may reallocate, so the iterator is taken again from the new end.
        file = std::prev(files.end());
    } else if (file->directory) {
        return; // a file does not replace a folder
    }
    file->data = std::move(data);
    file->mtime = mtime;
}

std::uint32_t CEmulatedConsole::CardTime() const
{
    // A nonzero cardClock is returned as it is; 0 falls back to the system clock's current
    // seconds.
    if (m_config.cardClock != 0)
        return m_config.cardClock;
    return static_cast<std::uint32_t>(std::time(nullptr));
}

void CEmulatedConsole::AnswerFileRead(const Bytes& frame, std::uint64_t now)
{
    // The frame needs the path offset plus three bytes (one path byte, the checksum and the end
    // byte); a shorter request gets no reply at all.
    if (frame.size() < kRequestPathOffset + 3)
        return;
    // Byte 6 is the request's sequence, which the reply carries back.
    const std::uint8_t sequence = frame[6];
    std::optional<CEmulatedCardFileSender::CMember> member = CardFileMember(PathAt(frame, kRequestPathOffset));
    if (!member) {
        // When no member can be made for the path, the answer is status code 3 in an 'S' reply.
        Reply(StatusReply(sequence, 0, kFileNotFound), 'S', now);
        return;
    }
    // The sender keeps the member and gives the first packet now; each later packet waits for the
    // host's status in AnswerHostStatus.
    const CEmulatedCardFileSender::CReply first = m_fileSender.Start(sequence, std::move(*member));
    Reply(CardReply(first.letter, first.data), first.letter, now);
}

void CEmulatedConsole::AnswerHostStatus(const Bytes& frame, std::uint64_t now)
{
    // The frame needs bytes 7 and 8 and the two closing bytes, so it must hold at least 11 bytes;
    // shorter frames are ignored.
    if (frame.size() <= kStatusCodeOffset + 2)
        return;
    // The sender decides from the host's packet number and status code whether another packet
    // follows; when it gives none, nothing is sent.
    const auto next = m_fileSender.OnHostStatus(frame[kStatusPacketOffset], frame[kStatusCodeOffset]);
    if (next)
        Reply(CardReply(next->letter, next->data), next->letter, now);
}

std::string CEmulatedConsole::ListingText(const std::string& cardFolder) const
{
    // A listing text configured for this exact path is used instead of the generated one.
    if (const auto given = m_config.listingTexts.find(cardFolder); given != m_config.listingTexts.end())
        return given->second;
    const std::optional<CCardPlace> place = PlaceOf(cardFolder);
    if (!place)
        return {};
    const CEmulatedProject& project = m_config.projects[place->project];
    const std::string& inside = place->inside;
    // The project folder is dated with the project's time, and a subfolder with its own entry's
    // mtime; a path naming a file, or nothing, lists nothing.
    std::string ownDate = CardDateText(ProjectTime(project));
    if (!inside.empty()) {
        const CEmulatedCardFile* self = CardFile(cardFolder);
        if (!self || !self->directory)
            return {};
        ownDate = CardDateText(self->mtime);
    }
    std::string files;
    std::string folders;
    // Only direct children are listed: an entry's parent is its path before the last slash (for
    // "a/b/c", "a/b"), or empty for a top-level entry, and it must equal inside.
    for (const CEmulatedCardFile& file : project.files) {
        const std::size_t slash = file.path.rfind('/');
        const std::string parent = slash == std::string::npos ? std::string() : file.path.substr(0, slash);
        if (parent != inside)
            continue;
        // With no slash, slash is npos and slash + 1 wraps round to 0, so the whole path becomes
        // the name.
        const std::string entry = "<name>" + file.path.substr(slash + 1) + "</name><date>" + CardDateText(file.mtime)
                                  + "</date><size>" + std::to_string(file.directory ? 0 : file.data.size())
                                  + "</size>\n";
        (file.directory ? folders : files) += entry;
    }
    // The listing opens with the folder's own line, split at its last slash into dir and name,
    // then the files, then any subfolders inside one directory block.
    const std::size_t slash = cardFolder.rfind('/');
    std::string text = "<dir>" + cardFolder.substr(0, slash) + "</dir><name>" + cardFolder.substr(slash + 1)
                       + "</name><date>" + ownDate + "</date><size>0</size>\n" + files;
    if (!folders.empty())
        text += "<directory>\n" + folders + "</directory>\n";
    return text;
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
    // A configured part size below 1 is raised to 1, so the loop always advances.
    const std::size_t partBytes = static_cast<std::size_t>(std::max(1, m_config.listingPartBytes));
    // The parts follow each other a millisecond apart, as the console's MIDI
    // output paces them.
    std::uint8_t counter = 0;
    std::uint64_t due = now;
    for (std::size_t at = 0; at < text.size(); at += partBytes, due += kPartSpacingMicroseconds) {
        ++m_listingParts;
        // m_listingParts counts parts across all listings, so the miscount hits the Nth part
        // overall, which carries a counter one too high.
        const std::uint8_t sent = m_listingParts == m_config.listingMiscountNth ? counter + 1 : counter;
        Bytes data{sequence, sent};
        const std::string part = text.substr(at, partBytes);
        data.insert(data.end(), part.begin(), part.end());
        Reply(CardReply('P', data), 'P', due);
        // The counter wraps from 127 to 0, keeping it a 7-bit value; e.g. a listing's 129th part
        // carries 0.
        counter = counter == 127 ? 0 : counter + 1;
    }
    // due has already moved one spacing past the last part, so the closing 'Q' comes 1 ms after
    // it.
    Reply(CardReply('Q', {sequence}), 'Q', due);
}
