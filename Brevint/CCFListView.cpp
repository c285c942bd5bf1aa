/*
 * Sets up the card project list's two columns and multi-row selection, and collects the selected
 * project rows.
 */
#include "Brevint/CCFListView.h"

#include <QTreeWidgetItemIterator>

#include "Brevint/CMainWindow.h"

CCFListView::CCFListView(QWidget* parent, CMainWindow* mainWindow)
    : QTreeWidget(parent)
    , m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("CFListView"));
    setHeaderLabels({QStringLiteral("Project Name "), QStringLiteral("Date Modified")});
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAllColumnsShowFocus(true);
}

QList<QTreeWidgetItem*> CCFListView::selectedProjectItems() const
{
    QList<QTreeWidgetItem*> items;
    // Every row but the first, which names the card.
    for (QTreeWidgetItemIterator row(const_cast<CCFListView*>(this)); *row; ++row)
        if (*row != topLevelItem(0) && (*row)->isSelected())
            items.append(*row);
    return items;
}
