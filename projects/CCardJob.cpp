/*
 * Answers a job's late reply: an 'S' status, while the record names this job as the one just
 * ended, zeroes the retry count and reloads the card info.
 */
#include "projects/CCardJob.h"

#include "projects/CCardReply.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"

bool CCardJob::ReloadCardOnFirstStatusAfterEnd(const CCardReply& reply, CProjectManager& manager,
                                               CProjectManagerData& data) const
{
    // Any other letter, or another job as the one ended, returns false so the caller handles the
    // reply.
    if (reply.Letter() != 'S' || data.JustEndedJob() != this)
        return false;
    data.SetRetryCount(0);
    manager.ReloadCardInfo(data);
    return true;
}
