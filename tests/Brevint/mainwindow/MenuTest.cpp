/*
 * Checks the menu bar the main window builds in createMixerWindows: that it appears once and only
 * once, the entries and shortcuts of the File and Window menus under each search state, one meter
 * bridge entry per registered console, entries that must not exist, and the Rename and Delete
 * enable slots. SetUp registers two emulated consoles and TearDown forgets them, so token order
 * and display names are the same in every test. SEntry and EntriesOf flatten a menu into text,
 * shortcut and submenu triples that compare as whole vectors.
 */
#include "Brevint/mainwindow/CMainWindow.h"
#include "Brevint/mainwindow/CMenu.h"
#include "Brevint/meterbridge/CMeterBridgeWindow.h"
#include "link/CMixerRegistry.h"
#include "tests/support/TwoConsoles.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

#include <gtest/gtest.h>

namespace
{
// One menu action: its text, or "-" for a separator, its shortcut text, and whether it opens a
// submenu. The defaulted operator compares all three fields.
struct SEntry
{
    QString text;
    QString shortcut;
    bool submenu = false;

    bool operator==(const SEntry&) const = default;
};

// Lets gtest print entries when a vector comparison fails; a submenu is marked with a trailing
// ">".
std::ostream& operator<<(std::ostream& out, const SEntry& e)
{
    return out << e.text.toStdString() << " [" << e.shortcut.toStdString() << "]" << (e.submenu ? " >" : "");
}

std::vector<SEntry> EntriesOf(const QMenu& menu)
{
    std::vector<SEntry> entries;
    for (const QAction* action : menu.actions())
        entries.push_back({action->isSeparator() ? QStringLiteral("-") : action->text(),
                           action->shortcut().toString(), action->menu() != nullptr});
    return entries;
}

class MenuTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Clears the stored settings, so no saved state from another test changes the menus.
        QSettings(QStringLiteral("orvant.example"), QStringLiteral("ORVANT Deskhand")).clear();
        // The two tokens, in registration order, are what the bridge entries are compared against
        // later.
        m_tokens = TwoConsoles::Register();
        ASSERT_EQ(m_tokens.size(), 2u);
    }
    void TearDown() override { TwoConsoles::Forget(); }

    std::vector<tToken> m_tokens;
};
} // namespace

TEST_F(MenuTest, NoMenuBarBeforeConsolesAndOnlyOneAfter)
{
    CMainWindow window;
    EXPECT_EQ(window.menu(), nullptr);
    window.createMixerWindows();
    CMenu* menu = window.menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(window.menuBar(), menu);
    // The menu bar is drawn inside the window and not handed to a platform menu bar.
    EXPECT_FALSE(menu->isNativeMenuBar());
    // A second call keeps the same menu and still two bridges, so calling it again changes
    // nothing.
    window.createMixerWindows();
    EXPECT_EQ(window.menu(), menu);
    EXPECT_EQ(window.meterBridges().size(), 2u);
}

TEST_F(MenuTest, EntriesTextsOrderAndShortcuts)
{
    const struct
    {
        int state;
        bool consoleEntries;
    } cases[] = {{kSearchStateOnline, true}, {kSearchStateOffline, false}};
    for (const auto& c : cases) {
        // Set before the window is made, so the menu is built under this state.
        GetMixerRegistry().SetSearchState(c.state);
        CMainWindow window;
        window.createMixerWindows();
        const CMenu& menu = *window.menu();

        std::vector<QString> bar;
        for (const QAction* action : menu.actions())
            bar.push_back(action->text());
        EXPECT_EQ(bar, (std::vector<QString>{QStringLiteral("&File"), QStringLiteral("&Window")}));

        // Texts keep their mnemonic ampersands; in the File menu only Edit Project Memo has a
        // shortcut.
        const std::vector<SEntry> file = {{"&Rename", ""},      {"&Delete", ""}, {"Edit Project Memo", "Ctrl+E"},
                                          {"-", ""},            {"&About", ""},  {"&Quit", ""}};
        EXPECT_EQ(EntriesOf(*menu.fileMenu()), file);

        std::vector<SEntry> windowEntries = {{"&Timecode/Transport", "Ctrl+T"}, {"Meter &Bridge", "", true}};
        if (c.consoleEntries) {
            windowEntries.push_back({"&Firmware Update...", "Ctrl+F"});
            windowEntries.push_back({"&Screen shot...", "Ctrl+S"});
        }
        windowEntries.push_back({"&Preferences...", ""});
        EXPECT_EQ(EntriesOf(*menu.windowMenu()), windowEntries) << "state " << c.state;

        // The popups are children of the window itself, not of the menu bar.
        for (const QMenu* popup : {menu.fileMenu(), menu.windowMenu(), menu.meterBridgeMenu()})
            EXPECT_EQ(popup->parent(), &window);
    }
}

TEST_F(MenuTest, OneBridgeEntryPerConsoleInTokenOrderShowsItsBridge)
{
    CMainWindow window;
    window.createMixerWindows();
    const QList<QAction*> bridges = window.menu()->meterBridgeMenu()->actions();
    ASSERT_EQ(bridges.size(), 2);
    EXPECT_EQ(bridges[0]->text(), QStringLiteral("VR-2200: Studio A"));
    EXPECT_EQ(bridges[1]->text(), QStringLiteral("VR-4400: Studio B"));
    // Each bridge entry carries its console's token as action data, which is how a triggered entry
    // finds the bridge to show.
    EXPECT_EQ(bridges[0]->data().toInt(), m_tokens[0]);
    EXPECT_EQ(bridges[1]->data().toInt(), m_tokens[1]);

    bridges[1]->trigger();
    EXPECT_TRUE(window.meterBridges().at(m_tokens[1])->isVisible());
    EXPECT_FALSE(window.meterBridges().at(m_tokens[0])->isVisible());
    EXPECT_EQ(window.meterBridges().at(m_tokens[1])->windowTitle(), QStringLiteral("VR-4400: Studio B"));
    window.hideAllWindows();
}

TEST_F(MenuTest, NoEntryForWindowsTheMenuDoesNotReach)
{
    CMainWindow window;
    window.createMixerWindows();
    // findChildren searches the menu's whole tree, submenus included; the second loop also covers
    // popups parented to the window.
    for (const QAction* action : window.menu()->findChildren<QAction*>())
        for (const char* absent : {"&Routing Screen", "&Help", "&Main Window", "&Open", "Close", "Library Management"})
            EXPECT_NE(action->text(), QLatin1String(absent));
    for (const QMenu* popup : window.findChildren<QMenu*>())
        for (const QAction* action : popup->actions())
            EXPECT_NE(action->text(), QStringLiteral("&Routing Screen"));
}

TEST_F(MenuTest, RenameAndDeleteEnableSlots)
{
    CMainWindow window;
    window.createMixerWindows();
    CMenu& menu = *window.menu();
    const QList<QAction*> file = menu.fileMenu()->actions();
    // Both actions are disabled first, so each enable slot can be seen to touch only its own
    // action: enabling Rename leaves Delete disabled.
    menu.DisableRenameMenuItem();
    menu.DisableDeleteMenuItem();
    EXPECT_FALSE(file[0]->isEnabled());
    EXPECT_FALSE(file[1]->isEnabled());
    menu.EnableRenameMenuItem();
    EXPECT_TRUE(file[0]->isEnabled());
    EXPECT_FALSE(file[1]->isEnabled());
    menu.EnableDeleteMenuItem();
    EXPECT_TRUE(file[1]->isEnabled());
}
