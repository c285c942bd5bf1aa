// The console's side of a single-file upload: the write request (0x13) is
// accepted or refused; the restore request that follows opens the reception
// of the packets; the file is stored only when the end of data has been
// taken: a tar member's data when the bytes are one, else the bytes. It goes
// into its project's files with the card's time, so that every later
// listing and read, over any connection, meets it.

#include "core/CTarMemberHead.h"
#include "tests/support/EmulatedConsole.h"
#include "tests/support/EmulatedFrameText.h"

namespace {

// 00 13 seq 'A' b1 b2 path 00
constexpr std::size_t kSequenceOffset = 6;
constexpr std::size_t kPathOffset = 10;

// The data of the one member the bytes hold; none when they are no member.
std::optional<Bytes> MemberData(const Bytes& bytes)
{
    const CTarMemberHead head =
        CTarMemberHead::Read(std::span<const char>(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const std::optional<std::uint64_t> size = head.header.GetSize();
    if (head.kind != CTarMemberHead::EKind::kMember || !size || *size > bytes.size() - head.bytes.size())
        return std::nullopt;
    const auto data = bytes.begin() + static_cast<std::ptrdiff_t>(head.bytes.size());
    return Bytes(data, data + static_cast<std::ptrdiff_t>(*size));
}

} // namespace

void CEmulatedConsole::AnswerFileWrite(const Bytes& frame, std::uint64_t now)
{
    if (m_upload.receives && m_upload.refusal == 0)
        m_uploadPath = FrameTextAt(frame, kPathOffset);
    Reply(StatusReply(0, 0, m_upload.receives ? m_upload.refusal : 0), 'S', now);
}

bool CEmulatedConsole::StartUploadReception(const Bytes& frame, std::uint64_t now)
{
    if (!m_upload.receives || m_uploadPath.empty())
        return false;
    const std::string path = std::exchange(m_uploadPath, {});
    m_fileReceiver.onData = nullptr;
    m_fileReceiver.onReceived = [this, path](const CEmulatedReceivedBytes& bytes) { StoreUploadedFile(path, bytes); };
    const CEmulatedCardFileReceiver::CReply ready = m_fileReceiver.Start(frame[kSequenceOffset]);
    Reply(CardReply(ready.letter, ready.data), ready.letter, now);
    return true;
}

void CEmulatedConsole::StoreUploadedFile(const std::string& cardPath, const CEmulatedReceivedBytes& bytes)
{
    Bytes data = MemberData(bytes).value_or(bytes);
    m_uploadedFiles[cardPath] = data;
    WriteCardFile(cardPath, std::move(data), CardTime());
}
