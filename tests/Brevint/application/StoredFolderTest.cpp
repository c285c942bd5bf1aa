/*
 * Checks where the program starts browsing when an earlier run's settings name a folder under
 * "/hbrowser/last". Each case stores a path inside a temporary place and starts the application
 * with one console holding the card "STORED". The host browser and the window's host folder must
 * then show the same folder, and the home folder is used for a file or a missing path. A backup of
 * all projects must put STORED.opi in that folder and add nothing beside the stored one.
 */
#include "tests/Brevint/application/ApplicationFixture.h"

#include "Brevint/app/CApplication.h"
#include "Brevint/app/CSettings.h"
#include "Brevint/browser/CHostListWidget.h"
#include "Brevint/mainwindow/CMainWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// A folder stored by an earlier run, as the program finds it at start: the
// folder the browser shows and where a backup then goes.
struct CStoredFolder
{
    // Names the case in the generated test names and in gtest output, through PrintTo and the name
    // generator below.
    const char* label;
    // Inside a place holding the folder "music", the file "notes.txt" and
    // the link "linked" to "music".
    const char* stored;
    // What the browser shows, inside that place; null for the home folder.
    const char* shown;
};

void PrintTo(const CStoredFolder& folder, std::ostream* out) { *out << folder.label; }

class CStoredFolderFixture : public CApplicationFixture, public testing::WithParamInterface<CStoredFolder>
{
protected:
    void SetUp() override
    {
        CApplicationFixture::SetUp();
        ASSERT_TRUE(m_place.isValid());
        ASSERT_TRUE(QDir(m_place.path()).mkdir(QStringLiteral("music")));
        QFile notes(Place() + QStringLiteral("notes.txt"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QFile::link(Place() + QStringLiteral("music"), Place() + QStringLiteral("linked")));
        // Cases that fall back back up into the home folder, and the wait below ends once
        // STORED.opi is a file there, so a copy left by an earlier case would pass it at once.
        QFile::remove(HomeArchive());
    }
    void TearDown() override
    {
        CApplicationFixture::TearDown();
        QFile::remove(HomeArchive());
    }

    QString Place() const { return m_place.path() + QLatin1Char('/'); }
    static QString HomeArchive() { return QDir::homePath() + QStringLiteral("/STORED.opi"); }
    QString Shown() const
    {
        // For example, "music" gives the place plus "music/", and a null shown gives the home path
        // with "/" appended.
        return GetParam().shown ? Place() + QString::fromLatin1(GetParam().shown) : QDir::homePath() + QLatin1Char('/');
    }

private:
    QTemporaryDir m_place;
};

} // namespace

TEST_P(CStoredFolderFixture, TheBrowserShowsAStoredFolderOnlyAndBackupsGoInsideIt)
{
    {
        // The inner scope ends this QSettings object, which writes the value out before the
        // console and window below are made.
        QSettings stored(QString::fromLatin1(CSettings::kOrganisation), QString::fromLatin1(CSettings::kApplication));
        stored.setValue(QStringLiteral("/hbrowser/last"), Place() + QString::fromLatin1(GetParam().stored));
    }
    AddConsole("VR-2200 A", OneProjectCard("STORED", 700, 0x11));
    CMainWindow& window = *Application().mainWindow();
    EXPECT_EQ(window.hostBrowser()->currentDir().toStdString(), Shown().toStdString());
    EXPECT_EQ(window.hostFolder().toStdString(), Shown().toStdString());

    window.setSkipConf(true);
    const QString archive = Shown() + QStringLiteral("STORED.opi");
    EXPECT_TRUE(RunBackupAll([&] { return QFileInfo(archive).isFile(); })) << "no archive at " << archive.toStdString();
    // Nothing beside the stored folder.
    EXPECT_EQ(QDir(Place()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name)
                  .join(QLatin1Char(' '))
                  .toStdString(),
              "linked music notes.txt");
}

// Both spellings of "music" expect "music/", the link stays "linked/" rather than becoming its
// target, and a file or a missing name falls back to home.
INSTANTIATE_TEST_SUITE_P(
    StoredValues, CStoredFolderFixture,
    testing::Values(CStoredFolder{"with_slash", "music/", "music/"}, CStoredFolder{"without_slash", "music", "music/"},
                    CStoredFolder{"link_to_a_folder", "linked", "linked/"}, CStoredFolder{"a_file", "notes.txt", nullptr},
                    CStoredFolder{"a_missing_folder", "gone", nullptr}),
    [](const testing::TestParamInfo<CStoredFolder>& info) { return std::string(info.param.label); });
