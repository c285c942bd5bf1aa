/*
 * Collects each console's card information and project list through a chain of requests, one reply
 * at a time. Part 0 tells whether a card is present, part 1 brings the sizes and part 2 the model
 * name; then come the project count, each entry by index and the current project name, after which
 * the console goes idle. Each step stores its fields under m_mutex in maps keyed by the console's
 * token, then arms the deadline and sends the next request outside the lock. The readers copy
 * values out under the same mutex.
 */
#include "projects/CProjectListStore.h"

#include <algorithm>

#include <QString>

#include "link/CProjectEvent.h"
#include "link/CVRCommunicator.h"
#include "projects/CCardReply.h"
#include "projects/CProjectManagerData.h"
#include "projects/CardTiming.h"

namespace {

const char* const kGotAllCFInfoText = "GotAllCFInfo";

// Offsets in the replies.
constexpr int kPartOffset = 6;
// Offsets repeat because each belongs to another reply or part: 7 is the presence byte of part 0,
// the first size of part 1 and the model name of part 2.
constexpr int kCardPresentOffset = 7;
constexpr int kTotalBlocksOffset = 7;
constexpr int kUsedBlocksOffset = 12;
constexpr int kFreeBlocksOffset = 17;
constexpr int kPartOneByteOffset = 22;
constexpr int kVolumeLabelOffset = 23;
constexpr int kSerialNumberOffset = 35;
constexpr int kClusterSizeOffset = 40;
constexpr int kModelNameOffset = 7;
constexpr int kCountOffset = 6;
constexpr int kEntryValueOffset = 6;
constexpr int kEntryDateOffset = 11;
constexpr int kEntryLockedOffset = 17;
constexpr int kEntryNameOffset = 18;
constexpr int kCurrentNameOffset = 6;
constexpr int kFlagOffset = 6;

// Every request of the chain is preceded by a fresh card-info deadline, so each reply is awaited
// for the full time.
void ArmReplyDeadline(CProjectManagerData& data)
{
    data.ArmDeadline(CardTiming::kCardInfoDeadlineMilliseconds);
}

} // namespace

CProjectListStore::CProjectListStore(CVRCommunicator& communicator)
    : m_communicator(communicator)
{
}

void CProjectListStore::OnCardInfo(CProjectManagerData& data, const CCardReply& reply)
{
    const tToken token = data.Token();
    // A part other than 0, 1 or 2 is ignored: nothing is requested and the armed deadline stays.
    switch (reply.Byte(kPartOffset)) {
    case 0: {
        const bool present = reply.Byte(kCardPresentOffset) != 0;
        {
            std::lock_guard hold(m_mutex);
            m_info[token].cardPresent = present;
            m_phase[token] = present ? kCardPresent : kNoCard;
        }
        if (!present) {
            // The console stays in its state, busy, until something else moves it.
            Complete(data);
            return;
        }
        ArmReplyDeadline(data);
        m_communicator.RequestCardInfo(token, 1);
        break;
    }
    case 1:
        OnCardSizes(data, reply);
        break;
    case 2:
        {
            std::lock_guard hold(m_mutex);
            m_phase[token] = kModelReceived;
            m_info[token].modelName = reply.Text(kModelNameOffset, kModelNameLength);
            // The entry list is emptied here, before the count is asked, so a new listing never
            // keeps entries of an earlier one.
            m_entries[token].clear();
        }
        ArmReplyDeadline(data);
        m_communicator.RequestProjectCount(token);
        break;
    default:
        break;
    }
}

// The three block counts are 5-byte values five bytes apart (7, 12, 17); any field beyond the data
// reads as 0 or an empty text.
void CProjectListStore::OnCardSizes(CProjectManagerData& data, const CCardReply& reply)
{
    const tToken token = data.Token();
    {
        std::lock_guard hold(m_mutex);
        CCFInfo& info = m_info[token];
        info.totalBlockSize = reply.Value32(kTotalBlocksOffset);
        info.usedBlockSize = reply.Value32(kUsedBlocksOffset);
        info.freeBlockSize = reply.Value32(kFreeBlocksOffset);
        info.partOneByte = reply.Byte(kPartOneByteOffset);
        info.volumeLabel = reply.Text(kVolumeLabelOffset, kVolumeLabelLength);
        info.serialNumber = reply.Value32(kSerialNumberOffset);
        info.clusterSize = reply.Value32(kClusterSizeOffset);
    }
    ArmReplyDeadline(data);
    m_communicator.RequestCardInfo(token, 2);
}

void CProjectListStore::OnProjectCount(CProjectManagerData& data, const CCardReply& reply)
{
    const tToken token = data.Token();
    const std::uint32_t count = reply.Value32(kCountOffset);
    {
        std::lock_guard hold(m_mutex);
        CCFInfo& info = m_info[token];
        info.projectCount = count;
        // An announced count above kMaxProjectCount is taken as no card: Complete runs without
        // returning the console to idle.
        if (count > kMaxProjectCount) {
            info.cardPresent = false;
        } else {
            m_phase[token] = count == 0 ? kEntries : kCountReceived;
            m_entryIndex[token] = 0;
        }
    }
    if (count > kMaxProjectCount) {
        Complete(data);
    } else if (count == 0) {
        CompleteToIdle(data); // the current project name is not asked for
    } else {
        RequestEntry(data, 0);
    }
}

