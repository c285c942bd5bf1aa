#pragma once

class CCardReply;
class CProjectManager;
class CProjectManagerData;

// What the project manager hands the job that runs on a console: the
// console's replies while the job runs, the time-out of the job's deadline,
// the console's end of the operation and the polling of Cancel; and, to a
// job that does not run, what the console still sends after its end.
// Backup, restore, delete, rename, download and upload each implement it.
// A job's start enters its state with CProjectManagerData::BeginJob, which
// makes it the record's running job until a state of no job is entered.
//
// Threads: every call comes with the console record's lock held; replies,
// bad checksums and time-outs on the event-queue thread, Cancel polling on
// the user-interface thread, the operation's end on the thread of the notice
// that ends it. The console record owns its jobs (CProjectManagerData::Job).
class CCardJob
{
public:
    virtual ~CCardJob() = default;

    // A reply (its checksum sound); false when it is not the job's, for the
    // manager to handle as if no job ran.
    virtual bool OnReply(const CCardReply& reply) = 0;
    // A reply whose checksum fails. Left to the job's deadline unless the
    // job answers it.
    virtual void OnBadChecksum() {}
    // The job's deadline has passed while the console was busy; the manager
    // has disarmed it.
    virtual void OnDeadline() = 0;
    // The console ended the operation (notice 'A' kNoticeOperationEnded): the job ends
    // through its own end and leaves the console where it must be.
    virtual void EndOperation() = 0;
    // The polling timer asks whether the job's progress window was cancelled.
    virtual void PollCancel() {}
    // A reply that the running job, if any, did not take, offered to each
    // job that does not run: the late packets and statuses of a job that has
    // ended are its own. False when it is not the job's, for the manager.
    virtual bool OnLateReply(const CCardReply& /*reply*/) { return false; }

protected:
    // For OnLateReply of a job whose requests change the card (restore,
    // delete): a status that comes while the record is still in the state
    // this job's end entered answers what the job sent last, so the card is
    // read again (which leaves that state). True when the reply was that
    // status.
    bool ReloadCardOnFirstStatusAfterEnd(const CCardReply& reply, CProjectManager& manager,
                                         CProjectManagerData& data) const;

    CCardJob() = default;
    CCardJob(const CCardJob&) = delete;
    CCardJob& operator=(const CCardJob&) = delete;
};
