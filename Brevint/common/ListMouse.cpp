/*
 * Implements the list mouse rules: where a press may arm a drag, what a release reports as a
 * click, and a copy drag with the project icon. A list calls CListMouse's Press on each press,
 * MoveStartsDrag on each move, DoubleClick on a double click and ReleaseIsClick on each release.
 */
#include "Brevint/common/ListMouse.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeWidget>

#include <utility>

// The tree part ends at the first column's left edge, plus one indentation per ancestor (and one
// more when the root is decorated), plus the focus frame margin; for example, a column at 0,
// indentation 20, a row at depth 1 in a decorated tree and a margin of 1 give 41, so a press at x
// 30 arms nothing and one at x 50 arms a drag.
bool PressArmsDrag(const QTreeWidget& list, const QTreeWidgetItem& row, const QPoint& position)
{
    int depth = 0;
    for (const QTreeWidgetItem* parent = row.parent(); parent; parent = parent->parent())
        ++depth;
    const int firstColumnLeft = list.header()->sectionViewportPosition(0);
    const int treeEnd = firstColumnLeft + list.indentation() * (depth + (list.rootIsDecorated() ? 1 : 0)) +
                        list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list);
    return position.x() > treeEnd || position.x() < firstColumnLeft;
}

CListClick ClickOfRelease(const QTreeWidget& list, const QMouseEvent& event)
{
    const QPoint position = event.position().toPoint();
    // Row and column are taken at the release point in viewport coordinates.
    return {static_cast<int>(event.button()), list.itemAt(position), event.globalPosition().toPoint(), list.columnAt(position.x())};
}

void CListMouse::Press(const QPoint& position, bool armsDrag)
{
    m_doubleClicked = false;
    m_dragArmed = armsDrag;
    if (armsDrag)
        m_pressPosition = position;
}

bool CListMouse::MoveStartsDrag(const QPoint& position)
{
    // A move exactly the drag distance away does not yet start the drag.
    if (!m_dragArmed || (position - m_pressPosition).manhattanLength() <= QApplication::startDragDistance())
        return false;
    // Disarming here means one press starts at most one drag.
    m_dragArmed = false;
    return true;
}

bool CListMouse::ReleaseIsClick()
{
    m_dragArmed = false;
    // Clears the flag, so only the one release after a double click is swallowed.
    return !std::exchange(m_doubleClicked, false);
}

void ExecProjectDrag(QWidget& viewport, QMimeData* data)
{
    // The drag is parented to the viewport, and exec blocks until the drop ends.
    auto* drag = new QDrag(&viewport);
    drag->setMimeData(data);
    drag->setPixmap(QPixmap(QStringLiteral(":/Brevint/images/proj_normal16.png")));
    drag->exec(Qt::CopyAction);
}
