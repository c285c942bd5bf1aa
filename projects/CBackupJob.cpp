#include "projects/CBackupJob.h"

#include <algorithm>
#include <string_view>

#include <QDir>

#include "core/CFolderSaveFile.h"
#include "core/CJobProgress.h"
#include "core/CTarHeader.h"
#include "core/CTarMemberHead.h"
#include "core/SafeFileName.h"
#include "link/CMixerRegistry.h"
#include "link/CProjectEvent.h"
#include "link/CVRCommunicator.h"
#include "link/FrameCodec.h"
#include "projects/CCardReply.h"
#include "projects/CProjectHost.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "projects/CardFolder.h"
#include "projects/CardPacket.h"
#include "projects/CardStatus.h"
#include "projects/CardTiming.h"

namespace {

using namespace CardReplyField;

constexpr std::uint64_t kBlock = 512;
constexpr float kFirstProjectPercent = 10;
constexpr float kDonePercent = 100;
// Shown again in full after the window was cancelled.
constexpr float kNoPercentShown = 1234;

const char* const kCanceled = "Canceled Project Backup";
const char* const kCannotWrite = "Can not write data into file!";

// A run of several projects that ends early says where it stopped and what
// was left out; empty when nothing came after the current project.
std::string StoppedAtText(const QStringList& names)
{
    if (names.size() < 2)
        return {};
    const qsizetype after = names.size() - 1;
    const QString rest = after == 1 ? QStringLiteral("the project after it was not backed up.")
                                    : QStringLiteral("the %1 projects after it were not backed up.").arg(after);
    return QStringLiteral("Stopped at \"%1\": %2").arg(names.first(), rest).toStdString();
}

} // namespace

CBackupJob::CBackupJob(CProjectManager& manager, CProjectManagerData& data)
    : m_manager(manager)
    , m_data(data)
{
}

CBackupJob::~CBackupJob() = default;

tToken CBackupJob::Token() const
{
    return m_data.Token();
}

CJobProgress* CBackupJob::Progress() const
{
    CProjectHost* host = m_manager.Host();
    return host ? &host->JobProgress(CProjectHost::EJobWindow::kBackup) : nullptr;
}

// ---- start ----

void CBackupJob::Start(const QStringList& names, const QString& folder)
{
    if (m_state != kIdle)
        return;
    m_data.BeginJob(*this, CProjectManagerData::kBackup);
    CProjectHost* host = m_manager.Host();
    if (host)
        host->SetMeterStreams(false);
    m_state = kAwaitingMode;
    m_resends = 0;
    CJobProgress* progress = Progress();
    if (progress && host)
        progress->SetAutoHide(host->HideProgress());
    m_folder = folder;
    m_names = names;
    if (m_names.isEmpty())
        return;
    m_progressBase = kFirstProjectPercent;
    m_projectStep = (kDonePercent - kFirstProjectPercent) / static_cast<float>(m_names.size());
    m_lastPercent = -1;
    m_lastLabel.clear();
    m_copyingLabelShown = false;
    if (progress) {
        progress->SetAcknowledgeMode(false);
        progress->SetProgress(0);
        progress->SetButtonText("Cancel");
        progress->SetCaption("Backup Project");
        progress->SetLabel("Requesting Project information");
        progress->Show(true);
    }
    m_manager.Communicator().SendTransferMode(Token(), TransferMode::kStart);
    m_data.ArmDeadline(CardTiming::kReplyDeadlineMilliseconds);
}

void CBackupJob::OnStatus(const CCardReply& reply)
{
    const int code = CardStatus::FromByte(reply.Byte(kStatusCodeOffset));
    if (m_state == kAwaitingMode) {
        if (code == CardStatus::kNoError)
            BeginProject(m_names.first());
    } else if (m_state == kReadingFiles) {
        OnErrorStatus(code);
    }
}

void CBackupJob::BeginProject(const QString& name)
{
    m_walkIndex = 0;
    m_partCounter = 0;
    m_fileIndex = 0;
    m_resends = 0;
    m_state = kListing;
    // A name the console does not list, or one that could leave the folder,
    // never becomes a path.
    if (!IsSafeFileName(name) || !m_manager.ProjectNames(Token()).contains(name)) {
        Fail("Invalid file");
        return;
    }
    m_archivePath = m_folder + name + QStringLiteral(".opi");
    // An archive that could never be kept (its name too long, a folder at
    // it, a file the user made read-only) is said at once, before anything
    // of the project is asked for, not after the whole project has come.
    if (const QString refusal = SaveTargetRefusal(m_archivePath); !refusal.isEmpty()) {
        Fail(std::string(kCannotWrite) + "\n" + refusal.toStdString());
        return;
    }
    m_copyingLabel = "Copying " + name.toStdString();
    m_copyingLabelShown = false;
    m_cardFolder = CardFolder::ProjectFolder(m_manager.Registry().MixerModelOf(Token()), name.toStdString());
    m_listingText.clear();
    m_entries.clear();
    m_projectFiles.clear();
    m_requestedPath = m_cardFolder;
    RequestDirectory(m_cardFolder);
}

