#pragma once

#include <QFile>
#include <QIODevice>
#include <QString>

#include "projects/CCardJob.h"
#include "projects/CTransferFailures.h"

class CProjectManager;
class CProjectManagerData;

// What the single-file download and upload share: the computer-side file,
// the card path, the command id that the one commandFinished ending the
// transfer carries, and the time-outs in a row (each answered by asking the
// console again, up to a limit, then the transfer fails).
//
// Threads: started on the user-interface thread, the replies and time-outs
// on the event-queue thread; every caller holds the console record's lock.
// The console record owns the jobs.
class CFileTransferJob : public CCardJob
{
public:

    // The computer-side file; closed whenever no transfer runs.
    const QFile& File() const { return m_file; }

    void OnDeadline() override;
    void EndOperation() override { FinishTransfer(ETransferFailure::kOperationEnded); }

protected:
    CFileTransferJob(CProjectManager& manager, CProjectManagerData& data);

    // Opens the local file and takes the transfer's card path and command;
    // false when the file does not open.
    bool PrepareTransfer(int command, const QString& cardPath, const QString& localFileName,
                         QIODevice::OpenMode mode);
    // Every end of a transfer: the file closed, the console idle, the command's result.
    void FinishTransfer(ETransferFailure failure);
    // A time-out below the limit: the console is asked again.
    virtual void AskAgain() = 0;
    // The console's 8-bit text of the card path.
    std::string CardPath() const;

    CProjectManager& m_manager;
    CProjectManagerData& m_data;
    QFile m_file;
    int m_timeouts = 0;

private:
    QString m_cardPath;
    int m_command = 0;
};
