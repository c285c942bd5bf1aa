#pragma once

#include <string>

#include <QString>
#include <QStringList>

class CProjectManager;
class CProjectManagerData;

// Removes projects from a console's card. Two ways: a deletion of several
// projects (confirmed with the list dialog, its own progress window, one
// request after the other while the console's record is in kDelete), and a single
// request (DeleteOne) for the card list's one-project delete and for the
// restore's delete before an overwrite.
//
// Threads: Start on the user-interface thread; the replies, the time-out and
// the cancel come with the console record locked. The job's fields are
// ordered by the console's state and busy flag.
class CDeleteJob
{
public:
    enum EState : int
    {
        kIdle = 0,
        kAwaitingMode = 1, // transfer mode 1 sent; its status is its ack
        kDeleting = 7,
    };

    // Confirms and starts a deletion of several projects; false when there is
    // nothing to delete or the user declined (nothing sent, state as it was).
    // Sets busy and the record's state kDelete before the first frame.
    bool Start(CProjectManager& manager, CProjectManagerData& data, const QStringList& names);
    // One delete request; the caller holds the record's lock.
    void DeleteOne(CProjectManager& manager, CProjectManagerData& data, const QString& name);
    // A status reply in the record's state kDelete while the job runs (record locked).
    void OnReply(CProjectManager& manager, CProjectManagerData& data, int code);
    void Finish(CProjectManager& manager, CProjectManagerData& data, const std::string& text);
    void Abort(CProjectManager& manager, CProjectManagerData& data, const std::string& text);

    bool IsRunning() const { return m_state != kIdle; }
    int JobState() const { return m_state; }

private:
    void SendDelete(CProjectManager& manager, CProjectManagerData& data, const QString& name);
    void Complete(CProjectManager& manager, CProjectManagerData& data);

    int m_state = kIdle;
    QStringList m_names;
    QStringList m_refused;
    float m_percent = 0;
    float m_step = 0;
};
