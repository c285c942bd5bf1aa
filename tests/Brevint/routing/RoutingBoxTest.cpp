/*
 * Tests the routing box widgets: a box's body and corner rounding, its painted image, numbering of
 * node groups of eight, node placement in a group's row, collapsing a group to one group node, and
 * pairing the nodes of two connected groups. Widget cases show the widget and settle posted events
 * before grabbing pixels or checking visibility, since layout and painting run through the event
 * loop.
 */
#include "Brevint/routing/CRoutingNode.h"
#include "Brevint/routing/CRoutingNodeGroup.h"
#include "Brevint/routing/CRoutingObject.h"
#include "OWidgets/CExpansionButton.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>

#include <gtest/gtest.h>

namespace
{
// Posted events such as layout requests are delivered first, then the rest pending, so a shown or
// resized widget is laid out before it is checked.
void Settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

QImage Grab(QWidget& widget)
{
    // ARGB32 keeps alpha in each pixel, so transparency around the body can be read with qAlpha.
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}
} // namespace

TEST(RoutingBox, BodyAndRoundnessFollowTheShape)
{
    const QRect body = RoutingBoxBody(QRect(0, 0, 100, 100));
    // For 100 by 100 the body is 97 wide and 96 high, starting one pixel in from the left.
    EXPECT_EQ(body, QRect(1, 0, 97, 96));
    // When wider than high the first value is trunc(30 x height / width): 96 / 97 x 30 = 29.7
    // gives 29, the second stays 30.
    EXPECT_EQ(RoundRectRoundness(body, 30), qMakePair(29, 30));

    struct
    {
        QRect rect;
        QPair<int, int> roundness;
    } const cases[] = {
        {QRect(0, 0, 40, 40), {30, 30}},  // square: ratio 1 takes the second branch
        {QRect(0, 0, 50, 100), {30, 15}}, // tall
        {QRect(0, 0, 300, 96), {9, 30}},  // wide: trunc(0.32 x 30)
        {QRect(0, 0, 0, 96), {0, 0}},     // no shape to round
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundRectRoundness(c.rect, 30), c.roundness) << c.rect.width() << " x " << c.rect.height();
}

TEST(RoutingBox, ImageIsShadedInItsColourAndTransparentAroundIt)
{
    // No colour is set, yet the bottom is expected to show blue's hue.
    CRoutingObject box;
    box.resize(100, 100);
    box.show();
    Settle();
    QImage image = Grab(box);
    ASSERT_EQ(image.size(), QSize(100, 100));

    // Dark at the top, light at the bottom; the sheen ends above y 50.
    EXPECT_LT(qGray(image.pixel(50, 50)), qGray(image.pixel(50, 90)));
    EXPECT_EQ(qAlpha(image.pixel(50, 50)), 255);
    EXPECT_EQ(QColor(image.pixel(50, 90)).hue(), QColor(Qt::blue).hue());
    // The body spans x 1 to 97 and y 0 to 95, so these points lie outside it and stay fully
    // transparent.
    for (const QPoint outside : {QPoint(0, 0), QPoint(99, 50), QPoint(50, 99), QPoint(99, 99)})
        EXPECT_EQ(qAlpha(image.pixel(outside)), 0) << outside.x() << ", " << outside.y();

    // A new colour shows from the next resize on, over the new size.
    const QColor orange(255, 174, 109);
    box.SetColor(orange);
    Settle();
    // The image is unchanged right after SetColor; the new colour appears only once the box is
    // resized.
    EXPECT_EQ(Grab(box), image);
    box.resize(140, 100);
    Settle();
    image = Grab(box);
    ASSERT_EQ(image.size(), QSize(140, 100));
    for (const int x : {50, 130}) {
        EXPECT_EQ(qAlpha(image.pixel(x, 90)), 255) << x;
        // Allows 2 degrees of hue for the shading.
        EXPECT_NEAR(QColor(image.pixel(x, 90)).hue(), orange.hue(), 2) << x;
    }
    // x 139 lies past the wider body's right edge.
    EXPECT_EQ(qAlpha(image.pixel(139, 50)), 0);
}

TEST(RoutingBox, GroupsOfEightAreNumberedFromOne)
{
    struct
    {
        int count;
        QList<int> numbers;
    } const cases[] = {{24, {1, 9, 17}}, {16, {1, 9}}, {7, {}}, {0, {}}};
    for (const auto& c : cases) {
        CRoutingObject box;
        box.AddNodeGroups(c.count, CRoutingObject::kLowerSide);
        QList<int> numbers;
        for (const CRoutingNodeGroup* group : box.LowerGroups()) {
            numbers.append(group->Number());
            EXPECT_EQ(group->NumberLabel()->text(), QString::number(group->Number()));
            EXPECT_EQ(group->NodeCount(), 8);
            EXPECT_EQ(group->Side(), CRoutingObject::kLowerSide);
        }
        EXPECT_EQ(numbers, c.numbers) << c.count;
        EXPECT_TRUE(box.UpperGroups().isEmpty());
        // Eight nodes per group, so no nodes when no group fits.
        EXPECT_EQ(box.LowerNodes().size(), c.numbers.size() * 8);
    }

    CRoutingObject box;
    box.AddUpperGroups(16);
    box.AddLowerGroups(8);
    ASSERT_EQ(box.UpperGroups().size(), 2);
    // UpperNodes joins the groups' nodes in group order.
    EXPECT_EQ(box.UpperNodes(), box.UpperGroups()[0]->Nodes() + box.UpperGroups()[1]->Nodes());
    EXPECT_EQ(box.LowerNodes(), box.LowerGroups()[0]->Nodes());
}

