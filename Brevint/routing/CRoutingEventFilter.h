#pragma once

#include <QObject>

// Watches every widget of its routing screen (its parent): drag moves over
// any of them move the drag line, and a drop on one that is no node ends the
// drag. The events go on to their targets.
class CRoutingEventFilter : public QObject
{
public:
    explicit CRoutingEventFilter(QObject* parent);

    bool eventFilter(QObject* watched, QEvent* event) override;
};
