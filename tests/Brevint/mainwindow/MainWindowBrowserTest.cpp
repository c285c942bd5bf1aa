/*
 * Each test builds a real CMainWindow over a temporary folder that holds two archive files,
 * "a.opi" and "B.OPI", and a subfolder "sub". The saved settings are cleared before and after each
 * test. The list view's transfers are replaced by a RestoreRecorder, so restores are recorded
 * rather than sent. Only one chosen token counts as a ready mixer. The tests cover which selected
 * rows a restore sends, refreshing on an archive-list event and on F5, what saving keeps, and how
 * a stored favourite is read back.
 */
#include "Brevint/browser/CArchiveTransfers.h"
#include "Brevint/browser/CHostBrowserMenu.h"
#include "Brevint/browser/CHostListItem.h"
#include "Brevint/browser/CHostListView.h"
#include "Brevint/browser/CHostListWidget.h"
#include "Brevint/mainwindow/CMainWindow.h"
#include "Brevint/app/CSettings.h"
#include "link/CProjectEvent.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Backups are ignored and each restore is appended with its token and paths. IsMixerReady is true
// only for readyToken, which starts at kNoToken, so a restore can be refused until a test sets it.
class RestoreRecorder : public CArchiveTransfers
{
public:
    void BackupProjects(tToken, const QStringList&, const QString&) override {}
    void RestoreProjects(tToken token, const QStringList& paths) override { restores.push_back({token, paths}); }
    bool IsMixerReady(tToken token) const override { return token == readyToken; }

    tToken readyToken = kNoToken;
    std::vector<std::pair<tToken, QStringList>> restores;
};

class MainWindowBrowser : public testing::Test
{
protected:
    // Settings are cleared first so that no favourite or folder from an earlier test leaks in. The
    // last folder is stored before the window is built, and the recorder is attached afterwards
    // because List() reaches it through m_window.
    void SetUp() override
    {
        QSettings(QStringLiteral("orvant.example"), QStringLiteral("ORVANT Deskhand")).clear();
        ASSERT_TRUE(m_folder.isValid());
        for (const char* name : {"a.opi", "B.OPI"})
            Write(QString::fromLatin1(name));
        ASSERT_TRUE(QDir(m_folder.path()).mkpath(QStringLiteral("sub")));
        CSettings().SetLastFolder(Folder());
        m_window = std::make_unique<CMainWindow>();
        List().setTransfers(&m_transfers);
    }
    void TearDown() override
    {
        m_window.reset();
        QSettings(QStringLiteral("orvant.example"), QStringLiteral("ORVANT Deskhand")).clear();
    }

    // The trailing "/" lets file names be appended directly and matches the form hostFolder() and
    // currentDir() are compared against.
    QString Folder() const { return m_folder.path() + QLatin1Char('/'); }
    void Write(const QString& name) const
    {
        QFile file(Folder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    CHostListView& List() const { return *m_window->hostBrowser()->listView(); }
    // Searches only the root's direct children by their column-0 text. It returns nullptr when no
    // row has that name, which tests use to show a file is not listed yet.
    CHostListItem* Row(const QString& name) const
    {
        const CHostListItem* root = List().rootItem();
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text(0) == name)
                return dynamic_cast<CHostListItem*>(root->child(i));
        return nullptr;
    }

    QTemporaryDir m_folder;
    RestoreRecorder m_transfers;
    // Declared last, so it is destroyed before the recorder and the folder it refers to.
    std::unique_ptr<CMainWindow> m_window;
};
} // namespace

// The window gets kConsole as its current mixer. Restoring while IsMixerReady is false records
// nothing. Once it is true, one restore carries only the two files, addressed from Folder() and
// not from the "sub/" folder the right-click chose. A selection holding only the folder row adds
// no restore.
TEST_F(MainWindowBrowser, RestoreSendsTheSelectedArchivesByTheirOwnPaths)
{
    constexpr tToken kConsole = 0x37;
    m_window->setCurrentMixer(kConsole);
    // A pressed folder row moves the backup folder; the restore paths stay the rows' own.
    List().itemSelected(Qt::RightButton, Row(QStringLiteral("sub")), {}, 0);
    ASSERT_EQ(m_window->hostFolder(), Folder() + QStringLiteral("sub/"));
    List().clearSelection();
    for (const char* name : {"a.opi", "B.OPI", "sub"})
        Row(QString::fromLatin1(name))->setSelected(true);

    m_window->restoreProject();
    EXPECT_TRUE(m_transfers.restores.empty()); // no ready console

    m_transfers.readyToken = kConsole;
    m_window->restoreProject();
    ASSERT_EQ(m_transfers.restores.size(), 1u);
    EXPECT_EQ(m_transfers.restores[0].first, kConsole);
    QStringList paths = m_transfers.restores[0].second;
    // The order of the rows is not tested. The default case-sensitive sort puts "B.OPI" before
    // "a.opi" because 'B' has a lower code point than 'a'.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{Folder() + QStringLiteral("B.OPI"), Folder() + QStringLiteral("a.opi")}));

    List().clearSelection();
    Row(QStringLiteral("sub"))->setSelected(true);
    m_window->restoreProject();
    EXPECT_EQ(m_transfers.restores.size(), 1u);
}

