// The project manager's single operations: rename, and the single-file
// download (kDownload) and upload (kUploadRequested to kUploadEnd).

#include "projects/CProjectManager.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include <QMetaObject>

#include "core/CPortingLock.h"
#include "core/CTarMemberHead.h"
#include "link/CVRCommunicator.h"
#include "link/FrameCodec.h"
#include "projects/CCardReply.h"
#include "projects/CProjectManagerData.h"
#include "projects/CardStatus.h"
#include "projects/CardTiming.h"

namespace {

using namespace CardReplyField;

// Frame bytes of a rename besides the two names: header, sequence, option
// byte, the names' two zero bytes, checksum, end.
constexpr std::size_t kRenameFrameOverhead = 12;

// Time-outs answered by asking again; the next one fails the transfer.
constexpr int kMaxTransferTimeouts = 4;

// Bytes of the local file per upload packet, and option bytes of 0x13.
constexpr int kUploadChunk = 256;
constexpr std::uint8_t kUploadOption1 = 1;
constexpr std::uint8_t kUploadOption2 = 0;
constexpr std::uint8_t kPacketNumbers = 128;

std::uint8_t NextPacket(std::uint8_t packet) { return static_cast<std::uint8_t>((packet + 1) % kPacketNumbers); }
std::uint8_t PreviousPacket(std::uint8_t packet)
{
    return static_cast<std::uint8_t>((packet + kPacketNumbers - 1) % kPacketNumbers);
}

bool DownloadHasPackets(const CProjectManagerData& data)
{
    return data.uploadPacketNumber != 0 || data.transferFile.pos() != 0;
}

// The packet a download took last; 0 before the first.
std::uint8_t LastDownloadPacket(const CProjectManagerData& data)
{
    return DownloadHasPackets(data) ? PreviousPacket(data.uploadPacketNumber) : 0;
}

// The card sends a file as one tar member, unpadded: a download is whole when
// it holds the member's head (its header, behind a long-name member for a
// long path) and exactly the data size the header gives. Bytes behind that
// are a late packet of another file.
std::span<const char> DownloadedHead(const CProjectManagerData& data)
{
    return {reinterpret_cast<const char*>(data.downloadHeader.data()), data.downloadHeader.size()};
}

// The data size the download's member header lists; none before the whole
// head has come, or when it lists none.
std::optional<std::uint64_t> ListedSize(const CProjectManagerData& data)
{
    const CTarMemberHead head = CTarMemberHead::Read(DownloadedHead(data));
    if (head.kind != CTarMemberHead::EKind::kMember)
        return std::nullopt;
    return head.header.GetSize();
}

bool IsWholeMember(const CProjectManagerData& data)
{
    const std::optional<std::uint64_t> size = ListedSize(data);
    return size && static_cast<std::uint64_t>(data.transferFile.pos()) == data.downloadHeader.size() + *size;
}

// Whether a download that would hold `written` bytes has more data than it
// may take: as its header lists them, or beyond the limit whatever the
// header says.
bool ExceedsLimit(const CProjectManagerData& data, std::uint64_t written)
{
    const std::uint64_t headBytes = CTarMemberHead::HeadSize(DownloadedHead(data));
    if (written > headBytes && written - headBytes > data.downloadLimit)
        return true;
    const std::optional<std::uint64_t> size = ListedSize(data);
    return size && *size > data.downloadLimit;
}

// kUploadSending opens with the restore request: until the console's 'R' has come,
// nothing of the file was read and no packet went out.
bool AwaitsUploadReady(const CProjectManagerData& data)
{
    return data.State() == CProjectManagerData::kUploadSending && data.transferFile.pos() == 0;
}

// The console's 8-bit text.
std::string CardText(const QString& path) { return path.toLatin1().toStdString(); }


} // namespace

