#include "projects/CDownloadJob.h"

#include <algorithm>
#include <optional>
#include <span>

#include "core/CTarMemberHead.h"
#include "link/CVRCommunicator.h"
#include "link/FrameCodec.h"
#include "projects/CCardReply.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "projects/CardPacket.h"
#include "projects/CardStatus.h"
#include "projects/CardTiming.h"

namespace {

using namespace CardReplyField;

} // namespace

CDownloadJob::CDownloadJob(CProjectManager& manager, CProjectManagerData& data) : CFileTransferJob(manager, data) {}

bool CDownloadJob::Start(int command, const QString& cardPath, const QString& localFileName,
                         std::uint64_t maxDataBytes)
{
    // Truncated now: no stale tail of an older, longer file survives.
    // Unbuffered, so a write that fails is known at its packet.
    if (!PrepareTransfer(command, cardPath, localFileName,
                         QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    m_expectedPacket = 0;
    m_header.clear();
    m_lastBytes.clear();
    m_limit = maxDataBytes;
    m_data.BeginJob(*this, CProjectManagerData::kDownload);
    m_data.ArmDeadline(CardTiming::kDataPacketDeadlineMilliseconds);
    m_manager.Communicator().RequestFileDownload(m_data.Token(), CardPath());
    return true;
}

bool CDownloadJob::OnReply(const CCardReply& reply)
{
    switch (reply.Letter()) {
    case 'T':
        OnDownloadData(reply);
        return true;
    case 'U':
        OnDownloadEnd(reply);
        return true;
    case 'S':
        OnDownloadStatus(reply);
        return true;
    default:
        return false;
    }
}

bool CDownloadJob::HasPackets() const { return m_expectedPacket != 0 || m_file.pos() != 0; }

std::uint8_t CDownloadJob::LastPacket() const { return HasPackets() ? CardPacket::Previous(m_expectedPacket) : 0; }

std::span<const char> CDownloadJob::Head() const
{
    return {reinterpret_cast<const char*>(m_header.data()), m_header.size()};
}

std::optional<std::uint64_t> CDownloadJob::ListedSize() const
{
    const CTarMemberHead head = CTarMemberHead::Read(Head());
    if (head.kind != CTarMemberHead::EKind::kMember)
        return std::nullopt;
    return head.header.GetSize();
}

// The card sends a file as one tar member, unpadded: a download is whole when
// it holds the member's head (its header, behind a long-name member for a
// long path) and exactly the data size the header gives. Bytes behind that
// are a late packet of another file.
bool CDownloadJob::IsWholeMember() const
{
    const std::optional<std::uint64_t> size = ListedSize();
    return size && static_cast<std::uint64_t>(m_file.pos()) == m_header.size() + *size;
}

bool CDownloadJob::ExceedsLimit(std::uint64_t written) const
{
    const std::uint64_t headBytes = CTarMemberHead::HeadSize(Head());
    if (written > headBytes && written - headBytes > m_limit)
        return true;
    const std::optional<std::uint64_t> size = ListedSize();
    return size && *size > m_limit;
}

void CDownloadJob::AskAgain()
{
    // The console sends the last packet again; a repeat is not written twice.
    m_data.ArmDeadline(CardTiming::kDataPacketDeadlineMilliseconds);
    m_manager.Communicator().SendStatusReply(m_data.Token(), LastPacket(), CardStatus::kResend,
                                             HostStatusText::kNoError);
}

void CDownloadJob::OnDownloadData(const CCardReply& reply)
{
    CVRCommunicator& communicator = m_manager.Communicator();
    const tToken token = m_data.Token();
    if (reply.Byte(kSequenceOffset) != communicator.CurrentSequence(token))
        return;
    const std::uint8_t packet = reply.Byte(kPacketOffset);
    const std::int64_t packedLength = reply.Value32(kDataLengthOffset);
    m_timeouts = 0;
    m_data.ArmDeadline(CardTiming::kDataPacketDeadlineMilliseconds);
    if (reply.Length() != packedLength + kDataPacketOverhead) {
        communicator.SendStatusReply(token, packet, CardStatus::kResend, HostStatusText::kShortPacket);
        return;
    }
    const bool repeat = HasPackets() && packet == LastPacket();
    if (packet != m_expectedPacket && !repeat) {
        communicator.SendStatusReply(token, m_expectedPacket, CardStatus::kUnexpectedMessage,
                                     HostStatusText::kPacketNumberUnmatched);
        FinishTransfer(ETransferFailure::kPacketMismatch);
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
        if (bytes != m_lastBytes) {
            communicator.SendStatusReply(token, 0, CardStatus::kCancelled, HostStatusText::kAbort);
            FinishTransfer(ETransferFailure::kConflict);
            return;
        }
        communicator.SendStatusReply(token, packet, CardStatus::kNoError, HostStatusText::kNoError);
        return;
    }
    CTarMemberHead::KeepHead(m_header, std::span<const std::uint8_t>(bytes));
    const auto unpacked = static_cast<qint64>(bytes.size());
    if (ExceedsLimit(static_cast<std::uint64_t>(m_file.pos() + unpacked))) {
        communicator.SendStatusReply(token, packet, CardStatus::kCancelled, HostStatusText::kAbort);
        FinishTransfer(ETransferFailure::kTooLarge);
        return;
    }
    if (m_file.write(reinterpret_cast<const char*>(bytes.data()), unpacked) != unpacked) {
        communicator.SendStatusReply(token, packet, CardStatus::kMediaFull, HostStatusText::kCannotWriteData);
        FinishTransfer(ETransferFailure::kWriteFailed);
        return;
    }
    m_lastBytes = std::move(bytes);
    m_expectedPacket = CardPacket::Next(packet);
    communicator.SendStatusReply(token, packet, CardStatus::kNoError, HostStatusText::kNoError);
}

void CDownloadJob::OnDownloadEnd(const CCardReply& reply)
{
    // Only the end that follows this transfer's last packet ends it; another
    // (of another sequence, or the previous transfer's coming late) is dropped.
    const std::uint8_t packet = reply.Byte(kPacketOffset);
    if (reply.Byte(kSequenceOffset) != m_manager.Communicator().CurrentSequence(m_data.Token())
        || packet != m_expectedPacket)
        return;
    // What was written must reach the disk before the download counts as done.
    const bool flushed = m_file.flush();
    m_manager.Communicator().SendStatusReply(m_data.Token(), packet, CardStatus::kNoError, HostStatusText::kNoError);
    if (!flushed)
        FinishTransfer(ETransferFailure::kWriteFailed);
    else
        FinishTransfer(IsWholeMember() ? ETransferFailure::kNone : ETransferFailure::kIncomplete);
}

void CDownloadJob::OnDownloadStatus(const CCardReply& reply)
{
    if (CardStatus::FromByte(reply.Byte(kStatusCodeOffset)) == CardStatus::kFileNotFound)
        FinishTransfer(ETransferFailure::kFileNotFound);
}
