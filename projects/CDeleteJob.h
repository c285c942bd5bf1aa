#pragma once

#include <string>

#include <QString>
#include <QStringList>

#include "projects/CCardJob.h"

class CProjectManager;
class CProjectManagerData;

// Removes projects from a console's card. Two ways: a deletion of several
// projects (confirmed with the list dialog, its own progress window, one
// request after the other while the console's record is in kDelete), and a single
// request (DeleteOne) for the card list's one-project delete, in a transfer
// session of its own (DeleteOneInSession), and for the restore's delete
// before an overwrite, inside the restore's session.
//
// Threads: Start on the user-interface thread; the replies, the time-out and
// the cancel come with the console record locked. The job's fields are
// ordered by the console's state and busy flag. One job per console record,
// which owns it.
class CDeleteJob : public CCardJob
{
public:
    enum EState : int
    {
        kIdle = 0,
        kAwaitingMode = 1, // TransferMode::kStart sent; its status is its ack
        kDeleting = 7,
    };

    CDeleteJob(CProjectManager& manager, CProjectManagerData& data);

    // Confirms and starts a deletion of several projects; false when there is
    // nothing to delete or the user declined (nothing sent, state as it was).
    // Enters the record's state kDelete (busy) before the first frame.
    bool Start(const QStringList& names);
    // One delete request; the caller holds the record's lock. From an idle
    // console the job runs in kDelete for the request and ends at once; the
    // console's status to it comes after its end (OnLateReply). During a
    // restore only the request goes out: the status is the restore's.
    void DeleteOne(const QString& name);
    // DeleteOne from an idle console between TransferMode::kStart and
    // TransferMode::kDone, all three sent at once; the console's statuses to
    // them come after the job's end. The caller holds the record's lock.
    void DeleteOneInSession(const QString& name);

    bool IsRunning() const { return m_state != kIdle; }
    int JobState() const { return m_state; }

    // CCardJob, while it runs in the record's state kDelete. A status reply
    // goes to the console's restore while it waits for one of its own, else
    // to the running deletion; with neither it ends the console's delete
    // (TransferMode::kDone, kIdle).
    bool OnReply(const CCardReply& reply) override;
    // No status within the deadline: CardStatus::kReceiveTimeout, then Abort.
    void OnDeadline() override;
    void EndOperation() override;
    void PollCancel() override;
    // The first status after the delete's run has ended reads the card again.
    bool OnLateReply(const CCardReply& reply) override;

private:
    void Finish(const std::string& text);
    void Abort(const std::string& text);
    // A status reply while the deletion of several projects runs.
    void OnStatus(int code);
    void SendDelete(const QString& name);
    void Complete();

    CProjectManager& m_manager;
    CProjectManagerData& m_data;
    int m_state = kIdle;
    QStringList m_names;
    QStringList m_refused;
    float m_percent = 0;
    float m_step = 0;
};
