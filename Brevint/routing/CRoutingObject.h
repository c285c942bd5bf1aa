#pragma once

// Complete for the meta-object, whose signals and slots carry node pointers.
#include "Brevint/routing/CRoutingNode.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QWidget>

class CRoutingNodeGroup;
class QPainter;

// A routing box: a rounded, shaded, coloured box with an upper and a lower
// row of node groups. The gradients are drawn into the box image only when
// the size changes; a paint copies the exposed part of it.
class CRoutingObject : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kUpperSide = 0;
    static constexpr int kLowerSide = 1;
    static constexpr int kNodesPerGroup = 8;

    CRoutingObject(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // The colour shows from the next resize on.
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color) { m_color = color; }

    // count / 8 groups of eight nodes, numbered 1, 9, 17, ...
    void AddNodeGroups(int count, int side);
    void AddUpperGroups(int count) { AddNodeGroups(count, kUpperSide); }
    void AddLowerGroups(int count) { AddNodeGroups(count, kLowerSide); }

    QList<CRoutingNodeGroup*> UpperGroups() const { return m_upperGroups; }
    QList<CRoutingNodeGroup*> LowerGroups() const { return m_lowerGroups; }
    QList<CRoutingNode*> LowerNodes() const;
    QList<CRoutingNode*> UpperNodes() const;
    const QPixmap& BoxImage() const { return m_boxImage; }

signals:
    void ConnectionVisibilityChange();
    void NodeDrag(CRoutingNode* node);
    void NodeDrop(CRoutingNode* node);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RenderBoxImage();

    QList<CRoutingNodeGroup*> m_upperGroups;
    QList<CRoutingNodeGroup*> m_lowerGroups;
    QWidget* m_upperRow = nullptr;
    QWidget* m_lowerRow = nullptr;
    QColor m_color = Qt::blue;
    QPixmap m_boxImage;
};

// The roundness pair (x, y) in percent for QPainter::drawRoundedRect with
// Qt::RelativeSize, so that the corners of a box of this size are round:
// `base` along the longer side, scaled by the aspect ratio along the other.
QPair<int, int> RoundRectRoundness(const QRect& rect, int base);

// The body of a box drawn into `rect`: inset one pixel left and right and
// four at the bottom, which leaves room for the shadow.
QRect RoutingBoxBody(const QRect& rect);

// Shadow, body gradient of the box's colour and the white sheen over the
// upper part, in `rect`, whose gradients run over 100 pixels from y 0.
void DrawRoutingBox(QPainter& painter, const CRoutingObject& box, const QRect& rect);
