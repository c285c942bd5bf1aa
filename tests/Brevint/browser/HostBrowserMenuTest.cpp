/*
 * Tests how CHostBrowserMenu builds its entries and keeps favourites in the CSettings slots. SetUp
 * clears the stored settings and makes the menu read its volumes from m_volumes, so the entries do
 * not depend on the machine's mounts. Each Panel() call builds a new menu that reads the slots
 * again, which stands for a restart between saving and reading.
 */
#include "tests/Brevint/browser/HostBrowserFixture.h"

#include "Brevint/browser/CHostBrowserMenu.h"
#include "Brevint/app/CSettings.h"

#include <QMenu>
#include <QSettings>

namespace
{
class HostBrowserMenuTest : public HostBrowserFixture
{
protected:
    void SetUp() override
    {
        HostBrowserFixture::SetUp();
        ClearSettings();
        // The lambda keeps a pointer to this fixture, so TearDown resets the source before the
        // fixture is gone.
        CHostBrowserMenu::SetVolumeSource([this] { return m_volumes; });
    }
    void TearDown() override
    {
        CHostBrowserMenu::SetVolumeSource(nullptr);
        ClearSettings();
        HostBrowserFixture::TearDown();
    }
    static void ClearSettings()
    {
        QSettings(QString::fromLatin1(CSettings::kOrganisation), QString::fromLatin1(CSettings::kApplication)).clear();
    }
    static QString Slot(int n) { return CSettings().GetFavorite(n); }
    CHostBrowserMenu& Menu() { return *m_panel->browserMenu(); }

    QStringList m_volumes;
};
} // namespace

TEST_F(HostBrowserMenuTest, ReadsTheFirstFiveSlotsWhoseFoldersExist)
{
    QStringList folders;
    // Six folders fill slots 0 to 5, and slot 1's folder is then removed, so only slots 0, 2, 3
    // and 4 are expected. Slot 5 exists but lies past the first five.
    for (int n = 0; n < 6; ++n) {
        folders.append(PathOf(QStringLiteral("fav%1/").arg(n)));
        MakeFolder(QStringLiteral("fav%1").arg(n));
        CSettings().SetFavorite(folders.back(), n);
    }
    QDir(folders[1]).removeRecursively();
    Panel();
    EXPECT_EQ(Menu().favorites(), (QStringList{folders[0], folders[2], folders[3], folders[4]}));
}

TEST_F(HostBrowserMenuTest, BuildsHomeDesktopVolumesAndFavouritesWithTheirIds)
{
    MakeFolder(QStringLiteral("v1"));
    m_volumes = {QStringLiteral("/"), PathOf(QStringLiteral("v1/"))};
    QDir().mkpath(QDir::homePath() + QStringLiteral("/Desktop"));
    Panel();
    m_panel->browserMenu()->addFavorite(PathOf(QStringLiteral("v1/")));
    Menu().refreshMenu();

    std::vector<std::pair<QString, int>> entries;
    for (const CHostMenuEntry& entry : Menu().entries())
        entries.emplace_back(entry.label, entry.id);
    // Home is 1 and Desktop is 3, volumes count up from 10 in the given order, and favourites
    // start at 50, so "v1/" appears once as volume 11 and once as favourite 50.
    const std::vector<std::pair<QString, int>> expected{
        {QStringLiteral("Home"), 1}, {QStringLiteral("Desktop"), 3}, {QStringLiteral("/"), 10},
        {PathOf(QStringLiteral("v1/")), 11}, {PathOf(QStringLiteral("v1/")), 50}};
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(Menu().entries()[0].path, QDir::homePath() + QLatin1Char('/'));
    EXPECT_EQ(Menu().entries()[1].path, QDir::homePath() + QStringLiteral("/Desktop/"));
    EXPECT_EQ(Menu().volumesMenu()->title(), QStringLiteral("Volumes(2)"));
    QStringList commands;
    for (const QAction* action : Menu().actions())
        if (!action->isSeparator() && !action->menu() && !action->data().isValid())
            commands.append(action->text());
    EXPECT_EQ(commands, (QStringList{QStringLiteral("Add Current folder"), QStringLiteral("Remove All Favorites")}));
}

