#pragma once

#include <vector>

#include <QObject>
#include <QString>

#include "tests/support/RecordingPostedEvents.h"

// Stands for the main widget: while it exists it is the receiver of the
// events posted to the main widget, and it records the project events it is
// sent (seen when the posted events are delivered on this thread).
class RecordingMainWidget : public QObject
{
public:
    using CPosted = RecordingPostedEvents::CPosted;

    RecordingMainWidget();
    ~RecordingMainWidget() override;

    const std::vector<CPosted>& Events() const { return m_events; }
    // The texts of the events of that kind, in order.
    std::vector<QString> TextsOf(int kind) const;

protected:
    bool event(QEvent* event) override;

private:
    std::vector<CPosted> m_events;
};
