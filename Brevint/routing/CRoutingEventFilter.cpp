/*
 * Lets a routing screen follow a node drag across its child widgets: node drags are accepted on
 * entry, each move position is mapped into screen coordinates for the drag line, and a drop on a
 * widget that is not a node ends the drag. No event is consumed.
 */
#include "Brevint/routing/CRoutingEventFilter.h"

#include "Brevint/routing/CRoutingNode.h"
#include "Brevint/routing/CRoutingScreen.h"

#include <QDragMoveEvent>

CRoutingEventFilter::CRoutingEventFilter(QObject* parent)
    : QObject(parent)
{
}

bool CRoutingEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    // If the parent is not a routing screen or the watched object is no widget, every event passes
    // unhandled.
    auto* screen = qobject_cast<CRoutingScreen*>(parent());
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!screen || !widget)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        // Moves and the drop reach only a widget that accepted the enter.
        auto* enter = static_cast<QDragEnterEvent*>(event);
        if (CRoutingNode::IsNodeDrag(enter->mimeData()))
            enter->acceptProposedAction();
        break;
    }
    case QEvent::DragMove: {
        const auto* move = static_cast<QDragMoveEvent*>(event);
        // The position is in the watched widget's coordinates; mapTo needs the screen to be an
        // ancestor of that widget.
        screen->SetDragPoint(widget->mapTo(screen, move->position().toPoint()));
        break;
    }
    case QEvent::Drop:
        // A drop on a node is left to the node's own dropEvent, which emits NodeDrop.
        if (!qobject_cast<CRoutingNode*>(widget))
            screen->EndNodeDrag(nullptr);
        break;
    default:
        break;
    }
    return false;
}
