/*
 * Watches project events on their way to the application object through an event filter, which is
 * installed only if an application exists at construction. It answers queries by kind over the
 * recorded list.
 */
#include "tests/support/RecordingPostedEvents.h"

#include <QCoreApplication>

#include "link/CProjectEvent.h"

RecordingPostedEvents::RecordingPostedEvents()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

RecordingPostedEvents::~RecordingPostedEvents()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

std::vector<RecordingPostedEvents::CPosted> RecordingPostedEvents::OfKind(int kind) const
{
    std::vector<CPosted> matching;
    // Matches keep the order in which they were posted.
    for (const CPosted& posted : m_events)
        if (posted.kind == kind)
            matching.push_back(posted);
    return matching;
}

std::vector<QString> RecordingPostedEvents::TextsOf(int kind) const
{
    std::vector<QString> texts;
    for (const CPosted& posted : OfKind(kind))
        texts.push_back(posted.text);
    return texts;
}

bool RecordingPostedEvents::eventFilter(QObject* watched, QEvent* event)
{
    // Only events for the application object are recorded; returning false lets every event reach
    // its target.
    if (watched == QCoreApplication::instance())
        if (const auto* project = dynamic_cast<const CProjectEvent*>(event))
            m_events.push_back({project->GetKind(), project->GetValue(), project->Name(), project->GetToken()});
    return false;
}