void CProjectListStore::OnProjectEntry(CProjectManagerData& data, const CCardReply& reply)
{
    const tToken token = data.Token();
    CCFProjectEntry entry;
    entry.value = reply.Value32(kEntryValueOffset);
    entry.yearMinus2000 = reply.Byte(kEntryDateOffset);
    entry.month = reply.Byte(kEntryDateOffset + 1);
    entry.day = reply.Byte(kEntryDateOffset + 2);
    entry.hour = reply.Byte(kEntryDateOffset + 3);
    entry.minute = reply.Byte(kEntryDateOffset + 4);
    entry.second = reply.Byte(kEntryDateOffset + 5);
    entry.locked = reply.Byte(kEntryLockedOffset) != 0;
    entry.name = reply.Text(kEntryNameOffset, kProjectNameLength);

    std::uint32_t next = 0;
    bool complete = false;
    {
        std::lock_guard hold(m_mutex);
        const auto info = m_info.find(token);
        const auto entries = m_entries.find(token);
        // A console cleared by ClearMixer meanwhile has no maps left, so its late entry is
        // dropped.
        if (info == m_info.end() || entries == m_entries.end())
            return;
        std::vector<CCFProjectEntry>& list = entries->second;
        const std::uint32_t count = info->second.projectCount;
        // A resent request can bring a second copy of an entry; and a console
        // sends no more entries than it announced.
        if (list.size() >= count)
            return;
        // Example with a count of 3: entries a and b arrive, and a resent b is dropped here
        // without a new request. Then c makes the list whole, the index returns to 0 and the
        // current name is asked.
        if (std::any_of(list.begin(), list.end(), [&](const CCFProjectEntry& e) { return e.name == entry.name; }))
            return;
        entry.cardSerialNumber = info->second.serialNumber;
        list.push_back(entry);
        std::uint32_t& index = m_entryIndex[token];
        ++index;
        m_phase[token] = kEntries;
        complete = list.size() == count;
        if (complete)
            index = 0;
        // The next index is taken under the lock and requested after the lock is released.
        next = index;
    }
    if (complete) {
        ArmReplyDeadline(data);
        m_communicator.RequestCurrentProjectName(token);
    } else {
        RequestEntry(data, next);
    }
}

int CProjectListStore::OnCurrentProjectName(CProjectManagerData& data, const CCardReply& reply)
{
    const tToken token = data.Token();
    {
        std::lock_guard hold(m_mutex);
        const auto info = m_info.find(token);
        // -1 when the console's information was cleared; its state is then left as it is.
        if (info == m_info.end())
            return -1;
        // The length limit is the whole reply's, so the text runs to its zero byte or the data's
        // end.
        info->second.currentProjectName = reply.Text(kCurrentNameOffset, reply.Length());
    }
    CompleteToIdle(data);
    return 0;
}

void CProjectListStore::OnProjectFlag(CProjectManagerData& data, const CCardReply& reply)
{
    std::lock_guard hold(m_mutex);
    m_info[data.Token()].projectFlag = reply.Byte(kFlagOffset);
}

// Ends a listing without touching state or busy: retries reset, deadline disarmed, and
// kCardInfoDone posted to the application.
void CProjectListStore::Complete(CProjectManagerData& data)
{
    data.SetRetryCount(0);
    data.DisarmDeadline();
    PostToApplication(
        new CProjectEvent(CProjectEvent::kCardInfoDone, QString::fromLatin1(kGotAllCFInfoText), 0, data.Token()));
}

// The console leaves its busy listing for kIdle before the completion event is posted.
void CProjectListStore::CompleteToIdle(CProjectManagerData& data)
{
    data.SetListRequestPending(false);
    data.SetBusy(false);
    data.ChangeState(CProjectManagerData::kIdle);
    Complete(data);
}

void CProjectListStore::RequestEntry(CProjectManagerData& data, std::uint32_t index)
{
    ArmReplyDeadline(data);
    m_communicator.RequestProjectEntry(data.Token(), index);
}

// A copy is returned, so the caller reads it without the lock; an unknown console gives a default
// CCFInfo.
CCFInfo CProjectListStore::CFInfo(tToken token) const
{
    std::lock_guard hold(m_mutex);
    const auto found = m_info.find(token);
    return found == m_info.end() ? CCFInfo() : found->second;
}

CCFProjectEntry CProjectListStore::ProjectEntry(tToken token, int index) const
{
    std::lock_guard hold(m_mutex);
    const auto found = m_entries.find(token);
    if (found == m_entries.end() || index < 0 || index >= static_cast<int>(found->second.size()))
        return {};
    return found->second[static_cast<std::size_t>(index)];
}

std::string CProjectListStore::ProjectEntryName(tToken token, int index) const
{
    return ProjectEntry(token, index).name;
}

std::vector<CCFProjectEntry> CProjectListStore::ProjectEntries(tToken token) const
{
    std::lock_guard hold(m_mutex);
    const auto found = m_entries.find(token);
    return found == m_entries.end() ? std::vector<CCFProjectEntry>() : found->second;
}

std::string CProjectListStore::CurrentProjectName(tToken token) const { return CFInfo(token).currentProjectName; }

int CProjectListStore::ListPhase(tToken token) const
{
    std::lock_guard hold(m_mutex);
    const auto found = m_phase.find(token);
    return found == m_phase.end() ? kNoCard : found->second;
}

int CProjectListStore::EntryCount(tToken token) const
{
    std::lock_guard hold(m_mutex);
    const auto found = m_entries.find(token);
    return found == m_entries.end() ? 0 : static_cast<int>(found->second.size());
}

// Drops all four maps of the console; replies that index them with [] create them again.
void CProjectListStore::ClearMixer(tToken token)
{
    std::lock_guard hold(m_mutex);
    m_info.erase(token);
    m_entries.erase(token);
    m_entryIndex.erase(token);
    m_phase.erase(token);
}

// Only the entries and their index are reset; the card information and the phase stay.
void CProjectListStore::ClearEntries(tToken token)
{
    std::lock_guard hold(m_mutex);
    m_entries[token].clear();
    m_entryIndex[token] = 0;
}
