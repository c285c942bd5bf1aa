#include "projects/CRenameJob.h"

#include "link/CVRCommunicator.h"
#include "projects/CCardReply.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "projects/CardTiming.h"

namespace {

// Frame bytes of a rename besides the two names: header, sequence, option
// byte, the names' two zero bytes, checksum, end.
constexpr std::size_t kRenameFrameOverhead = 12;

} // namespace

CRenameJob::CRenameJob(CProjectManager& manager, CProjectManagerData& data)
    : m_manager(manager)
    , m_data(data)
{
}

std::size_t CRenameJob::MaxNamesBytes()
{
    return std::size_t{CVRCommunicator::kFrameBufferSize} - kRenameFrameOverhead;
}

bool CRenameJob::FitsOneFrame(const std::string& oldName, const std::string& newName)
{
    return oldName.size() + newName.size() <= MaxNamesBytes();
}

bool CRenameJob::Start(const std::string& oldName, const std::string& newName)
{
    if (!FitsOneFrame(oldName, newName) || !m_data.IsIdle())
        return false;
    // All set before the frame: the console's answer can come at once.
    m_data.BeginJob(*this, CProjectManagerData::kRename);
    m_data.ArmDeadline(CardTiming::kRenameDeadlineMilliseconds);
    m_manager.Communicator().RequestRename(m_data.Token(), oldName, newName);
    return true;
}

bool CRenameJob::OnReply(const CCardReply& reply)
{
    if (reply.Letter() != 'S')
        return false;
    OnRenameEnd();
    return true;
}

void CRenameJob::OnRenameEnd()
{
    m_data.SetRetryCount(0);
    // Idle first, so that the reload runs in kCardInfo and its replies count.
    m_data.EndJob();
    m_manager.ReloadCardInfo(m_data);
}
