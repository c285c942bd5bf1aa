// The console's side of a restore: the delete before an overwrite, the
// restore request, the data packets, and the archive stream unpacked into the
// project its member paths name.

#include <algorithm>
#include <cstdint>

#include "core/CTarHeader.h"
#include "core/CTarMemberHead.h"
#include "tests/support/EmulatedConsole.h"
#include "tests/support/EmulatedFrameText.h"

namespace {

constexpr std::size_t kSequenceOffset = 6;
constexpr std::size_t kDeleteNameOffset = 8;
constexpr std::uint8_t kRestoreStepDone = 1;
constexpr int kTransferSession = 1;
constexpr std::int8_t kFileNotFound = 3;
constexpr std::int8_t kFailed = 12;

constexpr std::size_t kBlock = CTarHeader::kBlockSize;

// The project of a member path ".../bankNNN/NAME/...": empty without a bank folder.
std::string ProjectOfPath(const std::string& path)
{
    const std::size_t bank = path.find("bank");
    if (bank == std::string::npos || bank + 8 > path.size())
        return {};
    const std::size_t start = bank + 8;
    return path.substr(start, path.find('/', start) - start);
}

// The one project a tar stream holds, with its files (a long path read from
// its long-name member): every header checksummed, every size within the
// stream, two zero blocks at the end; no name when it is no sound archive or
// names more than one project.
struct CUnpackedProject
{
    std::string name;
    std::vector<CEmulatedCardFile> files;
};

// A member's head at `at`: a block, then as much as the block shows it
// needs (a long name), within the stream.
CTarMemberHead HeadAt(const CEmulatedReceivedBytes& stream, std::size_t at)
{
    std::string bytes(kBlock, '\0');
    stream.CopyOut(at, kBlock, reinterpret_cast<std::uint8_t*>(bytes.data()));
    CTarMemberHead head = CTarMemberHead::Read(bytes);
    if (head.kind == CTarMemberHead::EKind::kNeedMore && at + head.size <= stream.Size()) {
        bytes.resize(head.size);
        stream.CopyOut(at, head.size, reinterpret_cast<std::uint8_t*>(bytes.data()));
        head = CTarMemberHead::Read(bytes);
    }
    return head;
}

// The files are copied straight out of the received blocks, once: the
// stream itself is kept as it came.
CUnpackedProject UnpackArchive(const CEmulatedReceivedBytes& stream)
{
    CUnpackedProject project;
    const std::size_t size = stream.Size();
    std::size_t at = 0;
    while (at + kBlock <= size) {
        const CTarMemberHead head = HeadAt(stream, at);
        if (head.kind == CTarMemberHead::EKind::kEnd) {
            if (at + 2 * kBlock > size)
                return {};
            return project; // moved, not copied
        }
        const CTarHeader& header = head.header;
        const std::optional<std::uint64_t> dataSize = header.GetSize();
        if (head.kind != CTarMemberHead::EKind::kMember || !dataSize || *dataSize > size)
            return {};
        const std::string& path = head.path;
        const std::string name = ProjectOfPath(path);
        if (name.empty() || (!project.name.empty() && name != project.name))
            return {};
        project.name = name;
        const std::uint64_t blocks = (*dataSize + kBlock - 1) / kBlock;
        const std::size_t dataAt = at + head.bytes.size();
        if (dataAt + blocks * kBlock > size)
            return {};
        // The member's path inside the project's folder; none for the folder itself.
        const std::size_t inside = path.find('/', path.find("bank") + 8);
        if (inside != std::string::npos && inside + 1 < path.size()) {
            CEmulatedCardFile file;
            file.path = path.substr(inside + 1);
            file.directory = header.GetTypeFlag() == '5' || file.path.back() == '/';
            if (file.path.back() == '/')
                file.path.pop_back();
            file.data.resize(static_cast<std::size_t>(*dataSize));
            stream.CopyOut(dataAt, file.data.size(), file.data.data());
            project.files.push_back(std::move(file));
        }
        at = dataAt + blocks * kBlock;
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
    m_fileReceiver.onReceived = [this](const CEmulatedReceivedBytes& stream) { StoreRestoredArchive(stream); };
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

void CEmulatedConsole::StoreRestoredArchive(const CEmulatedReceivedBytes& stream)
{
    CUnpackedProject unpacked = UnpackArchive(stream);
    if (unpacked.name.empty()) {
        ++m_rejectedArchives;
        return;
    }
    m_archiveStored = true;
    m_restoredArchives[unpacked.name] = stream;
    auto it = std::find_if(m_config.projects.begin(), m_config.projects.end(),
                           [&](const CEmulatedProject& p) { return p.name == unpacked.name; });
    if (it == m_config.projects.end()) {
        m_config.projects.emplace_back();
        it = std::prev(m_config.projects.end());
        it->name = unpacked.name;
    }
    it->files = std::move(unpacked.files);
}