// ---- files ----

void CBackupJob::StartFileTransfers()
{
    m_state = kReadingFiles;
    m_fileIndex = 0;
    m_cardFilePath = EntryName(m_fileIndex);
    m_totalBytes = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_totalBytes += EntrySize(i);
    m_bytesDone = 0;
    m_openArchiveAtFirstData = true;
    m_projectBase = m_progressBase;
    UpdateProgress(m_progressBase, "Transferring");
    RequestFile();
}

void CBackupJob::RequestFile()
{
    m_bytesOfFile = 0;
    m_retryCount = 0;
    m_lastWrittenPacket.reset();
    m_lastWrittenBytes.clear();
    m_memberHeader.clear();
    if (m_manager.Communicator().RequestFileDownload(Token(), m_cardFilePath) != 0) {
        Fail("Backup error");
        return;
    }
    // The file's packets carry the request's sequence; nothing advances it meanwhile.
    m_fileSequence = m_manager.Communicator().CurrentSequence(Token());
    m_data.ArmDeadline(CardTiming::kDataPacketDeadlineMilliseconds);
}

void CBackupJob::OnFileData(const CCardReply& reply)
{
    // A packet still on its way when the job ended is dropped: the end's own
    // message stays, and nothing is ended twice.
    if (m_state == kIdle)
        return;
    CJobProgress* progress = Progress();
    if (PollCancel(progress))
        return;
    if (m_state != kReadingFiles) {
        SendStatus(0, CardStatus::kUnexpectedMessage, HostStatusText::kUnexpectedMessage);
        Fail("Backup error");
        return;
    }
    if (reply.Byte(kSequenceOffset) != m_fileSequence)
        return;
    const std::uint8_t packet = reply.Byte(kPacketOffset);
    const std::uint32_t packedLength = reply.Value32(kDataLengthOffset);
    if (static_cast<std::uint64_t>(reply.Length()) != packedLength + std::uint64_t{kDataPacketOverhead}) {
        SendStatus(packet, CardStatus::kResend, HostStatusText::kShortPacket);
        m_lastPacket = packet;
        m_data.ArmDeadline(CardTiming::kDataPacketDeadlineMilliseconds);
        return;
    }
    const std::uint8_t* packed = reply.Data(kPackedDataOffset, static_cast<int>(packedLength));
    const auto unpackedSize = static_cast<std::size_t>(Unpacked7BitSize(static_cast<int>(packedLength))) + 1;
    if (m_unpacked.size() < unpackedSize)
        m_unpacked.resize(unpackedSize);
    const int count = packed ? Unpack7Bit(packed, m_unpacked.data(), static_cast<int>(packedLength)) : 0;
    // A packet numbered as the one just written is that packet sent again
    // only when its bytes are the same. Other bytes are another file's packet
    // of that number come late, before or after this file's own: which of
    // the two belongs here cannot be told, so the backup ends rather than
    // keep either (a first packet naming another member is plainly not this
    // file's and goes below).
    if (IsConflictingRepeat(packet, count)) {
        Abort(kCommunicationsErrorText);
        return;
    }
    // Any other packet is one sent again (after a lost acknowledge, or after
    // a time-out that crossed the next packet on its way) or a late one of
    // the previous file. It is acknowledged, so the console goes on, and not
    // written.
    if (!IsNextPacketOfFile(packet, m_unpacked, count)) {
        SendStatus(packet, CardStatus::kNoError, HostStatusText::kNoError);
        m_data.ArmDeadline(CardTiming::kDataPacketDeadlineMilliseconds);
        return;
    }
    // Only a packet that carries the file on counts as its progress.
    m_retryCount = 0;
    m_bytesOfFile += static_cast<std::uint64_t>(count);
    CTarMemberHead::KeepHead(m_memberHeader, std::span<const char>(reinterpret_cast<const char*>(m_unpacked.data()),
                                                              static_cast<std::size_t>(count)));

    if (m_openArchiveAtFirstData && !OpenArchive()) {
        Fail("Invalid file");
        return;
    }
    if (!WriteArchive(reinterpret_cast<const char*>(m_unpacked.data()), count)) {
        SendStatus(packet, CardStatus::kMediaFull, HostStatusText::kCannotWriteData);
        Fail(kCannotWrite);
        return;
    }
    m_lastWrittenPacket = packet;
    m_lastWrittenBytes.assign(m_unpacked.begin(), m_unpacked.begin() + count);
    m_bytesDone += static_cast<std::uint64_t>(count);
    const double share = m_totalBytes ? static_cast<double>(m_bytesDone) / static_cast<double>(m_totalBytes) : 0;
    // PollCancel above asked the window already.
    if (progress)
        ShowProgress(*progress, m_projectBase + static_cast<float>(m_projectStep * share), m_copyingLabel);
    SendStatus(packet, CardStatus::kNoError, HostStatusText::kNoError);
    m_lastPacket = packet;
    m_data.ArmDeadline(CardTiming::kDataPacketDeadlineMilliseconds);
}

