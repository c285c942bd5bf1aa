#pragma once

#include <cstddef>
#include <string>

#include "projects/CCardJob.h"

class CProjectManager;
class CProjectManagerData;

// Renames a project on a console's card (the record's state kRename): one rename
// request (HostCommand::kRename), and the console's status to it, whatever
// its code, or its silence past the deadline, or the console's end of the
// operation, ends it by reading the card information again, so that the
// list shows the console's own view of the names.
//
// Threads: Start on the user-interface thread, the status and the time-out
// on the event-queue thread; every caller holds the console record's lock.
// One job per console record, which owns it.
class CRenameJob : public CCardJob
{
public:
    CRenameJob(CProjectManager& manager, CProjectManagerData& data);

    // The most bytes the two names of one rename request may have together.
    static std::size_t MaxNamesBytes();
    // The rename request of the two names fits in one frame.
    static bool FitsOneFrame(const std::string& oldName, const std::string& newName);
    // Sends the request from an idle console: kRename, busy, the deadline.
    // False, with nothing sent and the state kept, when the names do not fit
    // in one frame or the console runs another job.
    bool Start(const std::string& oldName, const std::string& newName);

    // CCardJob, in the record's state kRename.
    bool OnReply(const CCardReply& reply) override;
    void OnDeadline() override { OnRenameEnd(); }
    void EndOperation() override { OnRenameEnd(); }

private:
    // The card is read again, from an idle console.
    void OnRenameEnd();

    CProjectManager& m_manager;
    CProjectManagerData& m_data;
};
