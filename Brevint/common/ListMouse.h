#pragma once

#include <QPoint>

class QMimeData;
class QMouseEvent;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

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

// What a list remembers between press, move, release and double click: the
// drag a press armed, and a double click, whose release is no click.
class CListMouse
{
public:
    // A press at the position; it arms a drag or not.
    void Press(const QPoint& position, bool armsDrag);
    // Whether a move to the position starts the armed drag: farther from the
    // press than the drag distance. The drag is disarmed then.
    bool MoveStartsDrag(const QPoint& position);
    void DoubleClick() { m_doubleClicked = true; }
    // A release disarms the drag; false when it ends a double click.
    bool ReleaseIsClick();

private:
    QPoint m_pressPosition;
    bool m_dragArmed = false;
    bool m_doubleClicked = false;
};

// A copy drag of the data (which it takes) from the list's viewport, with
// the project icon; returns when the drop is over.
void ExecProjectDrag(QWidget& viewport, QMimeData* data);
