/*
 * Uploads a computer-side file to the card in kUploadChunk-byte packets. Start opens the file and
 * sends the upload request in state kUploadRequested; its kNoError status moves to kUploadSending
 * and asks for a restore, whose 'R' starts packet 0. Each kNoError status naming the current
 * packet number advances the number and sends the next chunk; a read of zero bytes enters
 * kUploadEnd and sends the end of data, whose acknowledgement ends the job with no failure. The
 * record's state, m_packet and the file position together decide how each reply is read.
 */
#include "projects/CUploadJob.h"

#include <array>
#include <vector>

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

// Bytes of the local file per upload packet, and option bytes of
// HostCommand::kFileUpload.
constexpr int kUploadChunk = 256;
constexpr std::uint8_t kUploadOption1 = 1;
constexpr std::uint8_t kUploadOption2 = 0;

} // namespace

CUploadJob::CUploadJob(CProjectManager& manager, CProjectManagerData& data) : CFileTransferJob(manager, data) {}

bool CUploadJob::Start(int command, const QString& cardPath, const QString& localFileName)
{
    if (!PrepareTransfer(command, cardPath, localFileName, QIODevice::ReadOnly))
        return false;
    // Numbering restarts for every upload; the first data packet after 'R' is packet 0.
    m_packet = 0;
    // All set before the frame: the console's answer can come at once.
    m_data.BeginJob(*this, CProjectManagerData::kUploadRequested);
    m_data.ArmDeadline(CardTiming::kReplyDeadlineMilliseconds);
    m_manager.Communicator().RequestFileUpload(m_data.Token(), kUploadOption1, kUploadOption2, CardPath());
    return true;
}

bool CUploadJob::OnReply(const CCardReply& reply)
{
    const int letter = reply.Letter();
    if (letter == 'R' && m_data.State() == CProjectManagerData::kUploadSending) {
        OnUploadReady(reply);
        return true;
    }
    if (letter != 'S')
        return false;
    OnUploadStatus(reply);
    return true;
}

bool CUploadJob::AwaitsUploadReady() const
{
    // File position 0 while sending means no chunk has been read yet, so 'R' is still awaited.
    return m_data.State() == CProjectManagerData::kUploadSending && m_file.pos() == 0;
}

void CUploadJob::AskAgain()
{
    m_data.ArmDeadline(CardTiming::kReplyDeadlineMilliseconds);
    m_manager.Communicator().ResendLastFrame(m_data.Token());
}

void CUploadJob::OnUploadStatus(const CCardReply& reply)
{
    CVRCommunicator& communicator = m_manager.Communicator();
    const tToken token = m_data.Token();
    const int code = CardStatus::FromByte(reply.Byte(kStatusCodeOffset));
    const int state = m_data.State();
    // In kUploadRequested any code but kNoError, even kResend or kBusy, refuses the whole
    // transfer.
    if (state == CProjectManagerData::kUploadRequested) {
        if (code != CardStatus::kNoError) {
            FinishTransfer(ETransferFailure::kRefused);
            return;
        }
        m_timeouts = 0;
        m_data.ChangeState(CProjectManagerData::kUploadSending);
        // The data-packet deadline covers the wait for 'R' after the restore request.
        m_data.ArmDeadline(CardTiming::kDataPacketDeadlineMilliseconds);
        communicator.RequestRestore(token);
        return;
    }
    // No packet is acknowledged before 'R': a kNoError then is the write
    // request's answer repeated.
    if (code == CardStatus::kNoError && AwaitsUploadReady())
        return;
    if (code == CardStatus::kResend && state == CProjectManagerData::kUploadSending) {
        AskAgain();
        return;
    }
    if (code == CardStatus::kBusy && state == CProjectManagerData::kUploadSending) {
        m_data.ArmDeadline(CardTiming::kBusyDeadlineMilliseconds);
        return;
    }
    // Past the checks above, any non-kNoError code, including kResend or kBusy in kUploadEnd,
    // fails as refused.
    if (code != CardStatus::kNoError) {
        FinishTransfer(ETransferFailure::kRefused);
        return;
    }
    // A status for a packet other than the one just sent is answered as unexpected and ends the
    // upload.
    if (reply.Byte(kPacketOffset) != m_packet) {
        communicator.SendStatusReply(token, m_packet, CardStatus::kUnexpectedMessage,
                                     HostStatusText::kPacketNumberUnmatched);
        FinishTransfer(ETransferFailure::kPacketMismatch);
        return;
    }
    if (state == CProjectManagerData::kUploadEnd) {
        FinishTransfer(ETransferFailure::kNone);
        return;
    }
    m_timeouts = 0;
    m_packet = CardPacket::Next(m_packet);
    SendUploadPacket();
}

void CUploadJob::OnUploadReady(const CCardReply& reply)
{
    if (reply.Byte(kSequenceOffset) != m_manager.Communicator().CurrentSequence(m_data.Token()))
        return;
    // A repeated 'R' after the first packet went out starts nothing again.
    if (!AwaitsUploadReady())
        return;
    m_timeouts = 0;
    m_packet = 0;
    SendUploadPacket();
}

void CUploadJob::SendUploadPacket()
{
    std::array<std::uint8_t, kUploadChunk> bytes{};
    // At most one chunk is read; the position it leaves is what AwaitsUploadReady tests.
    const qint64 read = m_file.read(reinterpret_cast<char*>(bytes.data()), kUploadChunk);
    if (read < 0) {
        FinishTransfer(ETransferFailure::kLocalFile);
        return;
    }
    // The deadline is armed before either frame goes out, as in Start.
    m_data.ArmDeadline(CardTiming::kReplyDeadlineMilliseconds);
    // An empty file sends only the end of data, as packet 0.
    if (read == 0) {
        m_data.ChangeState(CProjectManagerData::kUploadEnd);
        m_manager.Communicator().SendEndOfData(m_data.Token(), m_packet);
        return;
    }
    const int count = static_cast<int>(read);
    // The buffer is sized for count bytes, and Pack7Bit's return, not the buffer's size, gives the
    // length sent.
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(Packed7BitSize(count)));
    const int packedLength = Pack7Bit(bytes.data(), packed.data(), count);
    m_manager.Communicator().SendDataPacket(m_data.Token(), packedLength, packed.data(), m_packet);
}
