/*
 * Helpers for a tree list's mouse handling: PressArmsDrag decides from a row's nesting depth and
 * the list's indentation whether a press arms a drag, and ClickOfRelease packs a release into one
 * click record.
 */
#include "Brevint/ListMouse.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeWidget>

bool PressArmsDrag(const QTreeWidget& list, const QTreeWidgetItem& row, const QPoint& position)
{
    // Depth counts ancestors, 0 for a top-level row; with the first column at 0, indentation 20,
    // decorated roots, depth 1 and a zero margin, the tree part ends at x 40, so a press at x 30
    // arms nothing.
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
    // itemAt gives null over no row, and columnAt gives -1 outside every column.
    return {static_cast<int>(event.button()), list.itemAt(position), event.globalPosition().toPoint(), list.columnAt(position.x())};
}
