#pragma once

#include <QTreeWidget>

class CMainWindow;

// The card project list: one root row for the current console's card and one
// row per project. Its object name lets the computer-side list recognise drags
// that come from here.
class CCFListView : public QTreeWidget
{
    Q_OBJECT

public:
    CCFListView(QWidget* parent, CMainWindow* mainWindow);

    void renameSelectedProject() {}
    void deleteSelectedProject() {}
    void fetchProjectMemo() {}
    // The selected project rows, in list order; never the root row.
    QList<QTreeWidgetItem*> selectedProjectItems() const;
    // Refills the list from the current console's project list.
    void fillProjectList() {}

private:
    CMainWindow* m_mainWindow;
};
