/*
 * Stores each announcement a parameter makes under one mutex, so recording and reading may happen
 * on different threads; readers get copies.
 */
#include "tests/support/RecordingEventGenerator.h"

CRefHandle<RecordingEventGenerator> RecordingEventGenerator::Create()
{
    // The constructor is private, so instances exist only behind a CRefHandle made here.
    return CRefHandle<RecordingEventGenerator>(new RecordingEventGenerator);
}

void RecordingEventGenerator::GenerateEvent(int parmId, const CIndex& index, const CParmValue& value)
{
    std::lock_guard lock(m_mutex);
    m_announcements.push_back({parmId, ToRecord(index), value});
}

std::vector<RecordingEventGenerator::Announcement> RecordingEventGenerator::Announcements() const
{
    std::lock_guard lock(m_mutex);
    return m_announcements;
}

std::size_t RecordingEventGenerator::Count() const
{
    std::lock_guard lock(m_mutex);
    return m_announcements.size();
}

void RecordingEventGenerator::Clear()
{
    std::lock_guard lock(m_mutex);
    m_announcements.clear();
}