bool CProjectManager::RenameProject(tToken token, const std::string& oldName, const std::string& newName)
{
    if (oldName.size() + newName.size() + kRenameFrameOverhead > std::size_t{CVRCommunicator::kFrameBufferSize})
        return false;
    CProjectManagerData* data = DataForMixer(token);
    if (!data)
        return false;
    CPortingLocker hold(data->Lock());
    if (!data->IsIdle())
        return false;
    // All set before the frame: the console's answer can come at once.
    data->ChangeState(CProjectManagerData::kRename);
    data->SetBusy(true);
    data->ArmDeadline(CardTiming::kRenameDeadlineMilliseconds);
    m_communicator.RequestRename(token, oldName, newName);
    return true;
}

// Any answer to a rename, or none, ends it: the card is read again, so the list
// shows the console's own view of the names.
void CProjectManager::OnRenameEnd(CProjectManagerData& data)
{
    data.SetRetryCount(0);
    // Idle first, so that the reload runs in kCardInfo and its replies count.
    data.ChangeState(CProjectManagerData::kIdle);
    Reload(data);
}

void CProjectManager::OnSingleOperationTimeout(CProjectManagerData& data)
{
    switch (data.State()) {
    case CProjectManagerData::kRename:
        OnRenameEnd(data);
        break;
    case CProjectManagerData::kDownload:
    case CProjectManagerData::kUploadRequested:
    case CProjectManagerData::kUploadSending:
    case CProjectManagerData::kUploadEnd:
        OnTransferTimeout(data);
        break;
    default:
        break;
    }
}

// ---- starting and ending a transfer ----

int CProjectManager::RefuseTransfer(int command, ETransferFailure failure)
{
    RecordTransferFailure(command, failure);
    // Queued, so the caller has its id before the result arrives.
    QMetaObject::invokeMethod(this, [this, command] { emit commandFinished(command, true); }, Qt::QueuedConnection);
    return command;
}

void CProjectManager::FinishTransfer(CProjectManagerData& data, ETransferFailure failure)
{
    data.transferFile.close();
    data.DisarmDeadline();
    data.FinishSingleTransfer();
    RecordTransferFailure(data.transferCommand, failure);
    emit commandFinished(data.transferCommand, failure != ETransferFailure::kNone);
}

void CProjectManager::RecordTransferFailure(int command, ETransferFailure failure)
{
    if (failure == ETransferFailure::kNone)
        return;
    std::lock_guard hold(m_failuresMutex);
    m_transferFailures[command] = failure;
}

CProjectManager::ETransferFailure CProjectManager::TransferFailureOf(int command) const
{
    std::lock_guard hold(m_failuresMutex);
    const auto found = m_transferFailures.find(command);
    return found == m_transferFailures.end() ? ETransferFailure::kNone : found->second;
}

QString CProjectManager::TransferFailureText(ETransferFailure failure)
{
    switch (failure) {
    case ETransferFailure::kNone: return {};
    case ETransferFailure::kFileNotFound: return QStringLiteral("File not found");
    case ETransferFailure::kConsoleBusy: return QStringLiteral("The mixer is busy with another job.");
    case ETransferFailure::kLocalFile: return QStringLiteral("Can not open the file on the computer.");
    case ETransferFailure::kTimeout: return QStringLiteral("Communications error.  Check connection with mixer.");
    case ETransferFailure::kPacketMismatch: return QStringLiteral("Packet number error");
    case ETransferFailure::kWriteFailed: return QStringLiteral("Can not write data into file!");
    case ETransferFailure::kRefused: return QStringLiteral("The mixer refused the transfer.");
    case ETransferFailure::kOperationEnded: return QStringLiteral("The mixer ended the operation.");
    case ETransferFailure::kConflict: return QStringLiteral("Communications error.  Check connection with mixer.");
    case ETransferFailure::kIncomplete: return QStringLiteral("The file from the mixer is incomplete.");
    case ETransferFailure::kTooLarge: return QStringLiteral("The file on the mixer is larger than can be read.");
    }
    return {};
}

bool CProjectManager::PrepareTransfer(CProjectManagerData& data, int command, const QString& cardPath,
                                      const QString& localFileName, QIODevice::OpenMode mode)
{
    data.transferFile.close();
    data.transferFile.setFileName(localFileName);
    if (!data.transferFile.open(mode))
        return false;
    data.transferCardPath = cardPath;
    data.transferCommand = command;
    data.transferTimeouts = 0;
    data.uploadPacketNumber = 0;
    data.downloadHeader.clear();
    data.lastDownloadBytes.clear();
    return true;
}

