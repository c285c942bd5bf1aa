#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "link/MixerToken.h"
#include "projects/CCFInfo.h"
#include "projects/CCFProjectEntry.h"

class CCardReply;
class CProjectManagerData;
class CVRCommunicator;

// The latest card information and project list of every console, and the
// exchange that fills them: 'B' parts 0, 1 and 2, then 'C' (the count), one
// 'D' per project, then 'E' (the current project). Each reply asks for the
// next; each request arms the console's deadline
// (CardTiming::kCardInfoDeadlineMilliseconds) before it goes out.
//
// The handlers run with the console's record locked (on the event-queue
// thread); the accessors run on any thread and hand out copies. The store's
// own lock guards its maps only and is never held while sending or posting.
class CProjectListStore
{
public:
    enum EListPhase : int
    {
        kNoCard = 0,
        kCardPresent = 1,   // part 0 received
        kModelReceived = 2, // part 2 received
        kCountReceived = 3,
        kEntries = 5,       // entries arriving or complete
    };
    // A larger count is a bad card.
    static constexpr std::uint32_t kMaxProjectCount = 10000;
    static constexpr int kVolumeLabelLength = 12;
    static constexpr int kModelNameLength = 64;
    static constexpr int kProjectNameLength = 255;

    explicit CProjectListStore(CVRCommunicator& communicator);

    // Reply handlers; the dispatcher calls them in the record's states
    // kCardInfo and kProjectList only ('O' in any state).
    void OnCardInfo(CProjectManagerData& data, const CCardReply& reply);
    void OnCardSizes(CProjectManagerData& data, const CCardReply& reply);
    void OnProjectCount(CProjectManagerData& data, const CCardReply& reply);
    void OnProjectEntry(CProjectManagerData& data, const CCardReply& reply);
    // 0 when the name was stored (the exchange is over), -1 when the console
    // has no card information.
    int OnCurrentProjectName(CProjectManagerData& data, const CCardReply& reply);
    void OnProjectFlag(CProjectManagerData& data, const CCardReply& reply);

    // Copies; a console without values gives a new, empty record.
    CCFInfo CFInfo(tToken token) const;
    // An index outside the list gives an empty entry.
    CCFProjectEntry ProjectEntry(tToken token, int index) const;
    std::string ProjectEntryName(tToken token, int index) const;
    std::vector<CCFProjectEntry> ProjectEntries(tToken token) const;
    std::string CurrentProjectName(tToken token) const;
    int ListPhase(tToken token) const;
    int EntryCount(tToken token) const;

    // Forgets the console's card information and entries.
    void ClearMixer(tToken token);
    // An empty entry list for the console, ready for a new listing.
    void ClearEntries(tToken token);

private:
    // Ends the exchange: retries reset, no deadline, "GotAllCFInfo" posted.
    void Complete(CProjectManagerData& data);
    // Also returns the console to idle with no refresh pending.
    void CompleteToIdle(CProjectManagerData& data);
    void RequestEntry(CProjectManagerData& data, std::uint32_t index);

    CVRCommunicator& m_communicator;
    mutable std::mutex m_mutex;
    std::map<tToken, CCFInfo> m_info;
    std::map<tToken, std::vector<CCFProjectEntry>> m_entries;
    std::map<tToken, std::uint32_t> m_entryIndex;
    std::map<tToken, int> m_phase;
};
