/*
 * Draws a routing box and lays out its two rows of node groups. The constructor builds an upper
 * and a lower row kept apart by a stretch, and AddNodeGroups fills one row with groups of eight
 * nodes whose drag, drop and visibility signals the box re-emits. The shaded box is rendered into
 * m_boxImage by DrawRoutingBox once per size, and each paint copies only the exposed part of that
 * pixmap, so the gradients are not rebuilt on every repaint.
 */
#include "Brevint/routing/CRoutingObject.h"

#include "Brevint/routing/CRoutingNodeGroup.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace
{
// Corner roundness in percent along the longer side; RoundRectRoundness scales the other axis down
// from it.
constexpr int kRoundnessBase = 30;
// Every gradient runs over the box's 100 pixels of height.
constexpr qreal kGradientHeight = 100;
constexpr int kOuterSpacing = 10;
constexpr int kBottomSpacing = 4;
constexpr int kGroupSpacing = 5;

QLinearGradient VerticalGradient(std::initializer_list<QGradientStop> stops)
{
    // The gradient runs from y 0 to y 100 in painter coordinates; beyond 100 the default pad
    // spread keeps the last stop's colour.
    QLinearGradient gradient(0, 0, 0, kGradientHeight);
    gradient.setStops(QGradientStops(stops));
    return gradient;
}

void FillRoundRect(QPainter& painter, const QRect& rect, QPair<int, int> roundness, const QLinearGradient& gradient)
{
    painter.setBrush(gradient);
    // With Qt::RelativeSize both radii are percentages of half the rect's width and height, so
    // equal numbers would give oval corners on a wide box.
    painter.drawRoundedRect(rect, roundness.first, roundness.second, Qt::RelativeSize);
}

// A shade of the box colour's hue: saturation scaled, value as given.
QColor Shade(int hue, int saturation, double scale, int value)
{
    // Alpha stays opaque; for example saturation 200 with scale 0.55 gives 110.
    return QColor::fromHsv(hue, static_cast<int>(saturation * scale), value, 255);
}

QWidget* NewRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    new QHBoxLayout(row);
    return row;
}
} // namespace

QPair<int, int> RoundRectRoundness(const QRect& rect, int base)
{
    // An empty or inverted rect gets square corners, which also keeps the division below from
    // using a zero width.
    if (rect.width() <= 0 || rect.height() <= 0)
        return {0, 0};
    // Example: a 200 by 50 body gives ratio 0.25, so x 7 and y 30; as percentages of half the
    // sides that is 7 and 7.5 pixels, nearly round corners.
    const float ratio = static_cast<float>(rect.height()) / static_cast<float>(rect.width());
    if (ratio < 1.0f)
        return {static_cast<int>(ratio * base), base};
    // A tall rect, e.g. 50 wide and 100 high, gives ratio 2 and so x 30, y 15.
    return {base, static_cast<int>(base / ratio)};
}

QRect RoutingBoxBody(const QRect& rect)
{
    // QRect's right and bottom are inclusive, so the body ends two pixels inside the right edge
    // and four above the bottom.
    return QRect(QPoint(rect.left() + 1, rect.top()), QPoint(rect.right() - 2, rect.bottom() - 4));
}

void DrawRoutingBox(QPainter& painter, const CRoutingObject& box, const QRect& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrushOrigin(0, 0);
    painter.setPen(Qt::NoPen);

    const QRect body = RoutingBoxBody(rect);
    const QPair<int, int> roundness = RoundRectRoundness(body, kRoundnessBase);

    const QColor shadow(0, 0, 0, 180);
    // The shadow reaches one pixel past the body on each side and three pixels below it, shows as
    // a dark rim there, and fades out between y 90 and y 100.
    FillRoundRect(painter, QRect(QPoint(rect.left(), rect.top() + 3), QPoint(rect.right() - 1, rect.bottom() - 1)),
                  roundness, VerticalGradient({{0.0, shadow}, {0.9, shadow}, {1.0, QColor(0, 0, 0, 0)}}));

    int h = 0;
    int s = 0;
    int v = 0;
    box.Color().getHsv(&h, &s, &v);
    // The body ramps from a dark shade of the colour's own hue to a nearly white one at the
    // bottom, where saturation is cut to a fifth.
    FillRoundRect(painter, body, roundness,
                  VerticalGradient({{0.0, Shade(h, s, 0.55, 120)},
                                    {0.5, Shade(h, s, 0.6, 210)},
                                    {0.75, Shade(h, s, 0.75, 235)},
                                    {1.0, Shade(h, s, 0.2, 255)}}));

    const int bw = body.width();
    const int bh = body.height();
    // The sheen is inset 1.5 % of the width and starts 3 % down; a 300 by 95 body gives m 4 and t
    // 2.
    const int m = static_cast<int>(bw * 0.015);
    const int t = static_cast<int>(bh * 0.03);
    const QRect sheen(QPoint(m, t), QPoint(bw - m - 1, t + bh - 1));
    // The sheen's hard edge sits between the single-precision 0.45 and 0.46.
    FillRoundRect(painter, sheen, RoundRectRoundness(sheen, kRoundnessBase),
                  VerticalGradient({{0.0, QColor(255, 255, 255, 200)},
                                    {0.02, QColor(255, 255, 255, 200)},
                                    {qreal(0.45f), QColor(255, 255, 255, 30)},
                                    {qreal(0.46f), QColor(255, 255, 255, 0)},
                                    {1.0, QColor(255, 255, 255, 0)}}));
    // Restoring returns the caller's pen, brush origin and render hints.
    painter.restore();
}

