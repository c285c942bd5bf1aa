/*
 * Row type that attaches itself to a list or a parent row and can fill up to kMaxColumnTexts
 * column texts. Its rename support toggles the editable flag, so startRename opens an editor only
 * while renaming is enabled.
 */
#include "Brevint/cardlist/CCFListViewItem.h"

#include <QTreeWidget>

CCFListViewItem::CCFListViewItem(QTreeWidget* parent)
    : QTreeWidgetItem(parent)
{
}

CCFListViewItem::CCFListViewItem(QTreeWidgetItem* parent)
    : QTreeWidgetItem(parent)
{
}

CCFListViewItem::CCFListViewItem(QTreeWidget* parent, const QStringList& texts)
    : QTreeWidgetItem(parent)
{
    setTexts(texts);
}

CCFListViewItem::CCFListViewItem(QTreeWidgetItem* parent, const QStringList& texts)
    : QTreeWidgetItem(parent)
{
    setTexts(texts);
}

void CCFListViewItem::setTexts(const QStringList& texts)
{
    // Texts past the eighth are ignored; ten texts fill columns 0 to 7.
    for (int column = 0; column < texts.size() && column < kMaxColumnTexts; ++column)
        setText(column, texts[column]);
}

void CCFListViewItem::setRenameEnabled(bool enabled)
{
    // Only ItemIsEditable changes; every other flag is kept.
    setFlags(enabled ? flags() | Qt::ItemIsEditable : flags() & ~Qt::ItemIsEditable);
}

bool CCFListViewItem::renameEnabled() const
{
    return flags().testFlag(Qt::ItemIsEditable);
}

void CCFListViewItem::startRename(int column)
{
    // No editor opens for a row outside a list or one whose editable flag is off.
    if (QTreeWidget* list = treeWidget(); list && renameEnabled())
        list->editItem(this, column);
}
