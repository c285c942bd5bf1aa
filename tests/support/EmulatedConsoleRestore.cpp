// The console's side of a restore: the delete before an overwrite, the
// restore request, the data packets, and the archive stream unpacked into the
// project its member paths name.

#include <algorithm>

#include "core/CTarHeader.h"
#include "tests/support/EmulatedConsole.h"
#include "tests/support/EmulatedFrameText.h"

namespace {

constexpr std::size_t kSequenceOffset = 6;
constexpr std::size_t kDeleteNameOffset = 8;
constexpr std::uint8_t kRestoreStepDone = 1;
constexpr int kTransferSession = 1;
constexpr std::int8_t kFileNotFound = 3;
constexpr std::int8_t kFailed = 12;

constexpr std::size_t kBlock = CTarHeader::BlockSize;

// The project of a member path ".../bankNNN/NAME/...": empty without a bank folder.
std::string ProjectOfPath(const std::string& path)
{
    const std::size_t bank = path.find("bank");
    if (bank == std::string::npos || bank + 8 > path.size())
        return {};
    const std::size_t start = bank + 8;
    return path.substr(start, path.find('/', start) - start);
}

// The one project a tar stream holds: every header checksummed, every size
// within the stream, two zero blocks at the end; empty when it is no sound
// archive or names more than one project.
std::string ProjectOfArchive(const Bytes& stream)
{
    std::string project;
    std::size_t at = 0;
    while (at + kBlock <= stream.size()) {
        const CTarHeader header(std::span<const char, kBlock>(reinterpret_cast<const char*>(stream.data() + at), kBlock));
        if (header.IsZeroBlock())
            return at + 2 * kBlock <= stream.size() ? project : std::string();
        const std::optional<std::uint64_t> size = header.GetSize();
        if (!header.IsValid() || !size || *size > stream.size())
            return {};
        const std::string name = ProjectOfPath(header.GetPath());
        if (name.empty() || (!project.empty() && name != project))
            return {};
        project = name;
        const std::uint64_t blocks = (*size + kBlock - 1) / kBlock;
        if (at + kBlock + blocks * kBlock > stream.size())
            return {};
        at += kBlock + blocks * kBlock;
    }
    return {};
}

} // namespace

void CEmulatedConsole::AnswerDelete(const Bytes& frame, std::uint64_t now)
{
    const std::string name = FrameTextAt(frame, kDeleteNameOffset);
    auto it = std::find_if(m_config.projects.begin(), m_config.projects.end(),
                           [&](const CEmulatedProject& p) { return p.name == name; });
    if (it == m_config.projects.end()) {
        Reply(StatusReply(0, 0, kFileNotFound), 'S', now);
    } else if (it->locked) {
        Reply(StatusReply(0, 0, kFailed), 'S', now);
    } else {
        m_config.projects.erase(it);
        m_restoredArchives.erase(name);
        Reply(StatusReply(0, 0, 0), 'S', now);
    }
}

void CEmulatedConsole::AnswerRestoreRequest(const Bytes& frame, std::uint64_t now)
{
    if (frame.size() <= kSequenceOffset + 2 || StartUploadReception(frame, now))
        return;
    // A restore comes inside a transfer session (mode 1).
    if (m_transferMode != kTransferSession)
        return;
    m_fileReceiver.onReceived = [this](const Bytes& stream) { StoreRestoredArchive(stream); };
    const CEmulatedCardFileReceiver::CReply ready = m_fileReceiver.Start(frame[kSequenceOffset]);
    Reply(CardReply(ready.letter, ready.data), ready.letter, now);
}

void CEmulatedConsole::AnswerReceivedFrame(const Bytes& frame, std::uint64_t now)
{
    m_archiveStored = false;
    const bool endOfData = frame[5] == 0x55;
    const auto replies = endOfData ? m_fileReceiver.OnEndOfData(frame) : m_fileReceiver.OnDataPacket(frame);
    const bool noticeDue = endOfData && m_archiveStored && m_restore.sendNotice && !m_silent && !m_vanished;
    if (noticeDue && m_restore.noticeBeforeStatus)
        SendNotice(kRestoreStepDone, 0, now);
    for (const CEmulatedCardFileReceiver::CReply& reply : replies)
        Reply(CardReply(reply.letter, reply.data), reply.letter, now + reply.delayMicroseconds);
    if (noticeDue && !m_restore.noticeBeforeStatus)
        SendNotice(kRestoreStepDone, 0, now + m_restore.noticeDelayMicroseconds);
}

void CEmulatedConsole::StoreRestoredArchive(const Bytes& stream)
{
    const std::string name = ProjectOfArchive(stream);
    if (name.empty()) {
        ++m_rejectedArchives;
        return;
    }
    m_archiveStored = true;
    m_restoredArchives[name] = stream;
    auto it = std::find_if(m_config.projects.begin(), m_config.projects.end(),
                           [&](const CEmulatedProject& p) { return p.name == name; });
    if (it == m_config.projects.end()) {
        CEmulatedProject project;
        project.name = name;
        m_config.projects.push_back(project);
    }
}
