#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <QObject>
#include <QString>
#include <QStringList>

#include "link/CCardReplyHandler.h"
#include "link/MixerToken.h"
#include "projects/CCFInfo.h"
#include "projects/CCFProjectEntry.h"
#include "projects/CTransferFailures.h"

class CCardReply;
class CMixerRegistry;
class CProjectHost;
class CProjectListStore;
class CProjectManagerData;
class CVRCommunicator;

// The one object through which the user interface works on the projects of a
// console's card, and through which the communicator hands on every
// card-protocol reply and every tick. One record (CProjectManagerData) per
// console holds the job state and the console's jobs; the manager starts the
// jobs, reads the card information and project list itself and hands every
// other reply, a passed deadline and the console's end of the operation to
// the job that runs (CCardJob), and what the running job leaves to the jobs
// that have ended. Results reach the user interface as posted CProjectEvents
// (kCardInfoDone and kProjectUpdateRequest to the application object,
// kPollingChange to the manager itself) and the commandFinished signal.
//
// Threads: construct it, and call the operations, on the user-interface
// thread (the records and their timers belong to it). DispatchReply and
// CheckTimeouts come on the event-queue thread; they find records and never
// create them. Each entry point holds the console record's lock.
class CProjectManager : public QObject, public CCardReplyHandler
{
    Q_OBJECT

public:
    // Card-information parts.
    static constexpr std::uint8_t kPresencePart = 0;

    // The registry and the communicator must outlive the manager; the host
    // may be given later (SetHost) and must then outlive it too.
    CProjectManager(CMixerRegistry& registry, CVRCommunicator& communicator, CProjectHost* host = nullptr);
    ~CProjectManager() override;
    CProjectManager(const CProjectManager&) = delete;
    CProjectManager& operator=(const CProjectManager&) = delete;

    void SetHost(CProjectHost* host) { m_host.store(host); }
    CProjectHost* Host() const { return m_host.load(); }
    CMixerRegistry& Registry() { return m_registry; }
    CVRCommunicator& Communicator() { return m_communicator; }
    CProjectListStore& ListStore() { return *m_store; }

    // The console's record; null when the token is not a console of the
    // registry. Created (kIdle) on first use on the manager's thread; on
    // any other thread only an existing record is found.
    CProjectManagerData* DataForMixer(tToken token);

    // Forgets the card data and reads the card from part 0: busy, kCardInfo,
    // list refresh pending, one more retry.
    void ReloadCardInfo(tToken token);
    // Busy, kCardInfo, and asks for that part of the card information.
    void RequestCardInfoPart(tToken token, std::uint8_t part);
    // Only in kIdle or kCardInfo: busy, kProjectList, the entries cleared, the count asked for.
    void ReloadProjectList(tToken token);

    CCFInfo GetCFInfo(tToken token) const;
    CCFProjectEntry GetProjectEntry(tToken token, int index) const;
    std::string GetCurrentProjectName(tToken token) const;
    // The names of all the console's entries, in list order.
    QStringList ProjectNames(tToken token) const;
    // The given names that name a locked entry; empty until the list is in.
    QStringList ProtectedProjectNames(const QStringList& names, tToken token) const;
    // The name reaches the card unchanged: a request carries it as plain
    // bytes ended by a zero, so only 7-bit characters other than that zero.
    static bool IsValidProjectName(const QString& name);

    // Renames a project on the card (CRenameJob): kRename, a deadline,
    // HostCommand::kRename.
    // Whatever the console answers, or its silence, reloads the card
    // information. False, with nothing sent and the state kept, when the
    // names do not fit in one frame or the token is no console.
    bool RenameProject(tToken token, const std::string& oldName, const std::string& newName);

