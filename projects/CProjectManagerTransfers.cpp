// The project manager's side of the rename and the single-file download and
// upload: starting their jobs, and the commands' results.

#include "projects/CProjectManager.h"

#include <QMetaObject>

#include "core/CPortingLock.h"
#include "projects/CDownloadJob.h"
#include "projects/CProjectManagerData.h"
#include "projects/CRenameJob.h"
#include "projects/CUploadJob.h"
#include "projects/CardStatus.h"

bool CProjectManager::RenameProject(tToken token, const std::string& oldName, const std::string& newName)
{
    // Names too long for one frame are refused before any console record is looked up.
    if (!CRenameJob::FitsOneFrame(oldName, newName))
        return false;
    CProjectManagerData* data = DataForMixer(token);
    if (!data)
        return false;
    // The lock is held across the job's idle check and its start, so no other job can begin
    // between the two.
    CPortingLocker hold(data->Lock());
    return data->renameJob->Start(oldName, newName);
}

// A refusal still uses a real command id. The failure is recorded first, so a TransferFailureOf
// call made after commandFinished(command, true) arrives sees it.
int CProjectManager::RefuseTransfer(int command, ETransferFailure failure)
{
    RecordTransferFailure(command, failure);
    // Queued, so the caller has its id before the result arrives.
    QMetaObject::invokeMethod(this, [this, command] { emit commandFinished(command, true); }, Qt::QueuedConnection);
    return command;
}

void CProjectManager::FinishCommand(int command, ETransferFailure failure)
{
    RecordTransferFailure(command, failure);
    // This is emitted synchronously, unlike a refusal. The flag is true for any failure other than
    // kNone.
    emit commandFinished(command, failure != ETransferFailure::kNone);
}

void CProjectManager::RecordTransferFailure(int command, ETransferFailure failure)
{
    // Success is never stored, so the map holds only failed commands. A second failure recorded
    // for the same id replaces the first.
    if (failure == ETransferFailure::kNone)
        return;
    std::lock_guard hold(m_failuresMutex);
    m_transferFailures[command] = failure;
}

CProjectManager::ETransferFailure CProjectManager::TransferFailureOf(int command) const
{
    std::lock_guard hold(m_failuresMutex);
    const auto found = m_transferFailures.find(command);
    // An unknown id reads as kNone, which cannot be told apart from a command that succeeded.
    return found == m_transferFailures.end() ? ETransferFailure::kNone : found->second;
}

QString CProjectManager::TransferFailureText(ETransferFailure failure)
{
    switch (failure) {
    case ETransferFailure::kNone: return {};
    case ETransferFailure::kFileNotFound: return QStringLiteral("File not found");
    case ETransferFailure::kConsoleBusy: return QStringLiteral("The mixer is busy with another job.");
    case ETransferFailure::kLocalFile: return QStringLiteral("Can not open the file on the computer.");
    // kTimeout and kConflict show the same communications-error text.
    case ETransferFailure::kTimeout: return QString::fromLatin1(kCommunicationsErrorText);
    case ETransferFailure::kPacketMismatch: return QStringLiteral("Packet number error");
    case ETransferFailure::kWriteFailed: return QStringLiteral("Can not write data into file!");
    case ETransferFailure::kRefused: return QStringLiteral("The mixer refused the transfer.");
    case ETransferFailure::kOperationEnded: return QStringLiteral("The mixer ended the operation.");
    case ETransferFailure::kConflict: return QString::fromLatin1(kCommunicationsErrorText);
    case ETransferFailure::kIncomplete: return QStringLiteral("The file from the mixer is incomplete.");
    case ETransferFailure::kTooLarge: return QStringLiteral("The file on the mixer is larger than can be read.");
    }
    // This is reached only by a value outside the listed enumerators.
    return {};
}

int CProjectManager::DownloadFile(tToken token, const QString& cardPath, const QString& localFileName,
                                  std::uint64_t maxDataBytes)
{
    // Ids come from an atomic counter, so concurrent callers get distinct ids. An id is used up
    // even when the transfer is refused.
    const int command = m_commandCounter.fetch_add(1);
    CProjectManagerData* data = DataForMixer(token);
    if (!data)
        return RefuseTransfer(command, ETransferFailure::kConsoleBusy);
    CPortingLocker hold(data->Lock());
    if (!data->IsIdle())
        return RefuseTransfer(command, ETransferFailure::kConsoleBusy);
    // Start returning false is reported as a local-file failure. maxDataBytes is passed through to
    // the job unchanged.
    if (!data->downloadJob->Start(command, cardPath, localFileName, maxDataBytes))
        return RefuseTransfer(command, ETransferFailure::kLocalFile);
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
    // Same order as DownloadFile: idle check and start happen under one lock hold, and a failed
    // start means a local-file refusal.
    if (!data->uploadJob->Start(command, cardPath, localFileName))
        return RefuseTransfer(command, ETransferFailure::kLocalFile);
    return command;
}

void CProjectManager::SendUploadPacket(tToken token)
{
    if (CProjectManagerData* data = FindData(token)) {
        CPortingLocker hold(data->Lock());
        // Packets are sent only while the upload is in its sending state. In any other state the
        // call does nothing.
        if (data->State() == CProjectManagerData::kUploadSending)
            data->uploadJob->SendUploadPacket();
    }
}
