#include "projects/CRestoreJob.h"

#include <algorithm>
#include <array>
#include <vector>

#include <QFileInfo>

#include "core/CJobProgress.h"
#include "core/RegularFile.h"
#include "core/ScratchFile.h"
#include "link/CProjectEvent.h"
#include "link/CVRCommunicator.h"
#include "link/FrameCodec.h"
#include "projects/CCardReply.h"
#include "projects/CProjectHost.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "projects/CardPacket.h"
#include "projects/CardStatus.h"
#include "projects/CardTiming.h"
#include "projects/RestoreArchive.h"

namespace {

using namespace CardReplyField;
// 'R': the sequence, then the console's 5-byte ready value.
constexpr int kReadyValueOffset = 7;
constexpr float kStartPercent = 10;
constexpr float kArchivesPercent = 100 - kStartPercent;

const std::string kCancelText = "Canceled Project Backup";

std::string Latin1(const QString& text) { return text.toLatin1().toStdString(); }

} // namespace

CRestoreJob::CRestoreJob(CProjectManager& manager, CProjectManagerData& data) : m_manager(manager), m_data(data) {}

CRestoreJob::~CRestoreJob() = default;

CJobProgress* CRestoreJob::Progress() const
{
    CProjectHost* host = m_manager.Host();
    return host ? &host->JobProgress(CProjectHost::EJobWindow::kRestore) : nullptr;
}

void CRestoreJob::ArmDeadline(std::uint64_t milliseconds) { m_data.ArmDeadline(milliseconds); }

void CRestoreJob::SendStatus(std::uint8_t packet, int code, const char* text)
{
    m_manager.Communicator().SendStatusReply(m_data.Token(), packet, static_cast<std::uint8_t>(code), text);
}

void CRestoreJob::Start(const QStringList& paths, const QStringList& namesToOverwrite)
{
    if (paths.isEmpty())
        return;
    m_data.BeginJob(*this, CProjectManagerData::kRestore);
    CProjectHost* host = m_manager.Host();
    m_state = kAwaitingMode;
    if (host)
        host->SetMeterStreams(false);
    m_paths = paths;
    m_archivesAtStart = static_cast<int>(paths.size());
    m_namesToOverwrite = namesToOverwrite;
    m_removed.clear();
    m_percent = namesToOverwrite.isEmpty() ? kStartPercent : 0;
    m_lastPercent = 0;
    m_lastLabel = "no error";
    if (CJobProgress* window = Progress()) {
        window->SetAutoHide(host->HideProgress());
        window->SetAcknowledgeMode(false);
        window->SetProgress(0);
        window->SetButtonText("Cancel");
        window->SetCaption("Restore Project");
        window->SetLabel("Requesting Project Restore");
        window->Show(true);
    }
    m_manager.Communicator().SendTransferMode(m_data.Token(), TransferMode::kStart);
    ArmDeadline(CardTiming::kReplyDeadlineMilliseconds);
}

// ---- replies ----

void CRestoreJob::OnStatus(const CCardReply& reply)
{
    const int packet = reply.Byte(kPacketOffset);
    const int code = CardStatus::FromByte(reply.Byte(kStatusCodeOffset));
    switch (m_state) {
    case kAwaitingMode:
        OnModeAck(code);
        break;
    case kSending:
    case kRequested:
    case kLastSent:
    case kAwaitingConsole:
        OnPacketStatus(packet, code);
        break;
    case kDeleting:
        OnDeleteReply(code);
        break;
    default:
        break;
    }
}

void CRestoreJob::OnModeAck(int code)
{
    // Any other answer leaves the deadline to end the wait.
    if (code != CardStatus::kNoError)
        return;
    m_data.DisarmDeadline();
    m_state = kRequested;
    RestoreProject();
}