    // Reads one card file into a local file (kDownload), or writes a local file
    // onto the card (kUploadRequested to kUploadEnd). Each returns the command id that the
    // one commandFinished ending it carries. A transfer starts only from an
    // idle console and a local file that opens (a download truncates it);
    // otherwise nothing is sent and commandFinished(id, true) comes after the
    // call has returned. A download whose file is larger than maxDataBytes
    // (as its member header lists it, or as its data come) is ended as soon
    // as that is known: the local file never holds more than the header and
    // maxDataBytes.
    static constexpr std::uint64_t kNoDownloadLimit = UINT64_MAX;
    int DownloadFile(tToken token, const QString& cardPath, const QString& localFileName,
                     std::uint64_t maxDataBytes = kNoDownloadLimit);
    int UploadFile(tToken token, const QString& cardPath, const QString& localFileName);
    // Why a download or upload ended with failed = true; kNone for one that
    // succeeded or is not known (its text: CTransferFailures::Text). Any thread.
    ETransferFailure TransferFailureOf(int command) const;
    // One delete request alone, in no transfer session of its own: the
    // restore's delete before an overwrite. Ignored for an empty name.
    void DeleteProject(tToken token, const QString& name);
    // The card list's delete of one project: that request in a transfer
    // session of its own (CDeleteJob::DeleteOneInSession), from an idle
    // console only. Ignored for an empty name.
    void DeleteProjectInSession(tToken token, const QString& name);
    // The multi-delete: confirmed, then busy, kDelete and the requests one
    // after the other. False when nothing started.
    bool DeleteProjects(tToken token, const QStringList& names);
    // Backs the named projects up into folder + name + ".opi" once the user
    // confirms: busy, kBackup, the backup job started.
    void BackupProjects(tToken token, const QStringList& names, const QString& folder);
    // Asks the user (through the host's prompt); true when declined.
    bool ConfirmBackup(tToken token, const QStringList& names, const QString& folder);

    // Sends archives to the card once the checks pass and the user confirms:
    // busy, kRestore, the restore job started. Each refusal is told in a box.
    void RestoreProjects(tToken token, const QStringList& paths);
    // Asks the user (through the host's prompt); true when declined.
    bool ConfirmRestore(const QStringList& paths, const QStringList& namesToOverwrite);

    // Used by the jobs.
    void ArmDeadline(tToken token, std::uint64_t milliseconds);
    // The console's operation is over: the running job ends through its own
    // end; with none, kIdle.
    void EndOperation(tToken token);
    // ReloadCardInfo for a record whose lock the caller holds.
    void ReloadCardInfo(CProjectManagerData& data);
    // A download or upload has ended: its failure kept for TransferFailureOf,
    // then commandFinished.
    void FinishCommand(int command, ETransferFailure failure);

    // CCardReplyHandler, on the event-queue thread.
    void DispatchReply(const std::uint8_t* message, int inputDevice, int length) override;
    void CheckTimeouts(std::uint64_t now) override;

signals:
    // A download or upload ended; command is the command counter's value.
    void commandFinished(int command, bool failed);

protected:
    void customEvent(QEvent* event) override;

private:
    CProjectManagerData* FindData(tToken token) const;
    void RequestPart(CProjectManagerData& data, std::uint8_t part);
    // Card information failed for good: the console is told
    // (CardStatus::kReceiveTimeout with the text, TransferMode::kEnd), the
    // application gets "Error out".
    void FailCardExchange(CProjectManagerData& data, const char* statusText);
    // The exchange that is given up or started again leaves no
    // HostCommand::kProjectEntry resend behind.
    void CancelEntryResend(tToken token);
    void OnBadChecksum(CProjectManagerData& data);
    void OnNotice(CProjectManagerData& data, const CCardReply& reply);
    void OnCardExchangeTimeout(CProjectManagerData& data);
    // A download or upload that starts nothing: commandFinished(command,
    // true) after the caller returns.
    int RefuseTransfer(int command, ETransferFailure failure);

    CMixerRegistry& m_registry;
    CVRCommunicator& m_communicator;
    std::atomic<CProjectHost*> m_host;
    std::unique_ptr<CProjectListStore> m_store;
    std::atomic<int> m_commandCounter{0};
    mutable std::mutex m_recordsMutex;
    std::map<tToken, CProjectManagerData*> m_records; // owned
    // The record FindData found last (any thread may ask).
    mutable std::atomic<CProjectManagerData*> m_lastFound{nullptr};
    CTransferFailures m_transferFailures;
};

// The process-wide manager over the process-wide registry, created on the
// first call, which must come on the user-interface thread.
CProjectManager& GetProjectManager();
