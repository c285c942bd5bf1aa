#pragma once

#include <vector>

#include <QObject>
#include <QString>

#include "link/MixerToken.h"

// Records the CProjectEvents posted to the application object while it
// exists (an event filter on the Qt application), and lets them through.
// They are seen when the posted events are delivered on this thread.
class RecordingPostedEvents : public QObject
{
public:
    struct CPosted
    {
        int kind;
        int value;
        QString text;
        tToken token;
    };

    RecordingPostedEvents();
    ~RecordingPostedEvents() override;

    std::vector<CPosted> Events() const { return m_events; }
    std::vector<CPosted> OfKind(int kind) const;
    // The texts of the events of that kind, in order.
    std::vector<QString> TextsOf(int kind) const;
    void Clear() { m_events.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<CPosted> m_events;
};