void CBackupJob::OnFileEnd(const CCardReply& reply)
{
    const std::uint8_t packet = reply.Byte(kPacketOffset);
    SendStatus(packet, CardStatus::kNoError, HostStatusText::kNoError);
    if (reply.Byte(kSequenceOffset) != m_manager.Communicator().CurrentSequence(Token()))
        return;
    // A late end of data after a failure must not start the next file.
    if (m_state != kReadingFiles || m_data.State() != CProjectManagerData::kBackup)
        return;
    // Only the end that follows this file's last packet ends it; one sent
    // again, or the previous file's coming late, is acknowledged and no more.
    if (!m_lastWrittenPacket || packet != CardPacket::Next(*m_lastWrittenPacket))
        return;
    if (!IsMemberWhole()) {
        Fail("Backup error: incomplete file " + m_cardFilePath);
        return;
    }
    const std::uint64_t remainder = m_bytesOfFile % kBlock;
    if (remainder != 0) {
        const std::vector<char> zeros(kBlock - remainder, 0);
        if (!WriteArchive(zeros.data(), static_cast<std::int64_t>(zeros.size()))) {
            Fail(kCannotWrite);
            return;
        }
    }
    ++m_fileIndex;
    if (m_fileIndex < m_entries.size()) {
        m_cardFilePath = EntryName(m_fileIndex);
        RequestFile();
        return;
    }
    FinishProject();
}

bool CBackupJob::IsConflictingRepeat(std::uint8_t packet, int count) const
{
    if (!m_lastWrittenPacket || packet != *m_lastWrittenPacket)
        return false;
    const auto bytes = m_unpacked.begin();
    if (std::equal(bytes, bytes + count, m_lastWrittenBytes.begin(), m_lastWrittenBytes.end()))
        return false;
    return packet != 0 || OpensThisFilesMember(m_unpacked, count);
}

bool CBackupJob::IsNextPacketOfFile(std::uint8_t packet, const std::vector<std::uint8_t>& bytes, int count) const
{
    if (m_lastWrittenPacket)
        return packet == CardPacket::Next(*m_lastWrittenPacket);
    return packet == 0 && OpensThisFilesMember(bytes, count);
}

bool CBackupJob::OpensThisFilesMember(const std::vector<std::uint8_t>& bytes, int count) const
{
    // A path too long for the header comes first in a long-name member: the
    // path is checked with the member whole, at its end.
    if (CTarMemberHead::OpensLongName(
            std::span<const char>(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(count))))
        return true;
    // The member's name field opens its first packet: the tail of the card
    // path asked for ("/" after a folder).
    const std::size_t fieldEnd = std::min<std::size_t>(CTarHeader::kNameWidth, static_cast<std::size_t>(count));
    const auto nul = std::find(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(fieldEnd), 0);
    if (nul == bytes.begin() + static_cast<std::ptrdiff_t>(fieldEnd) && fieldEnd < CTarHeader::kNameWidth)
        return true; // too short to tell; the member is checked whole at its end
    std::string name(bytes.begin(), nul);
    // An empty name field leaves the whole path to the prefix field, which
    // comes later in the header.
    if (name.empty())
        return true;
    if (name.back() == '/')
        name.pop_back();
    return !name.empty() && m_cardFilePath.size() >= name.size()
           && m_cardFilePath.compare(m_cardFilePath.size() - name.size(), name.size(), name) == 0;
}

