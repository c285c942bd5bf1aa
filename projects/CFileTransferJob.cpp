/*
 * Holds what both single-file transfers share. PrepareTransfer opens the local file and resets the
 * time-out count, and FinishTransfer ends every transfer. OnDeadline counts time-outs in a row,
 * asking again through the subclass's AskAgain until the limit is passed.
 */
#include "projects/CFileTransferJob.h"

#include "link/CVRCommunicator.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "projects/CardStatus.h"
#include "projects/CardTiming.h"

CFileTransferJob::CFileTransferJob(CProjectManager& manager, CProjectManagerData& data)
    : m_manager(manager)
    , m_data(data)
{
}

bool CFileTransferJob::PrepareTransfer(int command, const QString& cardPath, const QString& localFileName,
                                       QIODevice::OpenMode mode)
{
    // Closed first: setFileName must not be used on an open file.
    m_file.close();
    m_file.setFileName(localFileName);
    if (!m_file.open(mode))
        return false;
    m_cardPath = cardPath;
    m_command = command;
    m_timeouts = 0;
    return true;
}

std::string CFileTransferJob::CardPath() const { return m_cardPath.toLatin1().toStdString(); }

void CFileTransferJob::FinishTransfer(ETransferFailure failure)
{
    m_file.close();
    m_data.DisarmDeadline();
    m_data.FinishSingleTransfer();
    m_manager.FinishCommand(m_command, failure);
}

void CFileTransferJob::OnDeadline()
{
    // With a limit of N, time-outs 1 to N ask again and time-out N+1 ends the transfer with
    // kTimeout.
    if (++m_timeouts > CardTiming::kMaxTransferTimeouts) {
        m_manager.Communicator().SendStatusReply(m_data.Token(), 0, CardStatus::kReceiveTimeout,
                                                 HostStatusText::kTimeout);
        FinishTransfer(ETransferFailure::kTimeout);
        return;
    }
    AskAgain();
}