// A file written after the listing stays unlisted until an archive-list-changed event or an F5 key
// press reaches the window.
TEST_F(MainWindowBrowser, RenamedEventsAndF5RefreshTheBrowser)
{
    Write(QStringLiteral("new.opi"));
    EXPECT_EQ(Row(QStringLiteral("new.opi")), nullptr);
    CProjectEvent renamed(CProjectEvent::kArchiveListChanged, QStringLiteral("Item renamed"));
    QCoreApplication::sendEvent(m_window.get(), &renamed);
    EXPECT_NE(Row(QStringLiteral("new.opi")), nullptr);

    Write(QStringLiteral("later.opi"));
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.get(), &f5);
    EXPECT_NE(Row(QStringLiteral("later.opi")), nullptr);
}

// The right-click moves only the backup folder, so the last folder saved is still the one shown.
// The favourite goes to slot 0 and unused slot 1 reads "invalid". A new window then shows the
// saved folder and the same favourite.
TEST_F(MainWindowBrowser, SavingKeepsTheFolderShownAndTheFavourites)
{
    m_window->hostBrowser()->browserMenu()->addFavorite(Folder() + QStringLiteral("sub/"));
    List().itemSelected(Qt::RightButton, Row(QStringLiteral("sub")), {}, 0);
    m_window->saveSettings();
    CSettings settings;
    EXPECT_EQ(settings.GetLastFolder(), Folder());
    EXPECT_EQ(settings.GetFavorite(0), Folder() + QStringLiteral("sub/"));
    EXPECT_EQ(settings.GetFavorite(1), QStringLiteral("invalid"));

    m_window = std::make_unique<CMainWindow>();
    EXPECT_EQ(m_window->hostBrowser()->currentDir(), Folder());
    EXPECT_EQ(m_window->hostBrowser()->browserMenu()->favorites(), QStringList{Folder() + QStringLiteral("sub/")});
}

// A favourite stored by an earlier run: listed as the folder it names, with
// "/" however it was stored, and choosing it makes that folder the backups'.
TEST_F(MainWindowBrowser, AStoredFavouriteIsUsedAsAFolderOnly)
{
    // "linked" is a symbolic link to "sub". It is listed under its own name and is not resolved to
    // "sub/".
    ASSERT_TRUE(QFile::link(Folder() + QStringLiteral("sub"), Folder() + QStringLiteral("linked")));
    const struct
    {
        const char* stored;
        const char* listed; // null: not listed
    } cases[] = {{"sub/", "sub/"}, {"sub", "sub/"}, {"linked", "linked/"}, {"a.opi", nullptr}, {"gone", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        CSettings().SetFavorite(Folder() + QString::fromLatin1(c.stored), 0);
        // A fresh window is built for each case, since the favourite is read back when the window
        // starts.
        m_window = std::make_unique<CMainWindow>();
        CHostBrowserMenu& menu = *m_window->hostBrowser()->browserMenu();
        if (!c.listed) {
            EXPECT_TRUE(menu.favorites().isEmpty());
            EXPECT_EQ(menu.actionOf(CHostBrowserMenu::kFirstFavoriteId), nullptr);
            continue;
        }
        const QString listed = Folder() + QString::fromLatin1(c.listed);
        EXPECT_EQ(menu.favorites().join(QLatin1Char(' ')).toStdString(), listed.toStdString());
        QAction* favourite = menu.actionOf(CHostBrowserMenu::kFirstFavoriteId);
        ASSERT_NE(favourite, nullptr);
        favourite->trigger();
        // The folder change the triggered action causes only shows up once posted events are
        // delivered.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(m_window->hostFolder().toStdString(), listed.toStdString());
        // Added again as the folder shown, it is the one already there.
        menu.addCurrentFolder();
        EXPECT_EQ(menu.favorites().size(), 1);
    }
}
