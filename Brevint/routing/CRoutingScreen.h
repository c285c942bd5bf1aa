#pragma once

// Complete for the meta-object, whose signals and slots carry node pointers.
#include "Brevint/routing/CRoutingNode.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>

class CRoutingObject;
class CRoutingEventFilter;

// Three routing boxes on a fixed canvas whose connection points the user
// connects by dragging one node onto another; every connection is drawn as a
// straight line. The connections live only in the nodes and groups: nothing
// is stored or sent to a console. Built hidden; no menu shows it.
class CRoutingScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kCanvasWidth = 640;
    static constexpr int kCanvasHeight = 480;
    static constexpr int kBoxHeight = 100;
    // The repainted area around a moving drag line.
    static constexpr int kDragRegionMargin = 5;

    CRoutingScreen(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    QList<CRoutingObject*> RoutingBoxes() const { return m_routingBoxes; }
    QWidget* Canvas() const { return m_canvas; }
    bool IsDragging() const { return m_dragging; }
    QPoint DragStart() const { return m_dragStart; }
    QPoint DragPoint() const { return m_dragPoint; }
    CRoutingNode* DragSource() const { return m_dragSource; }
    QRect LastDragRectangle() const { return m_lastDragRectangle; }

    // While dragging: the drag line ends at `point` (screen coordinates) and
    // the area of its old and new place is repainted.
    void SetDragPoint(const QPoint& point);
    void UpdateDragRegion();

public slots:
    void RedrawConnections();
    void StartNodeDrag(CRoutingNode* node);
    // target: the node dropped on, or null when the drag ended elsewhere.
    void EndNodeDrag(CRoutingNode* target);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    CRoutingObject* AddRoutingBox(const QPoint& position, const QColor& color, int upperCount, int lowerCount);
    void Connect(CRoutingNode* source, CRoutingNode* target);
    void PaintConnections(QPainter& painter, const CRoutingObject& box) const;
    QPoint OnScreen(const QWidget& widget, const QPoint& point) const;

    bool m_dragging = false;
    QPoint m_dragStart;
    QPoint m_dragPoint;
    CRoutingNode* m_dragSource = nullptr;
    QList<CRoutingObject*> m_routingBoxes;
    QWidget* m_canvas = nullptr;
    QRect m_lastDragRectangle;
    CRoutingEventFilter* m_eventFilter = nullptr;
};
