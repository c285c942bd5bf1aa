/*
 * Builds a fixed canvas of three routing boxes from kBoxes and draws the connections between their
 * nodes. A node's drag signal, re-emitted by its group and box, reaches StartNodeDrag, which
 * records the source and start point; drag moves move the line's end and repaint the area it
 * covered. A drop on a node ends the drag through EndNodeDrag and Connect, while a drop on the
 * screen itself ends it with no target. paintEvent draws each box's lower-row node and group
 * connections, then the live drag line on top.
 */
#include "Brevint/routing/CRoutingScreen.h"

#include "Brevint/routing/CRoutingEventFilter.h"
#include "Brevint/routing/CRoutingNode.h"
#include "Brevint/routing/CRoutingNodeGroup.h"
#include "Brevint/routing/CRoutingObject.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>

namespace
{
// Canvas position, colour and node counts for the upper and lower rows, which AddNodeGroups splits
// into groups of eight.
struct CBoxLayout
{
    QPoint position;
    QColor color;
    int upperCount;
    int lowerCount;
};

const CBoxLayout kBoxes[] = {
    {{20, 20}, QColor(133, 180, 250), 0, 24},
    {{20, 160}, QColor(102, 198, 165), 24, 24},
    {{20, 320}, QColor(255, 174, 109), 16, 16},
};

// Group lines and drags from a group node use this width; node lines use width 0, Qt's one-pixel
// cosmetic pen.
constexpr int kGroupLineWidth = 3;

// A group's lines start and end at its horizontal middle, on the edge that
// faces away from its box: the bottom of a lower-row group, the top of an
// upper-row group.
QPoint Anchor(const CRoutingNodeGroup& group)
{
    return QPoint(group.width() / 2, group.Side() == CRoutingObject::kLowerSide ? group.height() : 0);
}

bool IsHidden(const CRoutingNode& node)
{
    // A node without a group counts as visible.
    return node.Group() && !node.Group()->IsExpanded();
}
} // namespace

CRoutingScreen::CRoutingScreen(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setAcceptDrops(true);
    m_canvas = new QWidget(this);
    m_canvas->setGeometry(0, 0, kCanvasWidth, kCanvasHeight);
    for (const CBoxLayout& box : kBoxes)
        AddRoutingBox(box.position, box.color, box.upperCount, box.lowerCount);

    m_eventFilter = new CRoutingEventFilter(this);
    // Installed on every child existing now, after all boxes and groups are built; widgets added
    // later get neither the filter nor drop acceptance.
    for (QWidget* widget : findChildren<QWidget*>()) {
        widget->installEventFilter(m_eventFilter);
        widget->setAcceptDrops(true);
    }
    adjustSize();
}

CRoutingObject* CRoutingScreen::AddRoutingBox(const QPoint& position, const QColor& color, int upperCount,
                                              int lowerCount)
{
    auto* box = new CRoutingObject(m_canvas);
    m_routingBoxes.append(box);
    connect(box, &CRoutingObject::ConnectionVisibilityChange, this, &CRoutingScreen::RedrawConnections);
    connect(box, &CRoutingObject::NodeDrag, this, &CRoutingScreen::StartNodeDrag);
    connect(box, &CRoutingObject::NodeDrop, this, &CRoutingScreen::EndNodeDrag);
    box->move(position);
    // The box's gradients are drawn over these 100 pixels of height.
    box->setFixedHeight(kBoxHeight);
    box->SetColor(color);
    box->AddUpperGroups(upperCount);
    box->AddLowerGroups(lowerCount);
    return box;
}

QPoint CRoutingScreen::OnScreen(const QWidget& widget, const QPoint& point) const
{
    // mapTo needs this screen to be an ancestor of widget, as it is for every box, group and node
    // on the canvas.
    return widget.mapTo(this, point);
}

void CRoutingScreen::RedrawConnections()
{
    update();
}

void CRoutingScreen::StartNodeDrag(CRoutingNode* node)
{
    m_dragging = true;
    m_dragStart = OnScreen(*node, node->Centre());
    // The line starts at the node, never at where the last drag ended.
    m_dragPoint = m_dragStart;
    m_dragSource = node;
}