void CRestoreJob::OnPacketStatus(int packet, int code)
{
    if (m_endAcked)
        return; // the archive's end is acknowledged: the console's notice is awaited
    switch (code) {
    case CardStatus::kNoError:
        // While the console's 'R' is awaited nothing is acknowledged yet: a
        // kNoError then is one repeated (of the transfer mode or a delete).
        if (m_state == kRequested)
            return;
        // The acknowledgement of the packet before, repeated: that packet is
        // acknowledged already.
        if (packet == CardPacket::Previous(m_packet))
            return;
        if (packet != m_packet) {
            SendStatus(m_packet, CardStatus::kUnexpectedMessage, HostStatusText::kPacketNumberUnmatched);
            Fail("Packet number error");
            return;
        }
        if (m_endSent) {
            m_endAcked = true;
            if (m_stepDone) {
                ArchiveDone();
            } else {
                m_state = m_paths.isEmpty() ? kLastSent : kAwaitingConsole;
                ArmDeadline(CardTiming::kUnpackDeadlineMilliseconds);
            }
            return;
        }
        if (CJobProgress* window = Progress(); window && window->IsCancelled())
            return; // Cancel polling aborts
        m_packet = CardPacket::Next(m_packet);
        m_resends = 0;
        if (m_state == kSending)
            SendNextPacket();
        break;
    case CardStatus::kResend:
        // A console that only ever asks again is left to the deadline.
        if (m_resends < CardTiming::kRestoreResendLimit) {
            ++m_resends;
            m_manager.Communicator().ResendLastFrame(m_data.Token());
            ArmDeadline(CardTiming::kReplyDeadlineMilliseconds);
        }
        break;
    case CardStatus::kBusy:
        ArmDeadline(CardTiming::kBusyDeadlineMilliseconds);
        break;
    case CardStatus::kUnexpectedMessage:
        break;
    default:
        if (!CardStatus::IsKnown(code))
            SendStatus(static_cast<std::uint8_t>(packet), CardStatus::kUnexpectedMessage, HostStatusText::kUnknownError);
        Fail(RestoreStatusText(code));
        break;
    }
}

void CRestoreJob::OnDeleteReply(int code)
{
    if (code == CardStatus::kNoError) {
        m_namesToOverwrite.removeFirst();
        m_removed << m_name;
        RequestRestore();
    } else if (code == CardStatus::kFailed) {
        Fail("Failed to delete project in mixer");
    } else {
        Fail("Can not delete project in mixer");
    }
}

void CRestoreJob::OnReady(const CCardReply& reply)
{
    m_readyValue = 0;
    if (reply.Byte(kSequenceOffset) != m_manager.Communicator().CurrentSequence(m_data.Token()))
        return;
    // Only the awaited 'R' starts the packets; a repeated one would send the archive again.
    if (m_state != kRequested)
        return;
    m_readyValue = reply.Value32(kReadyValueOffset);
    m_ready = true;
    UpdateProgress(m_percent, m_label);
    OpenArchive();
}

void CRestoreJob::OnStepDone()
{
    if (!m_endSent)
        return;
    m_stepDone = true;
    if (m_endAcked)
        ArchiveDone();
}

// ---- one archive ----

void CRestoreJob::RestoreProject()
{
    const QString path = m_paths.first();
    m_name = RestoreProjectName(path);
    m_ready = m_endSent = m_endAcked = m_stepDone = false;
    // The archive is known sound (and its copy made) before the card project
    // it replaces is deleted.
    if (!PrepareArchive(path, m_name))
        return;
    if (!m_namesToOverwrite.isEmpty() && m_namesToOverwrite.first() == m_name) {
        UpdateProgress(m_percent, "Removing " + Latin1(m_name));
        DeleteOnMixer(m_name);
        return;
    }
    RequestRestore();
}

bool CRestoreJob::PrepareArchive(const QString& path, const QString& name)
{
    CloseArchive();
    const CRestoreArchiveCheck check = CheckRestoreArchive(path, name);
    if (check.readable && !check.sound) {
        Fail("illegal OPI header");
        return false;
    }
    if (!check.readable || !OpenRegularFile(m_archive, path)) {
        Fail(Latin1(UnreadableArchiveText(name)));
        return false;
    }
    m_source = &m_archive;
    m_archiveSize = m_archive.size();
    if (!check.needsCopy)
        return true;

    m_copy = CreateScratchFile();
    if (!m_copy) {
        Fail("Can't make temporary file");
        return false;
    }
    const bool written = WriteRewrittenArchive(path, name, *m_copy) && m_copy->flush();
    // The copy is read through as the archive was, and must now name the project.
    const CRestoreArchiveCheck copied =
        written ? CheckRestoreArchive(ScratchFilePath(*m_copy), name) : CRestoreArchiveCheck{};
    if (!copied.sound || copied.needsCopy || m_copy->size() != check.copySize || !m_copy->seek(0)) {
        Fail("illegal OPI header");
        return false;
    }
    m_archiveSize = m_copy->size();
    m_archive.close();
    m_source = m_copy.get();
    return true;
}

