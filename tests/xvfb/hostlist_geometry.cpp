// Where the computer-side browser's rows and buttons lie in the main window on
// a real X display, so a run against the unmodified program can click them as
// a user would:
//
//   hostlist_geometry WIDTH HEIGHT [PROJECT]
//
// builds the main window as the program does (with its menu bar), at that
// size, over the same settings (so the same folder is shown), and prints
// "row NAME x y" for each row of the list, in list order, "rowstart NAME x y"
// for each at the start of its name, then
// "button TEXT x y" for the Restore, Backup All and Browse buttons and
// "list CFListView x y" for the card list, relative to the main window. With
// a PROJECT the card list first gets a root and that one project row, as a
// console holding only it fills the list, printed as "cardrow PROJECT x y".

#include "Brevint/cardlist/CCFListView.h"
#include "Brevint/cardlist/CCFListViewItem.h"
#include "Brevint/browser/CHostListView.h"
#include "Brevint/browser/CHostListWidget.h"
#include "Brevint/mainwindow/CMainWindow.h"
#include "Brevint/mainwindow/CMenu.h"
#include "tests/xvfb/LookAlikeApplication.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include <cstdio>
#include <cstdlib>

namespace
{
void PrintCentre(const char* kind, const QString& name, const QWidget& window, const QWidget& widget, const QRect& rect)
{
    const QPoint centre = widget.mapTo(&window, rect.center());
    std::printf("%s %s %d %d\n", kind, name.toUtf8().constData(), centre.x(), centre.y());
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3 && argc != 4)
        return 2;
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    CLookAlikeApplication app(argc, argv);

    CMainWindow window;
    window.setMenuBar(new CMenu(&window));
    window.resize(width, height);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QCoreApplication::processEvents();
    CHostListView* list = window.hostBrowser()->listView();
    for (QTreeWidgetItemIterator it(list); *it; ++it)
        PrintCentre("row", (*it)->text(0), window, *list->viewport(), list->visualItemRect(*it));
    // A row whose name is wider than the list lies partly outside it: a point
    // on its name near the list's left edge, past the tree's indentation.
    for (QTreeWidgetItemIterator it(list); *it; ++it) {
        const QRect rect = list->visualItemRect(*it);
        const int x = rect.left() + 3 * list->indentation();
        PrintCentre("rowstart", (*it)->text(0), window, *list->viewport(), QRect(x, rect.top(), 1, rect.height()));
    }
    for (const QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Restore") || button->text() == QStringLiteral("Backup All"))
            PrintCentre("button", button->text(), window, *button, button->rect());
    if (argc > 3) {
        // The card list as a console with that one project fills it.
        CCFListView* cardList = window.cardList();
        auto* root = new CCFListViewItem(cardList);
        root->setText(0, QStringLiteral("VR-2200 [VRCARD]"));
        root->setIcon(0, QIcon(QStringLiteral(":/Brevint/images/folder16.png")));
        auto* project = new CCFListViewItem(root);
        project->setText(0, QString::fromLocal8Bit(argv[3]));
        project->setText(1, QStringLiteral("2026/1/01, 00:00"));
        project->setIcon(0, QIcon(QStringLiteral(":/Brevint/images/proj_normal16.png")));
        root->setExpanded(true);
        QCoreApplication::processEvents();
        PrintCentre("cardrow", project->text(0), window, *cardList->viewport(), cardList->visualItemRect(project));
    }
    const QWidget* cards = window.cardList()->viewport();
    PrintCentre("list", QStringLiteral("CFListView"), window, *cards, cards->rect());
    const QToolButton* browse = window.hostBrowser()->browseButton();
    PrintCentre("button", browse->text(), window, *browse, browse->rect());
    return 0;
}