bool CBackupJob::IsMemberWhole() const
{
    const CTarMemberHead head = CTarMemberHead::Read(m_memberHeader);
    if (head.kind != CTarMemberHead::EKind::kMember)
        return false;
    const CTarHeader& header = head.header;
    const std::optional<std::uint64_t> size = header.GetSize();
    // The member names the card path asked for, whatever the console puts
    // before it (no "/", a "Master/").
    std::string path = head.path;
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    const std::string_view asked = std::string_view(m_cardFilePath).substr(m_cardFilePath.starts_with('/') ? 1 : 0);
    if (!header.IsValid() || !size || !path.ends_with(asked)
        || (path.size() > asked.size() && path[path.size() - asked.size() - 1] != '/'))
        return false;
    const CProjectDirEntry& entry = m_entries[m_fileIndex];
    const std::uint64_t listed = entry.directory ? 0 : EntrySize(m_fileIndex) - kBlock;
    return *size == listed && m_bytesOfFile == head.bytes.size() + listed;
}

void CBackupJob::FinishProject()
{
    const std::vector<char> endBlocks(2 * kBlock, 0);
    if (!WriteArchive(endBlocks.data(), static_cast<std::int64_t>(endBlocks.size())) || !m_archive->Commit()) {
        Fail(kCannotWrite);
        return;
    }
    m_archive.reset();
    m_names.removeFirst();
    if (!m_names.isEmpty()) {
        m_progressBase += m_projectStep;
        m_projectBase = m_progressBase;
        BeginProject(m_names.first());
        return;
    }
    FinishRun();
}

void CBackupJob::FinishRun()
{
    if (CJobProgress* progress = Progress())
        progress->SetButtonText("OK");
    UpdateProgress(kDonePercent, "Backup Project completed.");
    m_state = kIdle;
    PostBackupDone();
    PostToMainWidget(new CProjectEvent(CProjectEvent::kMtcInput, QStringLiteral("RestartMTCInput"), 1, Token()));
    if (CProjectHost* host = m_manager.Host())
        host->SetMeterStreams(true);
    m_manager.Communicator().SendTransferMode(Token(), TransferMode::kEnd);
    m_data.SetListRequestPending(false);
    m_data.EndJob();
}

void CBackupJob::OnErrorStatus(int code)
{
    const std::string text = BackupStatusText(code);
    if (!text.empty())
        Fail(text);
}

// ---- archive ----

bool CBackupJob::OpenArchive()
{
    m_openArchiveAtFirstData = false;
    m_archive = std::make_unique<CFolderSaveFile>(m_archivePath);
    if (!m_archive->Open()) {
        m_archive.reset();
        return false;
    }
    return true;
}

bool CBackupJob::WriteArchive(const char* data, std::int64_t count)
{
    return m_archive && m_archive->Write(data, count);
}

void CBackupJob::DiscardArchive()
{
    m_archive.reset(); // the temporary file goes with it
}

// ---- ends ----

void CBackupJob::Abort(const std::string& message)
{
    m_state = kIdle;
    SendStatus(0, CardStatus::kCancelled, HostStatusText::kAbort);
    Fail(message);
}

void CBackupJob::Fail(const std::string& message)
{
    if (CJobProgress* progress = Progress()) {
        progress->SetAcknowledgeMode(true);
        // A cancel is the user's own stop: its text stays as it is.
        const std::string stopped = message == kCanceled ? std::string() : StoppedAtText(m_names);
        progress->SetLabel(stopped.empty() ? message : message + "\n" + stopped);
        progress->SetButtonText("OK");
    }
    DiscardArchive();
    PostToMainWidget(new CProjectEvent(CProjectEvent::kMtcInput, QStringLiteral("RestartMTCInput"), 1, Token()));
    if (CProjectHost* host = m_manager.Host())
        host->SetMeterStreams(true);
    m_manager.Communicator().SendTransferMode(Token(), TransferMode::kEnd);
    m_state = kIdle;
    m_openArchiveAtFirstData = false;
    m_resends = 0;
    PostBackupDone();
    // The console ends the operation with its notice; until then the last
    // frame is sent again on each time-out.
    m_data.ArmDeadline(CardTiming::kReplyDeadlineMilliseconds);
}

void CBackupJob::PollCancel() { PollCancel(Progress()); }

bool CBackupJob::PollCancel(CJobProgress* progress)
{
    if (m_state == kIdle)
        return false;
    if (!progress || !progress->IsCancelled())
        return false;
    Abort(kCanceled);
    m_data.EndJob();
    return true;
}

