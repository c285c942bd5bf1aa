/*
 * Keeps one console's card-operation record behind its lock: the state and previous state, the
 * busy flag, the deadline, the list-refresh flag, the retry count, and which job is running or has
 * just ended. ChangeState is the hub that BeginJob, EndJob, FinishSingleTransfer and
 * requestProjectList all pass through, and it moves the running job to the just-ended slot on any
 * state outside kBackup to kLastState. A change that goes through posts the new polling interval
 * to the event target, which answers on the timers' thread with RestartPollingTimer;
 * requestProjectList reaches the request timer through OnOwnThread for the same reason.
 */
#include "projects/CProjectManagerData.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include "core/PortingTime.h"
#include "link/CProjectEvent.h"

namespace {

const char* const kPollingChangeText = "PollingChangeEvent";
const char* const kProjectUpdateRequestText = "Project Update Request";

// Card information and the project list are the manager's own exchange.
bool IsJobState(int state)
{
    // Values 3 (kBackup) to 10 (kUploadEnd) are the states a job runs in, so kIdle, kCardInfo and
    // kProjectList are not.
    return state >= CProjectManagerData::kBackup && state <= CProjectManagerData::kLastState;
}

} // namespace

CProjectManagerData::CProjectManagerData(tToken token, QObject* eventTarget)
    : m_token(token)
    , m_eventTarget(eventTarget)
    , m_pollingTimer(new QTimer(this))
    , m_requestTimer(new QTimer(this))
{
    // Both timers are children of the record, so they are destroyed with it and belong to the
    // thread that builds it. The request timer is connected here but not started.
    connect(m_pollingTimer, &QTimer::timeout, this, &CProjectManagerData::pollingTimeout);
    m_pollingTimer->start(kIdlePollingMilliseconds);
    connect(m_requestTimer, &QTimer::timeout, this, &CProjectManagerData::requestProjectList);
}

CProjectManagerData::~CProjectManagerData() = default;

int CProjectManagerData::State() const
{
    CPortingLocker hold(m_lock);
    return m_state;
}

int CProjectManagerData::PreviousState() const
{
    CPortingLocker hold(m_lock);
    return m_previousState;
}

void CProjectManagerData::ChangeState(int state)
{
    CPortingLocker hold(m_lock);
    if (m_state > kLastState)
        return;
    // For example, when a rename ends, kRename (5) to kIdle gives PreviousState 5, busy false, the
    // rename job as JustEndedJob, no running job and a 1000 ms interval.
    m_previousState = m_state;
    m_state = state;
    if (state == kIdle)
        m_busy = false;
    // This is cleared on every change that passes the guard, so JustEndedJob names a job only
    // until the next change.
    m_endedJob = nullptr;
    if (!IsJobState(state) && m_runningJob) {
        m_endedJob = m_runningJob;
        m_runningJob = nullptr;
    }
    // The polling timer runs for the record's whole life. It belongs to the
    // user-interface thread, and state changes happen on both threads, so the
    // new interval travels as an event.
    const int interval = state == kIdle ? kIdlePollingMilliseconds : kBusyPollingMilliseconds;
    if (m_eventTarget)
        QCoreApplication::postEvent(m_eventTarget,
                                    new CProjectEvent(CProjectEvent::kPollingChange,
                                                      QString::fromLatin1(kPollingChangeText), interval, m_token));
}

bool CProjectManagerData::IsBusy() const
{
    CPortingLocker hold(m_lock);
    return m_busy;
}

bool CProjectManagerData::IsIdle() const
{
    CPortingLocker hold(m_lock);
    return m_state == kIdle && !m_busy;
}

void CProjectManagerData::SetBusy(bool busy)
{
    CPortingLocker hold(m_lock);
    m_busy = busy;
}

void CProjectManagerData::ArmDeadline(std::uint64_t milliseconds)
{
    CPortingLocker hold(m_lock);
    // Milliseconds are turned into microseconds for the porting clock, so 1500 arms a deadline
    // 1,500,000 µs ahead.
    m_deadline = DeadlineAfterMicroseconds(milliseconds * 1000);
    m_deadlineArmed = true;
}

