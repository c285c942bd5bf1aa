/*
 * Records the project events delivered to the main-widget receiver, which this object is for its
 * whole lifetime. The constructor registers it, and the destructor clears the registration so
 * nothing is sent to it once it is gone.
 */
#include "tests/support/RecordingMainWidget.h"

#include "link/CProjectEvent.h"

RecordingMainWidget::RecordingMainWidget() { SetMainWidgetReceiver(this); }

RecordingMainWidget::~RecordingMainWidget() { SetMainWidgetReceiver(nullptr); }

std::vector<QString> RecordingMainWidget::TextsOf(int kind) const
{
    std::vector<QString> texts;
    for (const CPosted& posted : m_events)
        if (posted.kind == kind)
            texts.push_back(posted.text);
    return texts;
}

bool RecordingMainWidget::event(QEvent* event)
{
    // Project events are recorded and consumed; all others go on to QObject::event.
    if (const auto* project = dynamic_cast<const CProjectEvent*>(event)) {
        m_events.push_back({project->GetKind(), project->GetValue(), project->Name(), project->GetToken()});
        return true;
    }
    return QObject::event(event);
}
