/*
 * Drives the routing screen with synthetic mouse and drag events, then checks both the connections
 * it stores and the pixels it paints. The fixture shows one fresh screen per test. It finds nodes
 * by box number (counted from 1), side, group and index. It swaps the node's drag loop for a
 * runner, so a test can play drag-enter, move and drop events in step from inside a press and
 * release. Lines are judged by summing darkness over a 13-pixel window where the expected line
 * crosses row kGapY. Whole-screen grabs are compared to prove nothing else changed.
 */
#include "Brevint/mainwindow/CMainWindow.h"
#include "Brevint/routing/CRoutingNode.h"
#include "Brevint/routing/CRoutingNodeGroup.h"
#include "Brevint/routing/CRoutingObject.h"
#include "Brevint/routing/CRoutingScreen.h"
#include "OWidgets/CExpansionButton.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace
{
// Side selectors for Group and Node; Group compares only against kUpper, so any other value picks
// the lower groups.
constexpr int kUpper = CRoutingObject::kUpperSide;
constexpr int kLower = CRoutingObject::kLowerSide;
// A row of the screen between boxes 2 and 3, where only lines are drawn.
constexpr int kGapY = 290;

// Delivers posted events and processes pending ones, so repaints and button effects have happened
// before a grab or a check.
void Settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Drag events as the toolkit sends them to a widget while a drag runs.
bool SendDragEnter(QWidget* widget, const QPoint& position, const QMimeData* data)
{
    QDragEnterEvent event(position, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // The result is whatever the widget's handler left in the event, so it reports acceptance as a
    // real drag would see it.
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

void SendDragMove(QWidget* widget, const QPoint& position, const QMimeData* data)
{
    QDragMoveEvent event(position, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Accepted before sending, so the move stays accepted unless the handler ignores it; no caller
    // reads the outcome.
    event.accept();
    QApplication::sendEvent(widget, &event);
}

bool SendDrop(QWidget* widget, const QPoint& position, const QMimeData* data)
{
    QDropEvent event(QPointF(position), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, const QPoint& position)
{
    // A release carries no held buttons, while a press carries the pressed one, which matches Qt's
    // buttons() state after and during the press.
    QMouseEvent event(type, QPointF(position), QPointF(widget->mapToGlobal(position)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// How much darker than the background a stretch of a pixel row is, in pixels
// of full black: about 1 across a thin line, 3 across a thick one.
double Darkness(const QImage& image, int y, int fromX, int toX)
{
    // The pixel at x 0 is taken as the background, so the row must start on plain background; with
    // background 240, a pixel of gray 0 adds 1, one of gray 120 adds 0.5, and lighter pixels
    // subtract.
    const int background = qGray(image.pixel(0, y));
    double darkness = 0;
    for (int x = fromX; x <= toX; ++x)
        darkness += double(background - qGray(image.pixel(x, y))) / background;
    return darkness;
}

// The number of separate dark stretches in a pixel row.
int DarkRuns(const QImage& image, int y, int fromX, int toX)
{
    const int background = qGray(image.pixel(0, y));
    int runs = 0;
    bool inRun = false;
    for (int x = fromX; x <= toX; ++x) {
        // Dark means more than 40 gray levels below the background: with background 240, gray 199
        // is dark and gray 200 is not. A run is counted at each light-to-dark step, so light,
        // dark, dark, light, dark gives 2.
        const bool dark = qGray(image.pixel(x, y)) < background - 40;
        runs += dark && !inRun;
        inRun = dark;
    }
    return runs;
}

int CrossingX(const QPoint& a, const QPoint& b, int y)
{
    // Integer interpolation along a to b at height y, truncated toward zero; a and b must differ
    // in y. For a=(100,200), b=(200,400), y=290 it gives 100 + 100*90/200 = 145.
    return a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y());
}

class RoutingScreenTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Shown and settled first, so widgets have their laid-out geometry before any node centre
        // is mapped.
        m_screen.show();
        Settle();
    }

    // Cleared even when a test stops early at an ASSERT, so no runner holding references into a
    // finished test stays installed.
    void TearDown() override { CRoutingNode::SetDragRunner({}); }

    CRoutingNodeGroup* Group(int box, int side, int group) const
    {
        // Boxes are counted from 1 here, but groups and nodes from 0.
        const CRoutingObject* routingBox = m_screen.RoutingBoxes().at(box - 1);
        return (side == kUpper ? routingBox->UpperGroups() : routingBox->LowerGroups()).at(group);
    }

    CRoutingNode* Node(int box, int side, int group, int index) const { return Group(box, side, group)->Nodes().at(index); }

    // Maps a point from a descendant widget into the screen's coordinates, which are the
    // coordinates of the grabbed image.
    QPoint OnScreen(const QWidget* widget, const QPoint& point) const { return widget->mapTo(&m_screen, point); }
    QPoint CentreOf(const CRoutingNode* node) const { return OnScreen(node, node->Centre()); }

    QImage Grab()
    {
        Settle();
        // Converted to RGB32 so pixel() reads and image equality compare plain 32-bit colours,
        // whatever the grab's native format.
        return m_screen.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Darkness across the line from a to b, in the gap between boxes 2 and 3.
    double LineDarkness(const QImage& image, const QPoint& a, const QPoint& b)
    {
        // A 13-pixel window centred on the crossing absorbs the truncation in CrossingX and the
        // antialiased edges of the line.
        const int x = CrossingX(a, b, kGapY);
        return Darkness(image, kGapY, x - 6, x + 6);
    }

    // Presses `source` with the left button; while its drag runs, `user`
    // plays the moves and the drop with the drag's data and returns the
    // drop action, as QDrag::exec would.
    void Drag(CRoutingNode* source, std::function<Qt::DropAction(const QMimeData*)> user)
    {
        bool ran = false;
        // Called in place of the real drag loop while the press and release are handled. It checks
        // that the drag belongs to this source, carries the node MIME type and that the screen is
        // in drag mode, then hands the data to user.
        CRoutingNode::SetDragRunner([&](QDrag& drag) {
            ran = true;
            EXPECT_EQ(drag.source(), source);
            EXPECT_TRUE(drag.mimeData()->hasFormat(QLatin1String(CRoutingNode::kMimeType)));
            EXPECT_TRUE(m_screen.IsDragging());
            return user(drag.mimeData());
        });
        // Centre() is in the node's own coordinates, which is what SendMouse expects; the runner
        // must have run by the end of the pair.
        SendMouse(source, QEvent::MouseButtonPress, Qt::LeftButton, source->Centre());
        SendMouse(source, QEvent::MouseButtonRelease, Qt::LeftButton, source->Centre());
        EXPECT_TRUE(ran);
        // Cleared at once, so a later press on any node runs no scripted drag.
        CRoutingNode::SetDragRunner({});
    }

    // Over the canvas first, then onto the target, and dropped there.
    void DragOnto(CRoutingNode* source, CRoutingNode* target)
    {
        // Entering the canvas first mirrors a drag that passes over the canvas before it reaches
        // the target. The drop's acceptance becomes the action the runner returns.
        Drag(source, [&](const QMimeData* data) {
            QWidget* canvas = m_screen.Canvas();
            EXPECT_TRUE(SendDragEnter(canvas, QPoint(300, kGapY), data));
            SendDragMove(canvas, QPoint(300, kGapY), data);
            EXPECT_TRUE(SendDragEnter(target, target->Centre(), data));
            SendDragMove(target, target->Centre(), data);
            return SendDrop(target, target->Centre(), data) ? Qt::CopyAction : Qt::IgnoreAction;
        });
    }

    void Toggle(CRoutingNodeGroup* group)
    {
        group->ExpansionButton()->click();
        Settle();
    }

    // Every connection of every node on the screen, and every group's
    // connected group.
    std::map<const QObject*, QList<const QObject*>> Connections() const
    {
        // Keyed by node or group, so one comparison covers every stored link. An entry exists only
        // for an object with at least one connection, so empty() means none anywhere.
        std::map<const QObject*, QList<const QObject*>> all;
        for (const CRoutingNode* node : m_screen.findChildren<CRoutingNode*>())
            for (const CRoutingNode* target : node->Connections())
                all[node].append(target);
        for (const CRoutingNodeGroup* group : m_screen.findChildren<CRoutingNodeGroup*>())
            if (group->ConnectedGroup())
                all[group].append(group->ConnectedGroup());
        return all;
    }

    // A fixture member, so each test starts from a new screen with no connections.
    CRoutingScreen m_screen;
};

// Records the rectangles a widget is asked to paint.
class CPaintRecorder : public QObject
{
public:
    // Returning false lets each paint event still reach the widget after it is recorded.
    explicit CPaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    // Union of all regions painted since a test last reset it, so overlapping repaints count once.
    QRegion painted;
};
} // namespace

TEST_F(RoutingScreenTest, ThreeColouredBoxesWithTheirGroups)
{
    EXPECT_EQ(m_screen.Canvas()->geometry(), QRect(0, 0, 640, 480));
    EXPECT_EQ(m_screen.size(), QSize(640, 480));
    EXPECT_TRUE(m_screen.acceptDrops());
    struct
    {
        QPoint position;
        QColor color;
        QList<int> upper;
        QList<int> lower;
    } const expected[] = {
        {{20, 20}, QColor(133, 180, 250), {}, {1, 9, 17}},
        {{20, 160}, QColor(102, 198, 165), {1, 9, 17}, {1, 9, 17}},
        {{20, 320}, QColor(255, 174, 109), {1, 9}, {1, 9}},
    };
    const QList<CRoutingObject*> boxes = m_screen.RoutingBoxes();
    ASSERT_EQ(boxes.size(), 3);
    const QImage image = Grab();
    for (int i = 0; i < 3; ++i) {
        const CRoutingObject* box = boxes[i];
        EXPECT_EQ(box->parentWidget(), m_screen.Canvas());
        EXPECT_EQ(box->pos(), expected[i].position) << i;
        EXPECT_EQ(box->height(), 100) << i;
        EXPECT_EQ(box->Color(), expected[i].color) << i;
        auto numbers = [](const QList<CRoutingNodeGroup*>& groups) {
            QList<int> list;
            for (const CRoutingNodeGroup* group : groups)
                list.append(group->Number());
            return list;
        };
        EXPECT_EQ(numbers(box->UpperGroups()), expected[i].upper) << i;
        EXPECT_EQ(numbers(box->LowerGroups()), expected[i].lower) << i;
        // Low in the body, between the rows' widgets, the box shows its hue.
        const QColor body(image.pixel(box->pos() + QPoint(box->width() / 2, 80)));
        // A tolerance of 3 degrees of hue lets shading pass while a different colour fails.
        EXPECT_NEAR(body.hue(), expected[i].color.hue(), 3) << i;
    }
    for (const QWidget* widget : m_screen.findChildren<QWidget*>())
        EXPECT_TRUE(widget->acceptDrops()) << widget->metaObject()->className();
}

TEST_F(RoutingScreenTest, NodeDroppedOnNodeDrawsAThinLineWhileBothGroupsAreExpanded)
{
    CRoutingNode* source = Node(2, kLower, 0, 0);
    CRoutingNode* target = Node(3, kUpper, 0, 0);
    const QImage before = Grab();
    // Before any drag, the gap row is blank along the line that the drag will draw.
    EXPECT_LT(LineDarkness(before, CentreOf(source), CentreOf(target)), 0.1);

    DragOnto(source, target);
    // Only the source stores the link. The drop also ends drag mode and clears the recorded source
    // of a single-node drag.
    EXPECT_EQ(source->Connections(), QList<CRoutingNode*>{target});
    EXPECT_TRUE(target->Connections().isEmpty());
    EXPECT_FALSE(m_screen.IsDragging());
    EXPECT_EQ(m_screen.DragSource(), nullptr);

    const QImage image = Grab();
    const double thin = LineDarkness(image, CentreOf(source), CentreOf(target));
    // 0.6 to 1.8 is the thin-line band; a thick group line sums above 2.5.
    EXPECT_GT(thin, 0.6);
    EXPECT_LT(thin, 1.8);
    // Straight between the centres: dark where the line crosses the gap.
    const int x = CrossingX(CentreOf(source), CentreOf(target), kGapY);
    int darkest = 255;
    // Looking at x-1 to x+1 allows for the truncation in CrossingX.
    for (int dx = -1; dx <= 1; ++dx)
        darkest = std::min(darkest, qGray(image.pixel(x + dx, kGapY)));
    EXPECT_LT(darkest, 160);

    // Collapsing either end hides the line entirely; expanding again must give the identical
    // image, so nothing else moved.
    for (CRoutingNodeGroup* group : {source->Group(), target->Group()}) {
        Toggle(group);
        EXPECT_LT(Darkness(Grab(), kGapY, 0, 639), 0.1);
        Toggle(group);
        EXPECT_EQ(Grab(), image);
    }
}

TEST_F(RoutingScreenTest, CollapsedGroupDroppedOnANodeConnectsEightPairs)
{
    // The source group is collapsed so that its group node can be dragged. Dropping on node 2 of
    // the target group still links node i to node i for all eight, not from index 2 on.
    CRoutingNodeGroup* source = Group(2, kLower, 1);
    CRoutingNodeGroup* target = Group(3, kUpper, 0);
    const QImage before = Grab();
    Toggle(source);
    DragOnto(source->GroupNode(), target->Nodes()[2]);
    EXPECT_EQ(source->ConnectedGroup(), target);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(source->Nodes()[i]->Connections(), QList<CRoutingNode*>{target->Nodes()[i]}) << i;
    // A group drag leaves its source recorded.
    EXPECT_EQ(m_screen.DragSource(), source->GroupNode());

    // Darkness across the line from the middle of the source group's bottom edge to the middle of
    // the target group's top edge, where the group line is drawn.
    auto anchorLine = [&](const QImage& image) {
        return LineDarkness(image, OnScreen(source, QPoint(source->width() / 2, source->height())),
                            OnScreen(target, QPoint(target->width() / 2, 0)));
    };
    // Above 2.5 means the thick group line is drawn while the source is collapsed.
    EXPECT_GT(anchorLine(Grab()), 2.5);

    Toggle(source);
    const QImage expanded = Grab();
    // With both groups expanded, the thick line is gone and the eight node lines are drawn
    // instead.
    EXPECT_LT(anchorLine(expanded), 1.8);
    const int left = CrossingX(CentreOf(source->Nodes()[0]), CentreOf(target->Nodes()[0]), kGapY);
    const int right = CrossingX(CentreOf(source->Nodes()[7]), CentreOf(target->Nodes()[7]), kGapY);
    // left and right are the crossings of the first and last pairs; widening by 4 keeps their
    // edges inside the span, so one dark stretch per line gives 8.
    EXPECT_EQ(DarkRuns(expanded, kGapY, left - 4, right + 4), 8);

    // Collapsing the other side shows the group line again.
    Toggle(target);
    EXPECT_GT(anchorLine(Grab()), 2.5);
    Toggle(target);
    EXPECT_EQ(Grab(), expanded);
    // The expanded image still differs from the start, so the connections stay drawn.
    EXPECT_NE(expanded, before);
}

TEST_F(RoutingScreenTest, ConnectionsFromAnUpperRowAreStoredButNotDrawn)
{
    const QImage before = Grab();
    CRoutingNode* source = Node(3, kUpper, 0, 0);
    CRoutingNode* target = Node(2, kLower, 0, 0);
    DragOnto(source, target);
    // The same drag is repeated, so the repeat is stored as a second entry.
    DragOnto(source, target);
    // The same connection made twice is stored twice.
    EXPECT_EQ(source->Connections(), (QList<CRoutingNode*>{target, target}));

    // Box 2's upper group 1, dropped on box 1's lower node 0, links by position, so node 5 gets
    // node 5.
    CRoutingNodeGroup* upperGroup = Group(2, kUpper, 1);
    Toggle(upperGroup);
    DragOnto(upperGroup->GroupNode(), Node(1, kLower, 0, 0));
    Toggle(upperGroup);
    EXPECT_EQ(upperGroup->Nodes()[5]->Connections(), QList<CRoutingNode*>{Node(1, kLower, 0, 5)});
    // Nothing from either upper-row drag shows in the image.
    EXPECT_EQ(Grab(), before);
}

TEST_F(RoutingScreenTest, RepeatedConnectionLooksTheSame)
{
    CRoutingNode* source = Node(2, kLower, 2, 4);
    CRoutingNode* target = Node(3, kUpper, 1, 6);
    DragOnto(source, target);
    const QImage once = Grab();
    DragOnto(source, target);
    EXPECT_EQ(source->Connections(), (QList<CRoutingNode*>{target, target}));
    const QImage twice = Grab();
    // A single connection draws at least a thin line.
    EXPECT_GT(LineDarkness(once, CentreOf(source), CentreOf(target)), 0.6);
    // Antialiased edges darken a little where the line is drawn over itself.
    EXPECT_LT(LineDarkness(twice, CentreOf(source), CentreOf(target)),
              1.5 * LineDarkness(once, CentreOf(source), CentreOf(target)));
}

TEST_F(RoutingScreenTest, DragsThatConnectNothing)
{
    CRoutingNode* node = Node(2, kLower, 0, 3);
    CRoutingNodeGroup* group = Group(2, kLower, 2);
    // Plain text, which a node must refuse.
    QMimeData text;
    text.setText(QStringLiteral("3"));
    QMimeData lookalike; // the node type, but no drag of this program's
    lookalike.setData(QLatin1String(CRoutingNode::kMimeType), QByteArray(8, '\0'));

    // Each case must leave no connection anywhere, no group link, drag mode off and an unchanged
    // image. The cases run in order on one screen, so each case also checks that the one before
    // left nothing behind.
    struct
    {
        const char* name;
        std::function<void()> act;
    } const cases[] = {
        {"dropped on itself", [&] { DragOnto(node, node); }},
        {"cancelled over the canvas",
         [&] {
             Drag(node, [&](const QMimeData* data) {
                 SendDragEnter(m_screen.Canvas(), QPoint(300, kGapY), data);
                 SendDragMove(m_screen.Canvas(), QPoint(300, kGapY), data);
                 return Qt::IgnoreAction;
             });
         }},
        {"released on a box",
         [&] {
             Drag(node, [&](const QMimeData* data) {
                 QWidget* box = m_screen.RoutingBoxes()[0];
                 SendDragEnter(box, QPoint(5, 50), data);
                 SendDragMove(box, QPoint(5, 50), data);
                 SendDrop(box, QPoint(5, 50), data);
                 return Qt::IgnoreAction;
             });
         }},
        {"foreign text dropped on a node",
         [&] {
             CRoutingNode* target = Node(3, kUpper, 0, 0);
             EXPECT_FALSE(SendDragEnter(target, target->Centre(), &text));
             EXPECT_FALSE(SendDrop(target, target->Centre(), &text));
         }},
        {"foreign node data dropped on a node",
         [&] {
             CRoutingNode* target = Node(3, kUpper, 0, 0);
             EXPECT_FALSE(SendDragEnter(target, target->Centre(), &lookalike));
             EXPECT_FALSE(SendDrop(target, target->Centre(), &lookalike));
         }},
        {"foreign drop on a node during a drag",
         [&] {
             // A drop arrives mid-drag carrying the node type but not the drag's own data.
             Drag(node, [&](const QMimeData*) {
                 CRoutingNode* target = Node(3, kUpper, 0, 0);
                 return SendDrop(target, target->Centre(), &lookalike) ? Qt::CopyAction : Qt::IgnoreAction;
             });
         }},
        {"group node dropped on its own group",
         [&] {
             // Toggled before the group drags and back afterwards, so the screen returns to its
             // starting state for the image check.
             Toggle(group);
             DragOnto(group->GroupNode(), group->Nodes()[3]);
             DragOnto(group->GroupNode(), group->GroupNode());
             Toggle(group);
         }},
    };
    // One baseline image serves every case.
    const QImage before = Grab();
    for (const auto& c : cases) {
        c.act();
        EXPECT_FALSE(m_screen.IsDragging()) << c.name;
        EXPECT_TRUE(Connections().empty()) << c.name;
        EXPECT_EQ(group->ConnectedGroup(), nullptr) << c.name;
        EXPECT_EQ(Grab(), before) << c.name;
    }
}

TEST_F(RoutingScreenTest, DragLineFollowsTheMovesFromTheNodeCentre)
{
    CRoutingNode* node = Node(2, kLower, 0, 0);
    CRoutingNodeGroup* group = Group(2, kLower, 1);
    Toggle(group);
    // Run for a plain node and, with its group collapsed, for a group node; the group line is
    // thick and the node line thin.
    for (CRoutingNode* source : {node, group->GroupNode()}) {
        const QPoint end = CentreOf(source) + QPoint(40, 60);
        Drag(source, [&](const QMimeData* data) {
            // The drag starts at the source centre, in screen coordinates.
            EXPECT_EQ(m_screen.DragStart(), CentreOf(source));
            // Not from where the last drag ended.
            EXPECT_EQ(m_screen.DragPoint(), m_screen.DragStart());
            EXPECT_EQ(m_screen.DragSource(), source);
            QWidget* canvas = m_screen.Canvas();
            SendDragEnter(canvas, end, data);
            SendDragMove(canvas, end, data);
            EXPECT_EQ(m_screen.DragPoint(), end);
            const double darkness = LineDarkness(Grab(), m_screen.DragStart(), end);
            if (source->Kind() == CRoutingNode::kGroupNode)
                EXPECT_GT(darkness, 2.5);
            else
                EXPECT_TRUE(darkness > 0.6 && darkness < 1.8) << darkness;
            return Qt::IgnoreAction;
        });
        // After a drag that ends without a drop, its line is gone.
        EXPECT_LT(LineDarkness(Grab(), CentreOf(source), end), 0.1);
    }
}

TEST_F(RoutingScreenTest, DragMovesRepaintTheOldAndNewLineAreasGrownByFive)
{
    CRoutingNode* node = Node(2, kLower, 1, 0);
    const QPoint start = CentreOf(node);
    // Recorder on the whole screen, so repaints from the canvas and its children are collected
    // there.
    CPaintRecorder recorder(&m_screen);
    Drag(node, [&](const QMimeData* data) {
        QWidget* canvas = m_screen.Canvas();
        SendDragEnter(canvas, start, data);
        // There is no line rectangle until the first move.
        EXPECT_TRUE(m_screen.LastDragRectangle().isNull());
        struct
        {
            QPoint point;
            QRect line;
        } const moves[] = {
            // Up or to the left: the rectangle reaches from the point to the
            // start, less one.
            {start + QPoint(-30, -20), QRect(start + QPoint(-30, -20), start - QPoint(1, 1))},
            {start + QPoint(50, 70), QRect(start, QSize(50, 70))},
            {start + QPoint(30, 40), QRect(start, QSize(30, 40))},
            {start + QPoint(-10, 20), QRect(QPoint(start.x() - 10, start.y()), QPoint(start.x() - 1, start.y() + 19))},
        };
        // Empty for the first move; uniting a null QRect with a rectangle gives that rectangle
        // alone.
        QRect last;
        for (const auto& move : moves) {
            recorder.painted = QRegion();
            SendDragMove(canvas, move.point, data);
            Settle();
            // The first move repaints its 30 by 20 rectangle, which ends one pixel short of start,
            // grown by 5. The second repaints that rectangle united with its own 50 by 70
            // rectangle from start, grown by 5.
            EXPECT_EQ(recorder.painted, QRegion((move.line | last).adjusted(-5, -5, 5, 5)))
                << move.point.x() << ", " << move.point.y();
            // The screen keeps each move's rectangle, to be repainted again on the next move.
            EXPECT_EQ(m_screen.LastDragRectangle(), move.line);
            last = move.line;
        }
        return Qt::IgnoreAction;
    });
}

TEST(RoutingScreenWindow, MainWindowShowsTheHiddenScreen)
{
    // The main window's routing screen exists but stays hidden until displayRoutingScreen shows it
    // as its own top-level window.
    CMainWindow window;
    CRoutingScreen* screen = window.routingScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->isVisible());
    window.displayRoutingScreen();
    EXPECT_TRUE(screen->isVisible());
    EXPECT_TRUE(screen->isWindow());
    EXPECT_EQ(screen->RoutingBoxes().size(), 3);
    screen->hide();
}
