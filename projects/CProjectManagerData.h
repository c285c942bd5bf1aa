#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>

#include "core/CPortingLock.h"
#include "link/MixerToken.h"

class CBackupJob;
class CCardJob;
class CDeleteJob;
class CDownloadJob;
class CRenameJob;
class CRestoreJob;
class CUploadJob;
class QTimer;

// The card operations' state for one console: which job runs (EState, kIdle
// to kUploadEnd), whether it is guarded by a deadline (busy), the deadline itself, the
// card-information retries and the pending list refresh, and two timers:
// the polling timer (Cancel polling, always running: 1000 ms idle, 200 ms
// while a job runs) and the request timer of the deferred list refresh. It
// owns the console's jobs, one per card operation.
//
// Threads: the record and its timers are created on the user-interface
// thread and the timers are only ever started and stopped there (a change
// asked for on another thread is passed there queued). Every entry point, on
// either thread, holds the record's lock (Lock) while it reads or changes the
// record; the lock is never held across a prompt or a progress window.
class CProjectManagerData : public QObject
{
    Q_OBJECT

public:
    enum EState : int
    {
        kIdle = 0,
        kCardInfo = 1,
        kProjectList = 2,
        kBackup = 3,
        kRestore = 4,
        kRename = 5,
        kDelete = 6,
        kDownload = 7,
        kUploadRequested = 8,
        kUploadSending = 9,
        kUploadEnd = 10,
    };
    static constexpr int kLastState = kUploadEnd;
    static constexpr int kIdlePollingMilliseconds = 1000;
    static constexpr int kBusyPollingMilliseconds = 200;
    static constexpr int kListRetryMilliseconds = 2000;

    // CProjectEvent::kPollingChange events go to the event target (the project manager), which
    // answers them on its thread with RestartPollingTimer.
    CProjectManagerData(tToken token, QObject* eventTarget);
    ~CProjectManagerData() override;

    CPortingLock& Lock() { return m_lock; }

    tToken Token() const { return m_token; }
    int State() const;
    int PreviousState() const;
    void SetPreviousState(int state);
    // Nothing changes while the state is above 10. Entering 0 clears busy;
    // every change asks for the polling interval of the new state.
    void ChangeState(int state);

    bool IsBusy() const;
    void SetBusy(bool busy);
    // kIdle and not busy: a new job may start.
    bool IsIdle() const;

    // The awaited reply is overdue `milliseconds` from now (the porting clock).
    void ArmDeadline(std::uint64_t milliseconds);
    void DisarmDeadline();
    bool IsDeadlineArmed() const;
    std::uint64_t Deadline() const;

    bool IsListRequestPending() const;
    void SetListRequestPending(bool pending);
    int RetryCount() const;
    void SetRetryCount(int count);

    // A download or upload is over: no refresh pending, not busy, kIdle.
    void FinishSingleTransfer();

    // The job of the current state (kBackup to kUploadEnd), the one the
    // manager hands the replies, time-outs, the operation's end and Cancel;
    // null in kIdle, kCardInfo and kProjectList, and for a backup or restore
    // never made.
    CCardJob* RunningJob() const;

    // The names of the multi-delete, under the lock.
    QStringList namesToDelete;
    // The jobs, under the lock. Delete, rename, download and upload are made
    // by the manager with the record.
    std::unique_ptr<CDeleteJob> deleteJob;
    std::unique_ptr<CRenameJob> renameJob;
    std::unique_ptr<CDownloadJob> downloadJob;
    std::unique_ptr<CUploadJob> uploadJob;
    // Made by the manager with the first restore.
    std::unique_ptr<CRestoreJob> restoreJob;
    // What the running job's Cancel polling does (set by the manager); called
    // with the lock held, on the user-interface thread.
    std::function<void(CProjectManagerData&)> onCancelPoll;
    // Made by the manager with the first backup.
    std::unique_ptr<CBackupJob> backupJob;

    // User-interface thread only.
    void RestartPollingTimer(int milliseconds);
    QTimer* PollingTimer() const { return m_pollingTimer; }
    QTimer* RequestTimer() const { return m_requestTimer; }

public slots:
    // Polls the running job's progress window for Cancel.
    void pollingTimeout();
    // The deferred list refresh: while a refresh is pending it tries again
    // every 2 s; otherwise, for an idle console, it asks the application for
    // a project-list reload (CProjectEvent::kProjectUpdateRequest). Any thread.
    void requestProjectList();

private:
    // Runs the timer change on the record's own thread.
    void OnOwnThread(std::function<void()> change);

    mutable CPortingLock m_lock{0, "ProjectManagerData"};
    const tToken m_token;
    QObject* const m_eventTarget;
    int m_state = kIdle;
    int m_previousState = kIdle;
    bool m_busy = false;
    bool m_listRequestPending = false;
    int m_retryCount = 0;
    std::uint64_t m_deadline = 0;
    bool m_deadlineArmed = false;
    QTimer* m_pollingTimer;
    QTimer* m_requestTimer;
};
