/*
 * Tests the main window's Backup All and Backup actions on an emulated console, writing .opi
 * archives into a temporary folder set as the host browser's directory. A fake clock advances the
 * console until it is idle again. The second test checks that an empty card or a console busy with
 * a delete leaves the state, the command log and the folder untouched.
 */
#include "tests/Brevint/cardlist/CardListFixture.h"

#include "Brevint/browser/CHostListView.h"
#include "Brevint/browser/CHostListWidget.h"
#include "projects/CProjectManagerData.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

CEmulatedProject ProjectWithMemo(const char* name)
{
    CEmulatedProject project = Project(name, 2026, 1, 2, 3, 4);
    CEmulatedCardFile memo;
    memo.path = "memo.txt";
    memo.data = Bytes{'h', 'i'};
    project.files = {memo};
    return project;
}

// The Backup and Backup All buttons over a card of two projects, into a
// folder of this test's own.
class MainWindowBackup : public CardListFixture
{
protected:
    void StartWith(std::vector<CEmulatedProject> projects)
    {
        CEmulatedConsoleConfig config;
        config.projects = std::move(projects);
        Start({config});
        ASSERT_TRUE(m_folder.isValid());
        m_window->hostBrowser()->setDirectory(m_folder.path() + QLatin1Char('/'));
        // Skips the confirmation so that no dialog blocks the test.
        m_consoles->Host().skipConfirmation = true;
    }

    void RunUntilIdle()
    {
        // Capped at 200 ticks, so a console that never becomes idle ends the loop; the archive
        // check then fails instead of the test hanging.
        for (int step = 0; step < 200 && m_consoles->Data(0).State() != CProjectManagerData::kIdle; ++step)
            m_consoles->AdvanceMilliseconds(CWidgetConsoles::kTickMilliseconds);
    }

    QStringList Archives() const
    {
        return QDir(m_folder.path()).entryList({QStringLiteral("*.opi")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir m_folder;
};

} // namespace

TEST_F(MainWindowBackup, BackupAllWritesAnArchiveOfEveryProjectAndBackupOnlyTheSelected)
{
    StartWith({ProjectWithMemo("Alpha"), ProjectWithMemo("Beta")});
    m_window->backupAllProject();
    // Backup All has already switched the console to kBackup before any tick.
    EXPECT_EQ(m_consoles->Data(0).State(), CProjectManagerData::kBackup);
    RunUntilIdle();
    EXPECT_EQ(Archives(), (QStringList{"Alpha.opi", "Beta.opi"}));

    // The first archives are removed so that the single-project backup is judged only on what it
    // writes.
    QFile::remove(m_folder.filePath(QStringLiteral("Alpha.opi")));
    QFile::remove(m_folder.filePath(QStringLiteral("Beta.opi")));
    Select({"Beta"});
    m_window->backupProject();
    RunUntilIdle();
    EXPECT_EQ(Archives(), QStringList{"Beta.opi"});
}

TEST_F(MainWindowBackup, NothingStartsOnAnEmptyCardOrABusyConsole)
{
    StartWith({});
    m_window->backupAllProject();
    m_window->backupProject();
    EXPECT_EQ(m_consoles->Data(0).State(), CProjectManagerData::kIdle);
    m_consoles->Pump();
    EXPECT_TRUE(Console().Log().empty());
    // The first setup is torn down before StartWith builds a second one for the busy-console case.
    m_consoles.reset();
    m_window.reset();

    StartWith({ProjectWithMemo("Alpha")});
    // The console is set to a delete in progress; neither Backup nor Backup All may start over it.
    m_consoles->Data(0).ChangeState(CProjectManagerData::kDelete);
    Select({"Alpha"});
    m_window->backupProject();
    m_window->backupAllProject();
    EXPECT_EQ(m_consoles->Data(0).State(), CProjectManagerData::kDelete);
    m_consoles->Pump();
    EXPECT_TRUE(Console().Log().empty());
    EXPECT_TRUE(Archives().isEmpty());
    m_consoles->Data(0).ChangeState(CProjectManagerData::kIdle);
}