TEST_F(HostBrowserMenuTest, EntriesOpenByIdEvenWithAnAmpersandInThePath)
{
    MakeFolder(QStringLiteral("R&B"));
    MakeFolder(QStringLiteral("RB"));
    const QString amp = PathOf(QStringLiteral("R&B/"));
    Panel();
    Menu().addFavorite(PathOf(QStringLiteral("RB/")));
    Menu().addFavorite(amp);
    Menu().refreshMenu();
    // The second favourite is the "R&B" one, reached by its id because Qt takes "&" in action text
    // as a mnemonic marker.
    QAction* action = Menu().actionOf(CHostBrowserMenu::kFirstFavoriteId + 1);
    ASSERT_NE(action, nullptr);
    action->trigger();
    Deliver();
    EXPECT_EQ(m_panel->currentDir(), amp);
    EXPECT_EQ(m_panel->history().back(), amp);

    // A favourite whose folder went away is left out; the ids keep their places.
    QDir(PathOf(QStringLiteral("RB"))).removeRecursively();
    Menu().refreshMenu();
    // The id of the removed first favourite finds no action, while the second keeps
    // kFirstFavoriteId + 1.
    EXPECT_EQ(Menu().actionOf(CHostBrowserMenu::kFirstFavoriteId), nullptr);
    EXPECT_NE(Menu().actionOf(CHostBrowserMenu::kFirstFavoriteId + 1), nullptr);
}

TEST_F(HostBrowserMenuTest, AddCurrentFolderOnceAddToBrowserMenuEachTimeAndFiveAtMost)
{
    Panel();
    Menu().addCurrentFolder();
    Menu().addCurrentFolder();
    // Adding the current folder a second time keeps a single entry.
    EXPECT_EQ(Menu().favorites(), QStringList{Folder()});

    for (int i = 0; i < 4; ++i) {
        // Unlike addCurrentFolder, each posted kAddFavorite adds the folder again, so 1 + 4 gives
        // five entries without a prompt.
        QCoreApplication::postEvent(m_panel.get(), new CHostListItemSelectEvent(CHostListItemSelectEvent::kAddFavorite, Folder()));
        Deliver();
    }
    EXPECT_EQ(Menu().favorites().size(), 5);
    EXPECT_TRUE(m_prompt.Requests().empty());
    // A sixth entry is refused with a "Browser Menu" prompt and the count stays at five.
    Menu().addFavorite(Folder());
    EXPECT_EQ(Menu().favorites().size(), 5);
    ASSERT_EQ(m_prompt.Requests().size(), 1u);
    EXPECT_EQ(m_prompt.Requests()[0].message.title, QStringLiteral("Browser Menu"));

    // A folder that does not exist is not added.
    QCoreApplication::postEvent(m_panel.get(), new CHostListItemSelectEvent(CHostListItemSelectEvent::kAddFavorite,
                                                                           PathOf(QStringLiteral("gone/"))));
    Deliver();
    // The list is full, yet no second prompt is expected, so a missing folder is turned away
    // before the limit is checked.
    EXPECT_EQ(m_prompt.Requests().size(), 1u);
}

TEST_F(HostBrowserMenuTest, SavedAndRemovedFavouritesNeverComeBackStale)
{
    QStringList folders;
    for (int n = 0; n < 3; ++n) {
        MakeFolder(QStringLiteral("f%1").arg(n));
        folders.append(PathOf(QStringLiteral("f%1/").arg(n)));
    }
    Panel();
    for (const QString& folder : folders)
        Menu().addFavorite(folder);
    Menu().saveFavorites();
    EXPECT_EQ(Slot(2), folders[2]);
    // "invalid" marks a slot that holds no favourite.
    EXPECT_EQ(Slot(3), QStringLiteral("invalid"));

    // One fewer saved: the slot it held is cleared.
    Panel();
    ASSERT_EQ(Menu().favorites(), folders);
    // Removing all favourites clears every stored slot straight away, not only the menu's list.
    Menu().removeAllFavs();
    for (int n = 0; n < CSettings::kFavoriteSlots; ++n)
        EXPECT_EQ(Slot(n), QStringLiteral("invalid")) << n;
    Menu().addFavorite(folders[1]);
    Menu().saveFavorites();
    EXPECT_EQ(Slot(0), folders[1]);
    // Saving one favourite writes slot 0 and leaves slots 1 and 2, which held folders before,
    // marked empty.
    EXPECT_EQ(Slot(1), QStringLiteral("invalid"));
    EXPECT_EQ(Slot(2), QStringLiteral("invalid"));

    Panel();
    EXPECT_EQ(Menu().favorites(), QStringList{folders[1]});
}

TEST_F(HostBrowserMenuTest, MountedVolumesStartWithTheRootAndLeaveOutPseudoFileSystems)
{
    // This reads the machine's own mounts, not the m_volumes source set in SetUp.
    const QStringList volumes = CHostBrowserMenu::MountedVolumes();
    ASSERT_FALSE(volumes.isEmpty());
    EXPECT_EQ(volumes.front(), QStringLiteral("/"));
    EXPECT_FALSE(volumes.contains(QStringLiteral("/proc/")));
    EXPECT_FALSE(volumes.contains(QStringLiteral("/sys/")));
    for (const QString& volume : volumes)
        EXPECT_TRUE(volume.endsWith(QLatin1Char('/')));
}
