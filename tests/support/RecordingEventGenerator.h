#pragma once

#include <mutex>
#include <vector>

#include "core/CEventGenerator.h"

// An event generator that keeps every announcement, for tests of what a
// parameter announces. Make it with Create() and hand it to a factory or CParm.
class RecordingEventGenerator : public CEventGenerator
{
public:
    struct Announcement
    {
        int parmId;
        SIndexRecord index; // components, count and client id
        CParmValue value;
    };

    static CRefHandle<RecordingEventGenerator> Create();

    void GenerateEvent(int parmId, const CIndex& index, const CParmValue& value) override;

    std::vector<Announcement> Announcements() const;
    std::size_t Count() const;
    void Clear();

private:
    RecordingEventGenerator() = default;

    mutable std::mutex m_mutex;
    std::vector<Announcement> m_announcements;
};
