// The console's side of a restore: the delete before an overwrite, the
// restore request, the data packets, and the archive stream unpacked as it
// comes into the project its member paths name. The end of data is answered
// at once; the project is stored on the console's next step, and the notice
// that the archive is done follows.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "tests/support/EmulatedConsole.h"
#include "tests/support/EmulatedFrameText.h"

namespace {

constexpr std::size_t kSequenceOffset = 6;
constexpr std::size_t kDeleteNameOffset = 8;
constexpr std::uint8_t kRestoreStepDone = 1;
constexpr int kTransferSession = 1;
constexpr std::int8_t kFileNotFound = 3;
constexpr std::int8_t kFailed = 12;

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
        Reply(StatusReply(0, 0, 0), 'S', now);
    }
}

void CEmulatedConsole::AnswerRestoreRequest(const Bytes& frame, std::uint64_t now)
{
    // The archive before is stored before the next one comes.
    FinishStoring(now);
    if (frame.size() <= kSequenceOffset + 2 || StartUploadReception(frame, now))
        return;
    // A restore comes inside a transfer session (mode 1).
    if (m_transferMode != kTransferSession)
        return;
    m_unpacker = CEmulatedArchiveUnpacker();
    m_fileReceiver.onData = [this](const std::uint8_t* bytes, std::size_t count) { m_unpacker.Take(bytes, count); };
    m_fileReceiver.onReceived = [this](const CEmulatedReceivedBytes&) { EndRestoredArchive(); };
    const CEmulatedCardFileReceiver::CReply ready = m_fileReceiver.Start(frame[kSequenceOffset]);
    Reply(CardReply(ready.letter, ready.data), ready.letter, now);
}

void CEmulatedConsole::AnswerReceivedFrame(const Bytes& frame, std::uint64_t now)
{
    const bool endOfData = frame[5] == 0x55;
    const auto replies = endOfData ? m_fileReceiver.OnEndOfData(frame) : m_fileReceiver.OnDataPacket(frame);
    std::optional<CEmulatedUnpackedProject> ended = std::exchange(m_endedProject, std::nullopt);
    if (ended && m_restore.noticeBeforeStatus) {
        StoreRestoredProject(std::move(*ended));
        if (MaySendNotice())
            SendNotice(kRestoreStepDone, 0, now);
        ended.reset();
    }
    for (const CEmulatedCardFileReceiver::CReply& reply : replies)
        Reply(CardReply(reply.letter, reply.data), reply.letter, now + reply.delayMicroseconds);
    if (ended)
        m_pendingStore = CPendingStore{std::move(*ended), now + m_restore.noticeDelayMicroseconds};
}

void CEmulatedConsole::EndRestoredArchive()
{
    m_endedProject = m_unpacker.Finish();
    if (!m_endedProject)
        ++m_rejectedArchives;
}

bool CEmulatedConsole::MaySendNotice() const { return m_restore.sendNotice && !m_silent && !m_vanished; }

void CEmulatedConsole::StorePendingProject(std::uint64_t now)
{
    CPendingStore pending = std::move(*m_pendingStore);
    m_pendingStore.reset();
    StoreRestoredProject(std::move(pending.project));
    if (MaySendNotice())
        SendNotice(kRestoreStepDone, 0, std::max(now, pending.noticeDue));
}

void CEmulatedConsole::FinishStoring(std::uint64_t now)
{
    if (m_pendingStore)
        StorePendingProject(now);
}

void CEmulatedConsole::StoreRestoredProject(CEmulatedUnpackedProject unpacked)
{
    auto it = std::find_if(m_config.projects.begin(), m_config.projects.end(),
                           [&](const CEmulatedProject& p) { return p.name == unpacked.name; });
    if (it == m_config.projects.end()) {
        m_config.projects.emplace_back();
        it = std::prev(m_config.projects.end());
        it->name = unpacked.name;
    }
    it->files = std::move(unpacked.files);
    it->archive = std::move(unpacked.pieces);
}

std::map<std::string, Bytes> CEmulatedConsole::RestoredArchives() const
{
    std::map<std::string, Bytes> archives;
    for (const CEmulatedProject& project : m_config.projects)
        if (!project.archive.empty())
            archives[project.name] = JoinArchive(project.archive, project.files);
    return archives;
}
