// Where the card list's rows lie in the main window on a real X display, so a
// run against the unmodified program can click them as a user would:
//
//   cardlist_geometry WIDTH HEIGHT ROWS
//
// builds the main window as the program does, at that size, with a card root
// and ROWS project rows, and prints the centre of the root and of each
// project row, in list order, as "x y" relative to the main window.

#include "Brevint/cardlist/CCFListView.h"
#include "Brevint/cardlist/CCFListViewItem.h"
#include "Brevint/mainwindow/CMainWindow.h"
#include "tests/xvfb/LookAlikeApplication.h"

#include <QTest>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc != 4)
        return 2;
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const int rows = std::atoi(argv[3]);
    CLookAlikeApplication app(argc, argv);

    CMainWindow window;
    // The menu bar the program adds once its search found the console.
    window.createMixerWindows();
    window.resize(width, height);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    CCFListView* list = window.cardList();
    auto* root = new CCFListViewItem(list);
    root->setText(0, QStringLiteral("VR-2200 [VRCARD]"));
    root->setIcon(0, QIcon(QStringLiteral(":/Brevint/images/folder16.png")));
    for (int n = 0; n < rows; ++n) {
        auto* row = new CCFListViewItem(root);
        row->setText(0, QStringLiteral("Song %1").arg(n, 3, 10, QLatin1Char('0')));
        row->setText(1, QStringLiteral("2026/1/01, 00:00"));
        row->setIcon(0, QIcon(QStringLiteral(":/Brevint/images/proj_normal16.png")));
    }
    root->setExpanded(true);
    QCoreApplication::processEvents();
    for (QTreeWidgetItem* row : list->selectedProjectItems(true)) {
        const QPoint centre = list->viewport()->mapTo(&window, list->visualItemRect(row).center());
        std::printf("%d %d\n", centre.x(), centre.y());
    }
    return 0;
}
