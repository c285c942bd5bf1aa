#include "Brevint/CCFListView.h"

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