void CRoutingScreen::EndNodeDrag(CRoutingNode* target)
{
    m_dragging = false;
    // A drop on the source itself or outside any node adds no connection.
    if (m_dragSource && target && target != m_dragSource)
        Connect(m_dragSource, target);
    update();
}

void CRoutingScreen::Connect(CRoutingNode* source, CRoutingNode* target)
{
    // A drag from a group node connects whole groups, taking the group of whichever node was hit.
    if (source->Kind() == CRoutingNode::kGroupNode) {
        CRoutingNodeGroup* from = source->Group();
        CRoutingNodeGroup* to = target->Group();
        // Connecting a group to itself would connect every node to itself.
        if (from && to && from != to)
            from->ConnectTo(to);
        return;
    }
    source->AddConnection(target);
    // Clears the source only after a node-to-node connection.
    m_dragSource = nullptr;
}

void CRoutingScreen::SetDragPoint(const QPoint& point)
{
    if (!m_dragging)
        return;
    m_dragPoint = point;
    UpdateDragRegion();
}

void CRoutingScreen::UpdateDragRegion()
{
    // A drag up or to the left gives a negative size: normalised, the grown
    // area still covers the whole line.
    const QRect line = QRect(m_dragStart, QSize(m_dragPoint.x() - m_dragStart.x(), m_dragPoint.y() - m_dragStart.y()))
                           .normalized();
    const int margin = kDragRegionMargin;
    // Joining the last rectangle repaints where the old line was, and the margin covers
    // antialiased pixels at its ends.
    update((line | m_lastDragRectangle).adjusted(-margin, -margin, margin, margin));
    m_lastDragRectangle = line;
}

void CRoutingScreen::mouseReleaseEvent(QMouseEvent*)
{
}

void CRoutingScreen::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    m_dragPoint = event->position().toPoint();
    // Unlike a drag move, a mouse move repaints the whole screen.
    update();
}

void CRoutingScreen::dragEnterEvent(QDragEnterEvent*)
{
}

void CRoutingScreen::dragMoveEvent(QDragMoveEvent* event)
{
    SetDragPoint(event->position().toPoint());
}

void CRoutingScreen::dropEvent(QDropEvent*)
{
    // A drop here landed on no node, so no target is passed.
    EndNodeDrag(nullptr);
}

void CRoutingScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const CRoutingObject* box : m_routingBoxes)
        PaintConnections(painter, *box);
    if (m_dragging) {
        const bool fromGroup = m_dragSource && m_dragSource->Kind() == CRoutingNode::kGroupNode;
        // Width 0 draws a one-pixel line from a single node, the thicker group width from a group
        // node.
        painter.setPen(QPen(Qt::black, fromGroup ? kGroupLineWidth : 0));
        painter.drawLine(m_dragStart, m_dragPoint);
    }
}

// Only the lower rows are walked: a connection made from an upper row is
// stored but never drawn.
void CRoutingScreen::PaintConnections(QPainter& painter, const CRoutingObject& box) const
{
    painter.setPen(QPen(Qt::black, 0));
    for (const CRoutingNode* node : box.LowerNodes()) {
        if (IsHidden(*node))
            continue;
        for (const CRoutingNode* target : node->Connections())
            if (!IsHidden(*target))
                painter.drawLine(OnScreen(*node, node->Centre()), OnScreen(*target, target->Centre()));
    }
    painter.setPen(QPen(Qt::black, kGroupLineWidth));
    // Each group pair is drawn from the lower group's side, so one line is drawn per connected
    // lower group.
    for (const CRoutingNodeGroup* group : box.LowerGroups()) {
        const CRoutingNodeGroup* other = group->ConnectedGroup();
        // A group line shows only while at least one of the two groups is collapsed; while both
        // are expanded their node lines show instead.
        if (other && (!group->IsExpanded() || !other->IsExpanded()))
            painter.drawLine(OnScreen(*group, Anchor(*group)), OnScreen(*other, Anchor(*other)));
    }
}
