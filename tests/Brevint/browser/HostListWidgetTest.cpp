/*
 * Exercises the host file browser panel from the fixture: its toolbar and list header, the folder
 * history behind the Back and Forward buttons and their popups, the Up button, start and target
 * folders that do not exist, and refresh. Navigation goes either through Show or through the
 * button slots, which the tests call directly. Show posts a kShowFolder select event to the panel
 * and delivers it. The tests then read currentDir, history and historyIndex. Panel() has to run
 * before either kind of navigation, since both use m_panel.
 */
#include "tests/Brevint/browser/HostBrowserFixture.h"

#include "Brevint/browser/CHostBrowserMenu.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace
{
class HostListWidgetTest : public HostBrowserFixture
{
protected:
    // n sub-folders f00, f01, ... of the temporary folder.
    QStringList MakeFolders(int n)
    {
        QStringList paths;
        for (int i = 0; i < n; ++i) {
            // Two-digit zero padding, so i = 3 gives "f03" and i = 12 gives "f12".
            const QString name = QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
            MakeFolder(name);
            // Each path ends in a slash, the form in which the tests compare folders with
            // currentDir and the history entries.
            paths.append(PathOf(name + QLatin1Char('/')));
        }
        return paths;
    }

    void Show(const QString& path)
    {
        QCoreApplication::postEvent(m_panel.get(), new CHostListItemSelectEvent(CHostListItemSelectEvent::kShowFolder, path));
        // postEvent only queues the event, so Deliver has to run before the panel's state is read.
        Deliver();
    }

    // Action texts in menu order, so a whole popup can be compared with one expected list.
    static QStringList Texts(const QMenu* menu)
    {
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts.append(action->text());
        return texts;
    }
};
} // namespace