void CProjectManagerData::DisarmDeadline()
{
    CPortingLocker hold(m_lock);
    m_deadlineArmed = false;
}

bool CProjectManagerData::IsDeadlineArmed() const
{
    CPortingLocker hold(m_lock);
    return m_deadlineArmed;
}

std::uint64_t CProjectManagerData::Deadline() const
{
    CPortingLocker hold(m_lock);
    return m_deadline;
}

bool CProjectManagerData::IsListRequestPending() const
{
    CPortingLocker hold(m_lock);
    return m_listRequestPending;
}

void CProjectManagerData::SetListRequestPending(bool pending)
{
    CPortingLocker hold(m_lock);
    m_listRequestPending = pending;
}

int CProjectManagerData::RetryCount() const
{
    CPortingLocker hold(m_lock);
    return m_retryCount;
}

void CProjectManagerData::SetRetryCount(int count)
{
    CPortingLocker hold(m_lock);
    m_retryCount = count;
}

void CProjectManagerData::FinishSingleTransfer()
{
    CPortingLocker hold(m_lock);
    // Clearing the pending refresh lets the next requestProjectList ask for a reload instead of
    // only rescheduling itself.
    m_listRequestPending = false;
    EndJob();
}

void CProjectManagerData::BeginJob(CCardJob& job, int state)
{
    CPortingLocker hold(m_lock);
    m_busy = true;
    // ChangeState runs first, because it clears JustEndedJob. The new job is stored afterwards, so
    // it is the running job whatever ChangeState did with the one before.
    ChangeState(state);
    m_runningJob = &job;
}

void CProjectManagerData::EndJob()
{
    CPortingLocker hold(m_lock);
    ChangeState(kIdle);
}

CCardJob* CProjectManagerData::RunningJob() const
{
    CPortingLocker hold(m_lock);
    return m_runningJob;
}

const CCardJob* CProjectManagerData::JustEndedJob() const
{
    CPortingLocker hold(m_lock);
    return m_endedJob;
}

bool CProjectManagerData::OfferLateReply(const CCardReply& reply)
{
    CPortingLocker hold(m_lock);
    // Jobs are tried in creation order, skipping the running job, and the first one that takes the
    // reply ends the search.
    for (const std::unique_ptr<CCardJob>& job : m_jobs) {
        if (job.get() != m_runningJob && job->OnLateReply(reply))
            return true;
    }
    return false;
}

void CProjectManagerData::RestartPollingTimer(int milliseconds)
{
    m_pollingTimer->stop();
    m_pollingTimer->start(milliseconds);
}

void CProjectManagerData::OnOwnThread(std::function<void()> change)
{
    // Callers hold the lock. On the record's thread the change runs at once; from elsewhere it is
    // queued and runs later.
    if (QThread::currentThread() == thread())
        change();
    else
        QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

void CProjectManagerData::pollingTimeout()
{
    CPortingLocker hold(m_lock);
    // Only a job guarded by busy has a progress window with a Cancel.
    if (m_busy && m_runningJob)
        m_runningJob->PollCancel();
}

void CProjectManagerData::requestProjectList()
{
    CPortingLocker hold(m_lock);
    // If a refresh is still pending, the timer is rearmed for kListRetryMilliseconds (2000 ms)
    // instead of sending a second request.
    if (m_listRequestPending) {
        OnOwnThread([this] { m_requestTimer->start(kListRetryMilliseconds); });
        return;
    }
    OnOwnThread([this] { m_requestTimer->stop(); });
    // The timer is already stopped, so a console that is not idle gets no reload from this call
    // and no later retry.
    if (m_state != kIdle)
        return;
    PostToApplication(new CProjectEvent(CProjectEvent::kProjectUpdateRequest,
                                        QString::fromLatin1(kProjectUpdateRequestText), 0, m_token));
    // The flag stays set until SetListRequestPending(false) or FinishSingleTransfer clears it, so
    // calls in between only reschedule.
    m_listRequestPending = true;
    // Re-entering kIdle sets PreviousState to kIdle, clears JustEndedJob, ends any running job and
    // posts the idle polling interval again.
    ChangeState(kIdle);
}