int CProjectManager::DownloadFile(tToken token, const QString& cardPath, const QString& localFileName,
                                  std::uint64_t maxDataBytes)
{
    const int command = m_commandCounter.fetch_add(1);
    CProjectManagerData* data = DataForMixer(token);
    if (!data)
        return RefuseTransfer(command, ETransferFailure::kConsoleBusy);
    CPortingLocker hold(data->Lock());
    if (!data->IsIdle())
        return RefuseTransfer(command, ETransferFailure::kConsoleBusy);
    // Truncated now: no stale tail of an older, longer file survives.
    // Unbuffered, so a write that fails is known at its packet.
    if (!PrepareTransfer(*data, command, cardPath, localFileName,
                         QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return RefuseTransfer(command, ETransferFailure::kLocalFile);
    data->downloadLimit = maxDataBytes;
    data->ChangeState(CProjectManagerData::kDownload);
    data->SetBusy(true);
    data->ArmDeadline(CardTiming::kPacketDeadlineMilliseconds);
    m_communicator.RequestFileDownload(token, CardText(cardPath));
    return command;
}

int CProjectManager::UploadFile(tToken token, const QString& cardPath, const QString& localFileName)
{
    const int command = m_commandCounter.fetch_add(1);
    CProjectManagerData* data = DataForMixer(token);
    if (!data)
        return RefuseTransfer(command, ETransferFailure::kConsoleBusy);
    CPortingLocker hold(data->Lock());
    if (!data->IsIdle())
        return RefuseTransfer(command, ETransferFailure::kConsoleBusy);
    // Opened before anything is sent: a missing file never empties the card's.
    if (!PrepareTransfer(*data, command, cardPath, localFileName, QIODevice::ReadOnly))
        return RefuseTransfer(command, ETransferFailure::kLocalFile);
    // All set before the frame: the console's answer can come at once.
    data->ChangeState(CProjectManagerData::kUploadRequested);
    data->SetBusy(true);
    data->ArmDeadline(CardTiming::kReplyDeadlineMilliseconds);
    m_communicator.RequestFileUpload(token, kUploadOption1, kUploadOption2, CardText(cardPath));
    return command;
}

bool CProjectManager::OnSingleTransferReply(CProjectManagerData& data, const CCardReply& reply)
{
    const int letter = reply.Letter();
    switch (data.State()) {
    case CProjectManagerData::kDownload:
        if (letter == 'T')
            OnDownloadData(data, reply);
        else if (letter == 'U')
            OnDownloadEnd(data, reply);
        else if (letter == 'S')
            OnDownloadStatus(data, reply);
        else
            return false;
        return true;
    case CProjectManagerData::kUploadSending:
        if (letter == 'R') {
            OnUploadReady(data, reply);
            return true;
        }
        [[fallthrough]];
    case CProjectManagerData::kUploadRequested:
    case CProjectManagerData::kUploadEnd:
        if (letter != 'S')
            return false;
        OnUploadStatus(data, reply);
        return true;
    default:
        return false;
    }
}

void CProjectManager::OnTransferTimeout(CProjectManagerData& data)
{
    const tToken token = data.Token();
    if (++data.transferTimeouts > kMaxTransferTimeouts) {
        m_communicator.SendStatusReply(token, 0, CardStatus::kReceiveTimeout, HostStatusText::kTimeout);
        FinishTransfer(data, ETransferFailure::kTimeout);
        return;
    }
    if (data.State() == CProjectManagerData::kDownload) {
        // The console sends the last packet again; a repeat is not written twice.
        data.ArmDeadline(CardTiming::kPacketDeadlineMilliseconds);
        m_communicator.SendStatusReply(token, LastDownloadPacket(data), CardStatus::kResend,
                                       HostStatusText::kNoError);
    } else {
        data.ArmDeadline(CardTiming::kReplyDeadlineMilliseconds);
        m_communicator.ResendLastFrame(token);
    }
}

// ---- download ----

void CProjectManager::OnDownloadData(CProjectManagerData& data, const CCardReply& reply)
{
    const tToken token = data.Token();
    if (reply.Byte(kSequenceOffset) != m_communicator.CurrentSequence(token))
        return;
    const std::uint8_t packet = reply.Byte(kPacketOffset);
    const std::int64_t packedLength = reply.Value32(kDataLengthOffset);
    data.transferTimeouts = 0;
    data.ArmDeadline(CardTiming::kPacketDeadlineMilliseconds);
    if (reply.Length() != packedLength + kDataPacketOverhead) {
        m_communicator.SendStatusReply(token, packet, CardStatus::kResend, HostStatusText::kShortPacket);
        return;
    }
    const bool repeat = DownloadHasPackets(data) && packet == LastDownloadPacket(data);
    if (packet != data.uploadPacketNumber && !repeat) {
        m_communicator.SendStatusReply(token, data.uploadPacketNumber, CardStatus::kUnexpectedMessage,
                                       HostStatusText::kPacketNumberUnmatched);
        FinishTransfer(data, ETransferFailure::kPacketMismatch);
        return;
    }
    const int count = static_cast<int>(packedLength);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(Unpacked7BitSize(count)));
    const std::uint8_t* packed = reply.Data(kPackedDataOffset, count);
    bytes.resize(packed ? static_cast<std::size_t>(Unpack7Bit(packed, bytes.data(), count)) : 0);
    if (repeat) {
        // The console repeats a packet whose acknowledgement it missed. Other
        // bytes under the number are another transfer's packet come late,
        // before or after this one's own: which is right cannot be told.
        if (bytes != data.lastDownloadBytes) {
            m_communicator.SendStatusReply(token, 0, CardStatus::kCancelled, HostStatusText::kAbort);
            FinishTransfer(data, ETransferFailure::kConflict);
            return;
        }
        m_communicator.SendStatusReply(token, packet, CardStatus::kNoError, HostStatusText::kNoError);
        return;
    }
    CTarMemberHead::KeepHead(data.downloadHeader, std::span<const std::uint8_t>(bytes));
    const auto unpacked = static_cast<qint64>(bytes.size());
    if (ExceedsLimit(data, static_cast<std::uint64_t>(data.transferFile.pos() + unpacked))) {
        m_communicator.SendStatusReply(token, packet, CardStatus::kCancelled, HostStatusText::kAbort);
        FinishTransfer(data, ETransferFailure::kTooLarge);
        return;
    }
    if (data.transferFile.write(reinterpret_cast<const char*>(bytes.data()), unpacked) != unpacked) {
        m_communicator.SendStatusReply(token, packet, CardStatus::kMediaFull, HostStatusText::kCannotWriteData);
        FinishTransfer(data, ETransferFailure::kWriteFailed);
        return;
    }
    data.lastDownloadBytes = std::move(bytes);
    data.uploadPacketNumber = NextPacket(packet);
    m_communicator.SendStatusReply(token, packet, CardStatus::kNoError, HostStatusText::kNoError);
}

void CProjectManager::OnDownloadEnd(CProjectManagerData& data, const CCardReply& reply)
{
    // Only the end that follows this transfer's last packet ends it; another
    // (of another sequence, or the previous transfer's coming late) is dropped.
    const std::uint8_t packet = reply.Byte(kPacketOffset);
    if (reply.Byte(kSequenceOffset) != m_communicator.CurrentSequence(data.Token())
        || packet != data.uploadPacketNumber)
        return;
    // What was written must reach the disk before the download counts as done.
    const bool flushed = data.transferFile.flush();
    m_communicator.SendStatusReply(data.Token(), packet, CardStatus::kNoError, HostStatusText::kNoError);
    if (!flushed)
        FinishTransfer(data, ETransferFailure::kWriteFailed);
    else
        FinishTransfer(data, IsWholeMember(data) ? ETransferFailure::kNone : ETransferFailure::kIncomplete);
}

void CProjectManager::OnDownloadStatus(CProjectManagerData& data, const CCardReply& reply)
{
    if (CardStatus::FromByte(reply.Byte(kStatusCodeOffset)) == CardStatus::kFileNotFound)
        FinishTransfer(data, ETransferFailure::kFileNotFound);
}

// ---- upload ----

void CProjectManager::OnUploadStatus(CProjectManagerData& data, const CCardReply& reply)
{
    const tToken token = data.Token();
    const int code = CardStatus::FromByte(reply.Byte(kStatusCodeOffset));
    const int state = data.State();
    if (state == CProjectManagerData::kUploadRequested) {
        if (code != CardStatus::kNoError) {
            FinishTransfer(data, ETransferFailure::kRefused);
            return;
        }
        data.transferTimeouts = 0;
        data.ChangeState(CProjectManagerData::kUploadSending);
        data.ArmDeadline(CardTiming::kPacketDeadlineMilliseconds);
        m_communicator.RequestRestore(token);
        return;
    }
    // No packet is acknowledged before 'R': a status 0 then is the write
    // request's answer repeated.
    if (code == CardStatus::kNoError && AwaitsUploadReady(data))
        return;
    if (code == CardStatus::kResend && state == CProjectManagerData::kUploadSending) {
        data.ArmDeadline(CardTiming::kReplyDeadlineMilliseconds);
        m_communicator.ResendLastFrame(token);
        return;
    }
    if (code == CardStatus::kBusy && state == CProjectManagerData::kUploadSending) {
        data.ArmDeadline(CardTiming::kBusyDeadlineMilliseconds);
        return;
    }
    if (code != CardStatus::kNoError) {
        FinishTransfer(data, ETransferFailure::kRefused);
        return;
    }
    if (reply.Byte(kPacketOffset) != data.uploadPacketNumber) {
        m_communicator.SendStatusReply(token, data.uploadPacketNumber, CardStatus::kUnexpectedMessage,
                                       HostStatusText::kPacketNumberUnmatched);
        FinishTransfer(data, ETransferFailure::kPacketMismatch);
        return;
    }
    if (state == CProjectManagerData::kUploadEnd) {
        FinishTransfer(data, ETransferFailure::kNone);
        return;
    }
    data.transferTimeouts = 0;
    data.uploadPacketNumber = NextPacket(data.uploadPacketNumber);
    SendUploadPacket(data);
}

void CProjectManager::OnUploadReady(CProjectManagerData& data, const CCardReply& reply)
{
    if (reply.Byte(kSequenceOffset) != m_communicator.CurrentSequence(data.Token()))
        return;
    // A repeated 'R' after the first packet went out starts nothing again.
    if (!AwaitsUploadReady(data))
        return;
    data.transferTimeouts = 0;
    data.uploadPacketNumber = 0;
    SendUploadPacket(data);
}

void CProjectManager::SendUploadPacket(tToken token)
{
    if (CProjectManagerData* data = FindData(token)) {
        CPortingLocker hold(data->Lock());
        if (data->State() == CProjectManagerData::kUploadSending)
            SendUploadPacket(*data);
    }
}

void CProjectManager::SendUploadPacket(CProjectManagerData& data)
{
    const tToken token = data.Token();
    std::array<std::uint8_t, kUploadChunk> bytes{};
    const qint64 read = data.transferFile.read(reinterpret_cast<char*>(bytes.data()), kUploadChunk);
    if (read < 0) {
        FinishTransfer(data, ETransferFailure::kLocalFile);
        return;
    }
    data.ArmDeadline(CardTiming::kReplyDeadlineMilliseconds);
    if (read == 0) {
        data.ChangeState(CProjectManagerData::kUploadEnd);
        m_communicator.SendEndOfData(token, data.uploadPacketNumber);
        return;
    }
    const int count = static_cast<int>(read);
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(Packed7BitSize(count)));
    const int packedLength = Pack7Bit(bytes.data(), packed.data(), count);
    m_communicator.SendDataPacket(token, packedLength, packed.data(), data.uploadPacketNumber);
}