TEST(RoutingBox, NodesSitEveryTenPixelsInARowOfEighty)
{
    CRoutingNodeGroup group(nullptr, CRoutingObject::kUpperSide);
    group.SetNodeCount(8);
    const QList<CRoutingNode*> nodes = group.Nodes();
    ASSERT_EQ(nodes.size(), 8);
    for (int i = 0; i < nodes.size(); ++i) {
        // Node i sits at x 10 x i, so 8 pixel nodes leave a 2 pixel gap.
        EXPECT_EQ(nodes[i]->pos(), QPoint(10 * i, 0));
        EXPECT_EQ(nodes[i]->size(), QSize(8, 8));
        EXPECT_EQ(nodes[i]->Centre(), QPoint(3, 3));
        EXPECT_EQ(nodes[i]->Kind(), CRoutingNode::kRowNode);
        EXPECT_EQ(nodes[i]->Group(), &group);
        EXPECT_EQ(nodes[i]->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(nodes[i]->acceptDrops());
    }
    ASSERT_NE(nodes[0]->parentWidget(), nullptr);
    // The row holding the nodes is 10 pixels per node wide: 80 for eight.
    EXPECT_EQ(nodes[0]->parentWidget()->size(), QSize(80, 8));

    // Shrinking deletes the nodes past the new count.
    QPointer<CRoutingNode> last = nodes[7];
    group.SetNodeCount(3);
    EXPECT_EQ(group.Nodes(), nodes.mid(0, 3));
    EXPECT_TRUE(last.isNull());
    // Three nodes make the row 30 wide.
    EXPECT_EQ(nodes[0]->parentWidget()->size(), QSize(30, 8));

    // A row holds at most 100 nodes.
    group.SetNodeCount(150);
    // A request for 150 is capped at 100.
    EXPECT_EQ(group.NodeCount(), 100);
    EXPECT_EQ(group.Nodes().size(), 100);
}

TEST(RoutingBox, CollapsingShowsTheGroupNodeAndExpandingTheRow)
{
    CRoutingNodeGroup group(nullptr, CRoutingObject::kLowerSide);
    group.SetNodeCount(8);
    group.show();
    Settle();
    int changes = 0;
    // Counts ConnectionVisibilityChange, which the cases expect once per toggle.
    QObject::connect(&group, &CRoutingNodeGroup::ConnectionVisibilityChange, [&changes] { ++changes; });
    CRoutingNode* groupNode = group.GroupNode();
    EXPECT_EQ(groupNode->Kind(), CRoutingNode::kGroupNode);
    EXPECT_EQ(groupNode->Group(), &group);
    // A group starts expanded, so its group node is hidden.
    EXPECT_FALSE(groupNode->isVisible());
    EXPECT_TRUE(group.IsExpanded());
    EXPECT_FALSE(group.ExpansionButton()->isChecked());

    group.ExpansionButton()->click();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(group.IsExpanded());
    EXPECT_TRUE(groupNode->isVisible());
    // The group node is 12 by 12 with centre (5, 5), larger than a row node.
    EXPECT_EQ(groupNode->size(), QSize(12, 12));
    EXPECT_EQ(groupNode->Centre(), QPoint(5, 5));
    EXPECT_FALSE(group.Nodes()[0]->isVisible());

    group.ExpansionButton()->click();
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(group.IsExpanded());
    EXPECT_FALSE(groupNode->isVisible());
    EXPECT_TRUE(group.Nodes()[0]->isVisible());
}

TEST(RoutingBox, ConnectingGroupsPairsNodesUpToTheSmallerCount)
{
    CRoutingNodeGroup eight(nullptr, CRoutingObject::kLowerSide);
    CRoutingNodeGroup three(nullptr, CRoutingObject::kUpperSide);
    eight.SetNodeCount(8);
    three.SetNodeCount(3);

    // Node i of the eight is paired with node i of the three for i below 3; nodes 3 to 7 get no
    // connection.
    eight.ConnectTo(&three);
    EXPECT_EQ(eight.ConnectedGroup(), &three);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(eight.Nodes()[i]->Connections(),
                  i < 3 ? QList<CRoutingNode*>{three.Nodes()[i]} : QList<CRoutingNode*>{})
            << i;
    // Connecting the other way gives each of the three nodes its partner among the first three of
    // the eight.
    three.ConnectTo(&eight);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(three.Nodes()[i]->Connections(), QList<CRoutingNode*>{eight.Nodes()[i]}) << i;
}
