#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QString>

#include "core/CPortingLock.h"
#include "link/MixerToken.h"

#include "projects/CCardJob.h"

class CProjectManager;
class QTimer;

// The card operations' state for one console: its state (EState, kIdle to
// kUploadEnd) and the job that runs in it, whether it is guarded by a
// deadline (busy), the deadline itself, the card-information retries and the
// pending list refresh, and two timers: the polling timer (Cancel polling,
// always running: kIdlePollingMilliseconds idle, kBusyPollingMilliseconds
// while a job runs) and the request
// timer of the deferred list refresh. It owns the console's jobs, one of each
// class, each made on its first use (Job) and known here only through the
// CCardJob interface.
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
    // Nothing changes while the state is above kLastState. Entering kIdle
    // clears busy; every change asks for the polling interval of the new
    // state. A state of no job ends the running job's run (BeginJob starts
    // one).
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

    // A job starts running in `state` (one of kBackup to kUploadEnd): busy,
    // the state, and the polling of its Cancel. Every job's start calls it.
    void BeginJob(CCardJob& job, int state);
    // The running job is over: kIdle, which clears busy and slows the polling.
    void EndJob();
    // The job that runs: the one the manager hands the replies, time-outs,
    // the operation's end and Cancel. Null from any state of no job (kIdle,
    // kCardInfo, kProjectList) on: entering one ends the run, whoever enters it.
    CCardJob* RunningJob() const;
    // The job whose run the last state change ended; null after any other
    // change. What the console still sends for it is the job's own business
    // (CCardJob::OnLateReply).
    const CCardJob* JustEndedJob() const;
    // A reply that no running job took, offered to each other job of the
    // console (CCardJob::OnLateReply); true when one took it.
    bool OfferLateReply(const CCardReply& reply);

    // The console's job of class TJob, made on first use with the manager:
    // every job of a console is made here, and lives as long as the record.
    // Both take the lock.
    template <class TJob>
    TJob& Job(CProjectManager& manager);
    // That job when it has been made; null otherwise.
    template <class TJob>
    TJob* FindJob() const;

    // User-interface thread only.
    void RestartPollingTimer(int milliseconds);
    QTimer* PollingTimer() const { return m_pollingTimer; }
    QTimer* RequestTimer() const { return m_requestTimer; }

public slots:
    // Polls the running job's progress window for Cancel.
    void pollingTimeout();
    // The deferred list refresh: while a refresh is pending it tries again
    // every kListRetryMilliseconds; otherwise, for an idle console, it asks
    // the application for a project-list reload
    // (CProjectEvent::kProjectUpdateRequest). Any thread.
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
    std::vector<std::unique_ptr<CCardJob>> m_jobs;
    CCardJob* m_runningJob = nullptr;
    CCardJob* m_endedJob = nullptr;
};

template <class TJob>
TJob& CProjectManagerData::Job(CProjectManager& manager)
{
    CPortingLocker hold(m_lock);
    if (TJob* job = FindJob<TJob>())
        return *job;
    auto job = std::make_unique<TJob>(manager, *this);
    TJob& made = *job;
    m_jobs.push_back(std::move(job));
    return made;
}

template <class TJob>
TJob* CProjectManagerData::FindJob() const
{
    CPortingLocker hold(m_lock);
    for (const std::unique_ptr<CCardJob>& job : m_jobs) {
        if (auto* found = dynamic_cast<TJob*>(job.get()))
            return found;
    }
    return nullptr;
}