void CRestoreJob::DeleteOnMixer(const QString& name)
{
    m_state = kDeleting;
    m_manager.DeleteProject(m_data.Token(), name);
    ArmDeadline(CardTiming::kDeleteDeadlineMilliseconds);
}

void CRestoreJob::RequestRestore()
{
    m_state = kRequested;
    UpdateProgress(m_percent, "Restoring " + Latin1(m_name));
    m_manager.Communicator().RequestRestore(m_data.Token());
    ArmDeadline(CardTiming::kReplyDeadlineMilliseconds);
}

void CRestoreJob::OpenArchive()
{
    m_state = kSending;
    m_packetsSent = 0;
    m_bytesSent = 0;
    m_packet = 0;
    m_resends = 0;
    if (!m_source || !m_source->seek(0)) {
        AbortSending("Can not read data from file!");
        return;
    }
    // The percentage after n packets is start + step x n, with the terms
    // grouped as they always were.
    const float share = kArchivesPercent / static_cast<float>(m_archivesAtStart);
    const qint64 packets = std::max<qint64>(1, (m_archiveSize + kPacketBytes - 1) / kPacketBytes);
    const int done = m_archivesAtStart - static_cast<int>(m_paths.size());
    m_archiveStartPercent = kStartPercent + share * static_cast<float>(done);
    m_packetPercent = share / static_cast<float>(packets);
    SendNextPacket();
}

void CRestoreJob::SendNextPacket()
{
    // Exactly the size that was checked is sent: a short archive would be
    // unpacked on the card as if it were whole, so a read that fails or
    // comes short (the file was cut meanwhile) ends the restore.
    const qint64 wanted = std::min<qint64>(kPacketBytes, m_archiveSize - m_bytesSent);
    if (wanted <= 0) {
        SendEndOfData();
        return;
    }
    const qint64 read = m_source ? m_source->read(reinterpret_cast<char*>(m_read.data()), wanted) : -1;
    if (read < 0) {
        AbortSending("Can not read data from file!");
        return;
    }
    if (read < wanted) {
        AbortSending("Can not read data from file! The archive is shorter than when it was checked.");
        return;
    }
    m_bytesSent += read;
    const int count = static_cast<int>(read);
    ++m_packetsSent;
    m_percent = m_archiveStartPercent + m_packetPercent * static_cast<float>(m_packetsSent);
    UpdateProgress(m_percent, m_label);
    // Packed (7-bit) as the frame is built.
    m_manager.Communicator().SendUnpackedDataPacket(m_data.Token(), count, m_read.data(), m_packet);
    ArmDeadline(CardTiming::kReplyDeadlineMilliseconds);
}

void CRestoreJob::SendEndOfData()
{
    m_manager.Communicator().SendEndOfData(m_data.Token(), m_packet);
    ArmDeadline(CardTiming::kReplyDeadlineMilliseconds);
    m_endSent = true;
    m_paths.removeFirst();
    CloseArchive();
    if (m_paths.isEmpty())
        m_state = kLastSent;
}

void CRestoreJob::ArchiveDone()
{
    m_removed.removeAll(m_name);
    if (m_paths.isEmpty()) {
        Complete();
        return;
    }
    m_state = kRequested;
    RestoreProject();
}

void CRestoreJob::CloseArchive()
{
    m_source = nullptr;
    m_archive.close();
    m_copy.reset(); // removes the temporary copy
}

// ---- ends ----

void CRestoreJob::Complete()
{
    const tToken token = m_data.Token();
    if (CJobProgress* window = Progress())
        window->SetButtonText("OK");
    UpdateProgress(100, "Restore Project completed.");
    PostToMainWidget(new CProjectEvent(CProjectEvent::kMtcInput, QStringLiteral("RestartMTCInput"), 1, token));
    m_manager.Communicator().SendTransferMode(token, TransferMode::kDone);
    if (CProjectHost* host = m_manager.Host())
        host->SetMeterStreams(true);
    m_state = kIdle;
    m_data.DisarmDeadline();
    m_data.SetListRequestPending(false);
    m_data.EndJob();
    m_data.requestProjectList();
}