TEST_F(HostListWidgetTest, ToolBarHasItsButtonsAndMenus)
{
    Panel();
    const QToolBar* toolBar = m_panel->findChild<QToolBar*>();
    ASSERT_NE(toolBar, nullptr);
    EXPECT_FALSE(toolBar->isMovable());
    EXPECT_EQ(m_panel->backButton()->text(), QStringLiteral("Back"));
    EXPECT_EQ(m_panel->forwardButton()->toolTip(), QStringLiteral("Forward"));
    EXPECT_EQ(m_panel->upButton()->text(), QStringLiteral("Up"));
    EXPECT_EQ(m_panel->browseButton()->text(), QStringLiteral("Browse"));
    EXPECT_EQ(m_panel->backButton()->popupMode(), QToolButton::DelayedPopup);
    EXPECT_EQ(m_panel->forwardButton()->menu(), m_panel->forwardPopup());
    EXPECT_EQ(m_panel->browseButton()->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(m_panel->browseButton()->menu(), m_panel->browserMenu());
    EXPECT_EQ(List().headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(List().headerItem()->text(1), QStringLiteral("Date Modified"));
    EXPECT_EQ(List().headerItem()->text(2), QStringLiteral("Size"));
    // Only Up starts enabled: the start folder has a parent, but the history has nothing before or
    // after it.
    EXPECT_FALSE(m_panel->backButton()->isEnabled());
    EXPECT_FALSE(m_panel->forwardButton()->isEnabled());
    EXPECT_TRUE(m_panel->upButton()->isEnabled());
}

TEST_F(HostListWidgetTest, HistoryKeepsThirtyOneFolders)
{
    const QStringList folders = MakeFolders(40);
    Panel();
    for (const QString& folder : folders)
        Show(folder);
    // Counting the start folder, showing 40 folders would make 41 entries. Only the newest 31 are
    // kept, folders[9] through folders[39], so 30 backs reach folders[9] (39 - 30 = 9).
    EXPECT_EQ(m_panel->history().size(), 31);
    EXPECT_EQ(m_panel->history().back(), folders.back());
    EXPECT_EQ(m_panel->currentDir(), folders.back());
    int backs = 0;
    while (m_panel->backButton()->isEnabled()) {
        m_panel->backButtonClicked();
        ++backs;
    }
    EXPECT_EQ(backs, 30);
    EXPECT_EQ(m_panel->currentDir(), folders[9]);
    // Forward stays enabled after stepping back to the oldest entry.
    EXPECT_TRUE(m_panel->forwardButton()->isEnabled());
}

TEST_F(HostListWidgetTest, BackThenAnotherFolderDropsTheForwardPart)
{
    const QStringList folders = MakeFolders(4);
    Panel();
    Show(folders[0]);
    Show(folders[1]);
    Show(folders[2]);
    m_panel->backButtonClicked();
    m_panel->backButtonClicked();
    EXPECT_EQ(m_panel->currentDir(), folders[0]);

    // The back popup lists the earlier folders newest first; choosing one keeps the history.
    m_panel->forwardButtonClicked();
    // The popups are filled by these update calls, so each one runs before its texts are read.
    m_panel->updateBackMenu();
    // At index 2 (folders[1]), the back popup holds indexes 1 and 0, newest first, and the forward
    // popup holds index 3.
    EXPECT_EQ(Texts(m_panel->backPopup()), (QStringList{folders[0], Folder()}));
    m_panel->updateFwdMenu();
    EXPECT_EQ(Texts(m_panel->forwardPopup()), QStringList{folders[2]});
    // Action 1 is Folder(), the oldest entry: the panel jumps to index 0 and keeps all four
    // entries.
    m_panel->backPopup()->actions().at(1)->trigger();
    EXPECT_EQ(m_panel->currentDir(), Folder());
    EXPECT_EQ(m_panel->history().size(), 4);
    EXPECT_EQ(m_panel->historyIndex(), 0);

    // Showing a folder from index 0 drops every entry after it, leaving the start folder and
    // folders[3].
    Show(folders[3]);
    EXPECT_EQ(m_panel->history(), (QStringList{Folder(), folders[3]}));
    EXPECT_FALSE(m_panel->forwardButton()->isEnabled());
}

TEST_F(HostListWidgetTest, UpGoesToTheParentAndStopsAtTheTop)
{
    MakeFolder(QStringLiteral("sub"));
    Panel(PathOf(QStringLiteral("sub/")));
    // Going up appends the parent to the history instead of stepping back.
    m_panel->upButtonClicked();
    EXPECT_EQ(m_panel->currentDir(), Folder());
    EXPECT_EQ(m_panel->history().back(), Folder());

    Show(QStringLiteral("/"));
    EXPECT_FALSE(m_panel->upButton()->isEnabled());
    // Counting the entries before the click shows that Up at "/" adds none.
    const int entries = static_cast<int>(m_panel->history().size());
    m_panel->upButtonClicked();
    EXPECT_EQ(m_panel->currentDir(), QStringLiteral("/"));
    EXPECT_EQ(m_panel->history().size(), entries);
}

TEST_F(HostListWidgetTest, AMissingStartFolderShowsHomeAndAMissingFolderIsNotShown)
{
    const QString missing = PathOf(QStringLiteral("gone/"));
    Panel(missing);
    // The missing folder is not shown; the panel falls back to the home folder with a trailing
    // slash, yet the history holds the requested path.
    EXPECT_EQ(m_panel->currentDir(), QDir::homePath() + QLatin1Char('/'));
    EXPECT_EQ(m_panel->history(), QStringList{missing});

    Show(Folder());
    // Showing the missing folder again leaves Folder() current, while the history grows to three
    // entries.
    Show(missing);
    EXPECT_EQ(m_panel->currentDir(), Folder());
    EXPECT_EQ(m_panel->history().size(), 3);
}

TEST_F(HostListWidgetTest, RefreshShowsANewArchiveAndKeepsTheHistory)
{
    const QStringList folders = MakeFolders(1);
    Panel();
    Show(folders[0]);
    m_panel->backButtonClicked();
    WriteFile(QStringLiteral("new.opi"), "n");
    // Writing the file alone does not change the list; only refresh reads the folder again.
    EXPECT_EQ(Row(QStringLiteral("new.opi")), nullptr);
    m_panel->refresh();
    EXPECT_NE(Row(QStringLiteral("new.opi")), nullptr);
    // Refresh keeps the position at index 0, keeps the forward entry and stays in Folder().
    EXPECT_EQ(m_panel->historyIndex(), 0);
    EXPECT_TRUE(m_panel->forwardButton()->isEnabled());
    EXPECT_EQ(List().currentPath(), Folder());
}