CRoutingObject::CRoutingObject(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    // Only the drawn shapes show; a grab is transparent around them.
    setAttribute(Qt::WA_NoSystemBackground);

    auto* outer = new QHBoxLayout(this);
    // Ten pixels on each side keep the groups clear of the rounded corners.
    outer->addSpacing(kOuterSpacing);
    auto* inner = new QWidget(this);
    outer->addWidget(inner);
    outer->addSpacing(kOuterSpacing);

    auto* column = new QVBoxLayout(inner);
    column->setSpacing(0);
    m_upperRow = NewRow(inner);
    m_lowerRow = NewRow(inner);
    column->addWidget(m_upperRow);
    // The stretch pins the upper row to the top and the lower row to the bottom of the box.
    column->addStretch();
    column->addWidget(m_lowerRow);
    // The same four pixels that RoutingBoxBody leaves below the body for the shadow.
    column->addSpacing(kBottomSpacing);

    // Renders for the current size; resizeEvent renders again on every size change.
    RenderBoxImage();
}

void CRoutingObject::AddNodeGroups(int count, int side)
{
    QWidget* row = side == kUpperSide ? m_upperRow : m_lowerRow;
    QList<CRoutingNodeGroup*>& groups = side == kUpperSide ? m_upperGroups : m_lowerGroups;
    auto* layout = static_cast<QHBoxLayout*>(row->layout());
    // count / kNodesPerGroup truncates: 24 makes three groups, 20 makes two and the remaining four
    // nodes are not created.
    for (int k = 0; k < count / kNodesPerGroup; ++k) {
        auto* group = new CRoutingNodeGroup(row, side);
        groups.append(group);
        layout->addWidget(group);
        layout->addSpacing(kGroupSpacing);
        group->SetNodeCount(kNodesPerGroup);
        // Numbers run 1, 9, 17 within one call; a second call for the same side starts again at 1.
        group->SetNumber(1 + kNodesPerGroup * k);
        // The box re-emits each group's signals, so a listener connects once per box rather than
        // once per group.
        connect(group, &CRoutingNodeGroup::ConnectionVisibilityChange, this,
                &CRoutingObject::ConnectionVisibilityChange);
        connect(group, &CRoutingNodeGroup::NodeDrag, this, &CRoutingObject::NodeDrag);
        connect(group, &CRoutingNodeGroup::NodeDrop, this, &CRoutingObject::NodeDrop);
    }
}

namespace
{
QList<CRoutingNode*> NodesOf(const QList<CRoutingNodeGroup*>& groups)
{
    QList<CRoutingNode*> nodes;
    // Groups in the order they were added, each contributing its Nodes() in turn.
    for (const CRoutingNodeGroup* group : groups)
        nodes += group->Nodes();
    return nodes;
}
} // namespace

QList<CRoutingNode*> CRoutingObject::LowerNodes() const
{
    return NodesOf(m_lowerGroups);
}

QList<CRoutingNode*> CRoutingObject::UpperNodes() const
{
    return NodesOf(m_upperGroups);
}

void CRoutingObject::RenderBoxImage()
{
    // An empty pixmap makes paintEvent draw nothing.
    if (size().isEmpty()) {
        m_boxImage = QPixmap();
        return;
    }
    QPixmap image(size());
    // What lies outside the drawn shapes stays transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The rect uses the widget's inclusive corners, so DrawRoutingBox sees its full width and
    // height.
    DrawRoutingBox(painter, *this, QRect(QPoint(0, 0), QPoint(width() - 1, height() - 1)));
    painter.end();
    m_boxImage = image;
}

void CRoutingObject::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RenderBoxImage();
}

void CRoutingObject::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pixmap has the widget's size, so the exposed rect serves as both source and target.
    painter.drawPixmap(event->rect(), m_boxImage, event->rect());
}
