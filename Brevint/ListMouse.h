#pragma once

#include <QPoint>

class QMouseEvent;
class QTreeWidget;
class QTreeWidgetItem;

// The old list view's mouse rules, shared by the card list and the
// computer-side list.

// Whether a press on the row arms a drag: right of the row's tree
// indentation and item margin, or left of the first column.
bool PressArmsDrag(const QTreeWidget& list, const QTreeWidgetItem& row, const QPoint& position);

// What a release reports as a click (the old list view's mouseButtonClicked):
// the button, the row under the release (or null), the global position and the column.
struct CListClick
{
    int button;
    QTreeWidgetItem* row;
    QPoint globalPosition;
    int column;
};
CListClick ClickOfRelease(const QTreeWidget& list, const QMouseEvent& event);