std::string CRestoreJob::WithUnrestoredNames(const std::string& message) const
{
    if (m_removed.isEmpty())
        return message;
    return message + "\nRemoved and not restored: " + Latin1(m_removed.join(QStringLiteral(", ")));
}

void CRestoreJob::Fail(const std::string& message)
{
    // No half-restored project stays on the card, whatever ended the restore.
    DeleteHalfRestored();
    const std::string text = WithUnrestoredNames(message);
    if (CJobProgress* window = Progress()) {
        window->SetAcknowledgeMode(true);
        window->SetProgress(0);
        window->SetLabel(text);
        window->SetButtonText("OK");
    }
    m_lastPercent = 0;
    m_lastLabel = text;
    PostToMainWidget(new CProjectEvent(CProjectEvent::kMtcInput, QStringLiteral("RestartMTCInput"), 1, m_data.Token()));
    if (CProjectHost* host = m_manager.Host())
        host->SetMeterStreams(true);
    m_manager.Communicator().SendTransferMode(m_data.Token(), TransferMode::kEnd);
    CloseArchive();
    m_state = kIdle;
    // The console normally ends the operation with its notice; without it
    // the deadline brings the console back to idle.
    ArmDeadline(CardTiming::kReplyDeadlineMilliseconds);
}

bool CRestoreJob::DeleteHalfRestored()
{
    // Only a project whose restore had begun and was not sent whole is half
    // there; one that was on the card before is never touched here.
    if (!m_ready || m_endSent || m_paths.isEmpty())
        return false;
    m_ready = false;
    DeleteOnMixer(m_name);
    return true;
}

void CRestoreJob::Abort(const std::string& message)
{
    // A job that failed already keeps its message.
    if (IsRunning())
        Fail(message);
    else
        DeleteHalfRestored();
    m_paths.clear();
    m_state = kIdle;
    SendStatus(0, CardStatus::kCancelled, HostStatusText::kAbort);
}

void CRestoreJob::AbortSending(const std::string& message)
{
    Abort(message);
    // The console is told the restore is aborted, as on Cancel: nothing more
    // is awaited from it.
    m_data.EndJob();
}

// ---- what the manager hands on ----

bool CRestoreJob::OnReply(const CCardReply& reply)
{
    using namespace CardNotice;
    switch (reply.Letter()) {
    case 'R':
        OnReady(reply);
        return true;
    case 'S':
    case 'T':
        OnStatus(reply);
        return true;
    case 'A':
        if (reply.Byte(kNoticeKindOffset) == kNoticeRestoreStepDone) {
            OnStepDone();
            return true;
        }
        if (reply.Byte(kNoticeKindOffset) == kNoticeOperationEnded
            && reply.Byte(kNoticeSubCodeOffset) == kOperationCancelledOnConsole)
            Abort(kCancelText);
        return false; // the operation's end itself is the manager's
    default:
        return false;
    }
}

bool CRestoreJob::OnLateReply(const CCardReply& reply)
{
    return ReloadCardOnFirstStatusAfterEnd(reply, m_manager, m_data);
}

void CRestoreJob::OnDeadline()
{
    SendStatus(0, CardStatus::kReceiveTimeout, HostStatusText::kTimeout);
    Abort("Aborted restore: timed out.");
    m_data.EndJob();
}

void CRestoreJob::EndOperation()
{
    if (IsRunning())
        Fail("Restore error: operation ended on the mixer");
    m_data.DisarmDeadline();
    m_data.EndJob();
}

void CRestoreJob::PollCancel()
{
    CJobProgress* window = Progress();
    if (!IsRunning() || !window || !window->IsCancelled())
        return;
    Abort(kCancelText);
    m_data.EndJob();
}

void CRestoreJob::UpdateProgress(float percent, const std::string& label)
{
    percent = std::clamp(percent, 0.0f, 100.0f);
    if (&label != &m_label)
        m_label = label;
    CJobProgress* window = Progress();
    if (!window)
        return;
    if (label != m_lastLabel) {
        window->SetLabel(label);
        m_lastLabel = label;
    }
    if (percent != m_lastPercent) {
        window->SetProgress(percent);
        m_lastPercent = percent;
    }
}