bool CBackupJob::OnReply(const CCardReply& reply)
{
    using namespace CardNotice;
    switch (reply.Letter()) {
    case 'P':
        OnDirectoryPart(reply);
        return true;
    case 'Q':
        OnListingEnd(reply);
        return true;
    case 'T':
        OnFileData(reply);
        return true;
    case 'U':
        OnFileEnd(reply);
        return true;
    case 'S':
        OnStatus(reply);
        return true;
    case 'A':
        if (reply.Byte(kNoticeKindOffset) == kNoticeOperationEnded
            && reply.Byte(kNoticeSubCodeOffset) == kOperationCancelledOnConsole && IsRunning())
            Abort(kCanceled);
        return false; // the operation's end itself is the manager's
    default:
        return false;
    }
}

bool CBackupJob::OnLateReply(const CCardReply& reply)
{
    switch (reply.Letter()) {
    case 'P':
    case 'Q':
        return true;
    case 'T':
        m_state = kIdle;
        return true;
    case 'U':
        OnFileEnd(reply);
        return true;
    default:
        return false;
    }
}

void CBackupJob::EndOperation()
{
    // The console ended the operation under the job: it ends through its
    // failure end, which gives back the time code input, the meter streams
    // and the progress window's OK.
    if (IsRunning())
        Fail("Backup error");
    m_state = kIdle;
    m_data.DisarmDeadline();
    m_data.EndJob();
}

void CBackupJob::OnTimeout()
{
    switch (m_state) {
    case kListing:
    case kListingSubFolders:
        m_listingText.clear();
        if (++m_resends > CardTiming::kBackupResendLimit) {
            SendStatus(0, CardStatus::kReceiveTimeout, HostStatusText::kTimeout);
            Abort(kCommunicationsErrorText);
            m_data.EndJob();
            return;
        }
        ResendDirectoryRequest();
        break;
    case kReadingFiles:
        if (++m_retryCount <= CardTiming::kBackupDataRetries) {
            // Before the file's first packet there is nothing of it to send
            // again: the file is asked for again, never the previous file's
            // last packet.
            if (m_lastWrittenPacket)
                SendStatus(m_lastPacket, CardStatus::kResend, HostStatusText::kNoError);
            else
                m_manager.Communicator().RequestFileDownload(Token(), m_cardFilePath);
            m_data.ArmDeadline(CardTiming::kDataPacketDeadlineMilliseconds);
            return;
        }
        m_retryCount = 0;
        SendStatus(0, CardStatus::kReceiveTimeout, HostStatusText::kTimeout);
        Abort(kCommunicationsErrorText);
        m_data.EndJob();
        break;
    default:
        if (++m_resends > CardTiming::kBackupResendLimit) {
            // The console never ended the operation: give up waiting.
            if (m_state == kAwaitingMode)
                Fail(kCommunicationsErrorText);
            m_resends = 0;
            m_data.EndJob();
            return;
        }
        m_manager.Communicator().ResendLastFrame(Token());
        m_data.ArmDeadline(CardTiming::kReplyDeadlineMilliseconds);
        break;
    }
}

// ---- progress and events ----

void CBackupJob::UpdateProgress(float percent, const std::string& label)
{
    CJobProgress* progress = Progress();
    if (!progress)
        return;
    if (progress->IsCancelled()) {
        m_lastLabel.clear();
        m_copyingLabelShown = false;
        m_lastPercent = kNoPercentShown;
        return;
    }
    ShowProgress(*progress, percent, label);
}

void CBackupJob::ShowProgress(CJobProgress& progress, float percent, const std::string& label)
{
    // Every packet comes with the copying label: shown last and not changed
    // since, it needs no comparing.
    const bool isCopyingLabel = &label == &m_copyingLabel;
    if (!(isCopyingLabel && m_copyingLabelShown) && label != m_lastLabel) {
        progress.SetLabel(label);
        m_lastLabel = label;
    }
    m_copyingLabelShown = isCopyingLabel;
    if (percent != m_lastPercent) {
        progress.SetProgress(percent);
        m_lastPercent = percent;
    }
}

void CBackupJob::PostBackupDone()
{
    PostToMainWidget(new CProjectEvent(CProjectEvent::kArchiveListChanged, QStringLiteral("Backupdone"), 0, Token()));
}

void CBackupJob::SendStatus(std::uint8_t packet, int code, std::string_view text)
{
    m_manager.Communicator().SendStatusReply(Token(), packet, static_cast<std::uint8_t>(code), text);
}
