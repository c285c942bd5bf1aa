#include "tests/Brevint/application/ApplicationFixture.h"

#include "Brevint/app/CApplication.h"
#include "Brevint/browser/CHostListView.h"
#include "Brevint/cardlist/CCFListView.h"
#include "Brevint/cardlist/CDeleteDialog.h"
#include "Brevint/browser/CHostListWidget.h"
#include "Brevint/mainwindow/CMainWindow.h"
#include "Brevint/common/CProgressWidget.h"
#include "Brevint/timecode/CTimecodeWindow.h"
#include "core/CEventQueue.h"
#include "core/CEventQueueList.h"
#include "core/CParmRegistry.h"
#include "link/CMidiManager.h"
#include "link/CProjectEvent.h"
#include "link/EventQueueId.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "tests/support/RecordingPrompt.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/FifoWatch.h"
#include "tests/support/widgets/ModalDialogAnswer.h"
#include "timecode/CMTCTimeUnit.h"

#include <QAbstractButton>
#include <QDir>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

CEmulatedConsoleConfig OldFirmware()
{
    CEmulatedConsoleConfig config;
    config.mainVersionText = "1.49";
    config.mainVersionNumber = 0x00010031;
    return config;
}

// The application's boxes answered from a script; the prompt is a member so
// it outlives the application the fixture ends in its tear-down.
class CApplicationPromptFixture : public CApplicationFixture
{
protected:
    std::vector<RecordingPrompt::CRequest> Warnings() const
    {
        return m_prompt.RequestsOf(RecordingPrompt::EKind::kAsk);
    }

    RecordingPrompt m_prompt;
};

} // namespace

TEST_F(CApplicationPromptFixture, OldFirmwareWarnsOnceAndTheProgramGoesOnToItsMainWindow)
{
    AddConsole("VR-2200 A", OldFirmware());
    CApplication& application = Application();
    application.setPrompt(&m_prompt);
    // Sampled while the program runs: leaving the event loop stops active sensing.
    int senseDevice = -1;
    ASSERT_TRUE(Run([&] {
        senseDevice = application.activeSenseDevice();
        return !Warnings().empty() && !application.isSearching() && application.mainWindow()->isVisible();
    }));
    EXPECT_TRUE(QuitByTest());
    EXPECT_EQ(ExitCode(), 0);
    const auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    const CPrompt::CMessage& box = warnings[0].message;
    EXPECT_EQ(box.title, QStringLiteral("Warning"));
    EXPECT_EQ(box.icon, CPrompt::EIcon::kInformation);
    EXPECT_EQ(box.buttons, std::vector<CPrompt::EButton>{CPrompt::EButton::kOk});
    EXPECT_TRUE(box.withoutParent);
    EXPECT_TRUE(box.text.contains(QStringLiteral("Current version: 1.49")));
    EXPECT_TRUE(box.richText);
    EXPECT_EQ(senseDevice, 0);
}

TEST_F(CApplicationPromptFixture, AnIncompleteIdTagIsToldInPlainText)
{
    CEmulatedConsoleConfig config;
    config.idTag = {0, 0, 0, 0, 0, 0};
    AddConsole("VR-2200 A", config);
    CApplication& application = Application();
    application.setPrompt(&m_prompt);
    ASSERT_TRUE(Run([&] { return !Warnings().empty() && !application.isSearching(); }));
    EXPECT_TRUE(QuitByTest());
    const auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message.title, QStringLiteral("Warning"));
    EXPECT_TRUE(warnings[0].message.text.endsWith(
        QStringLiteral(" has an incomplete ID tag.\nPlease contact ORVANT support.")));
    EXPECT_FALSE(warnings[0].message.richText);
}

TEST_F(CApplicationFixture, ClosingTheRealWarningBoxBeforeTheMainWindowDoesNotQuit)
{
    AddConsole("VR-2200 A", OldFirmware());
    CApplication& application = Application();
    int lastWindowClosed = 0;
    QObject::connect(&application, &QGuiApplication::lastWindowClosed, [&] { ++lastWindowClosed; });
    QString boxText;
    ASSERT_TRUE(Run([&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box && box->windowTitle() == QStringLiteral("Warning")) {
            boxText = box->text();
            box->button(QMessageBox::Ok)->click();
        }
        return !boxText.isEmpty() && !application.isSearching() && application.mainWindow()->isVisible();
    }));
    EXPECT_TRUE(QuitByTest()) << "the program quit by itself";
    EXPECT_EQ(lastWindowClosed, 0);
    EXPECT_TRUE(boxText.contains(QStringLiteral("Current version: 1.49")));
}

// A file named like an image on the command line that the program cannot
// read, a text file or a FIFO (which would hold the start-up until some
// other program wrote to it): the program comes up and says
// "Invalid OFI file.". The warning is raised while the program starts,
// before its main window is up: it waits for the main window and shows once
// that is visible, never before, where the main window coming up would
// cover it.
struct CCommandLineFileCase
{
    const char* name;
    bool fifo;
};
void PrintTo(const CCommandLineFileCase& c, std::ostream* out) { *out << c.name; }

class CCommandLineFile : public CApplicationFixture, public testing::WithParamInterface<CCommandLineFileCase>
{
};

TEST_P(CCommandLineFile, IsSaidToBeInvalidOnceTheMainWindowShows)
{
    AddConsole("VR-2200 A");
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString path = files.filePath(QString::fromLatin1(GetParam().name) + QStringLiteral(".ofi"));
    std::optional<CFifoWatch> fifo;
    if (GetParam().fifo) {
        fifo.emplace(path);
        ASSERT_TRUE(fifo->Made());
    } else {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a firmware image\n");
    }
    AddArgument(path.toStdString());
    CApplication& application = Application();

    // Every show of the warning, with whether the main window was visible then.
    class CWarningShows : public QObject
    {
    public:
        explicit CWarningShows(CApplication& application) : m_application(application) {}
        std::vector<bool> mainWindowVisible;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            const auto* box = qobject_cast<QMessageBox*>(watched);
            if (event->type() == QEvent::Show && box && box->windowTitle() == QStringLiteral("Warning")
                && box->text() == QStringLiteral("Invalid OFI file."))
                mainWindowVisible.push_back(m_application.mainWindow()->isVisible());
            return false;
        }

    private:
        CApplication& m_application;
    } shows(application);
    application.installEventFilter(&shows);
    EXPECT_TRUE(Run([&] { return !shows.mainWindowVisible.empty() && application.mainWindow()->isVisible(); }));
    application.removeEventFilter(&shows);
    EXPECT_EQ(shows.mainWindowVisible, std::vector<bool>{true}) << "the warning showed before the main window";
    if (fifo) {
        EXPECT_EQ(fifo->Released(), 0) << "the start-up was held by the FIFO";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CCommandLineFile,
                         testing::Values(CCommandLineFileCase{"notes", false}, CCommandLineFileCase{"pipe", true}),
                         [](const testing::TestParamInfo<CCommandLineFileCase>& info) {
                             return info.param.fifo ? std::string("Fifo") : std::string("TextFile");
                         });

TEST_F(CApplicationFixture, TheProgramsConsoleParametersAnnounceTheirChanges)
{
    Application();
    // The program's factory is installed before the application object, so
    // the parameters its main window registered carry the program's event
    // generator, which announces the meter decay rate.
    constexpr int kMeterDecayRate = 14;
    CEventQueue queue(0x0BADF00D);
    RecordingReceiver receiver;
    ASSERT_EQ(queue.AddReceiver(&receiver, kEventClassParmChanged), 0);
    const CRefHandle<CParm> decay = GetParmRegistry().GetParm(kMeterDecayRate);
    ASSERT_TRUE(decay);
    decay->SetInt(CIndex(0), 120);
    queue.DispatchAllEvents();
    EXPECT_EQ(receiver.CountOfClass(kEventClassParmChanged), 1u);
    queue.RemoveReceiver(&receiver, kEventClassParmChanged);
}

TEST_F(CApplicationFixture, QuittingEndsTheEventQueueThreadAndRetiresTheMidiManager)
{
    AddConsole("VR-2200 A");
    CApplication& application = Application();
    // Sampled while the program runs: leaving the event loop ends the queue's thread.
    bool queueListed = false;
    ASSERT_TRUE(Run([&] {
        queueListed = GetEventQueueList().FindQueue(kMainEventQueueId) != nullptr;
        return !application.isSearching() && application.activeSenseDevice() == 0;
    }));
    ASSERT_TRUE(queueListed);
    EndApplication();
    // The main window outlives the application; its queue's thread does not.
    EXPECT_EQ(GetEventQueueList().FindQueue(kMainEventQueueId), nullptr);
    EXPECT_EQ(GetMidiManager().GetInputDeviceCount(), 0) << "no manager is made again after quit";
}

TEST_F(CApplicationFixture, TimeCodeIsIgnoredWhileTheConsolesAreSearchedAndShownAfter)
{
    CEmulatedConsoleConfig config;
    config.streams.timecodeIntervalMicroseconds = 100'000;
    const int time[4] = {1, 2, 3, 4};
    std::copy(std::begin(time), std::end(time), config.streams.timecode);
    AddConsole("VR-2200 A", config);
    CApplication& application = Application();
    bool searchSeen = false;
    bool ignoredWhileSearching = true;
    ASSERT_TRUE(Run([&] {
        const CTimecodeWindow* window = application.mainWindow()->timecodeWindow();
        const std::u16string shown = window->mtcUnit()->ToString(false);
        if (application.isSearching()) {
            searchSeen = true;
            ignoredWhileSearching = ignoredWhileSearching && !window->IsMtcInputEnabled() && shown == u"00:00:00:00";
            return false;
        }
        return window->IsMtcInputEnabled() && shown == u"01:02:03:04";
    }));
    EXPECT_TRUE(searchSeen);
    EXPECT_TRUE(ignoredWhileSearching);
}

namespace {

// What the main window made of each time code switch the jobs posted to it:
// the switch's value and the MIDI time code receiver's state once the window
// has handled it.
class CMtcSwitchLog : public QObject
{
public:
    explicit CMtcSwitchLog(CMainWindow& window)
        : m_window(window)
    {
        window.installEventFilter(this);
    }

    std::vector<std::pair<int, bool>> switches;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == CProjectEvent::TypeOf(CProjectEvent::kMtcInput)) {
            const int value = static_cast<const CProjectEvent*>(event)->GetValue();
            // Queued after the delivery under way: the window's handling has run by then.
            QMetaObject::invokeMethod(
                &m_window,
                [this, value] { switches.emplace_back(value, m_window.timecodeWindow()->IsMtcInputEnabled()); },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    CMainWindow& m_window;
};

const CProgressWidget* ShownProgressWindow(const QString& title)
{
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (const auto* progress = qobject_cast<const CProgressWidget*>(widget);
            progress && progress->isVisible() && progress->windowTitle() == title)
            return progress;
    return nullptr;
}

} // namespace

TEST_F(CApplicationFixture, ABackupListsItsArchiveAndSwitchesTimeCodeOffAndOnAgainWithoutARefreshByHand)
{
    AddConsole("VR-2200 A", OneProjectCard("SONG A", 5000, 0x5A));
    CApplication& application = Application();
    CMainWindow& window = *application.mainWindow();
    window.setSkipConf(true);
    CMtcSwitchLog mtc(window);
    QString completion;
    ASSERT_TRUE(RunBackupAll([&] {
        if (const CProgressWidget* progress = ShownProgressWindow(QStringLiteral("Backup Project")))
            completion = progress->findChild<QLabel*>()->text();
        const bool listed = !window.hostBrowser()->listView()
                                 ->findItems(QStringLiteral("SONG A.opi"), Qt::MatchExactly | Qt::MatchRecursive, 0)
                                 .isEmpty();
        return listed && !mtc.switches.empty() && mtc.switches.back().first == 1;
    })) << "the archive row did not appear; the progress window said: " << completion.toStdString();
    EXPECT_TRUE(QFileInfo::exists(window.hostFolder() + QStringLiteral("SONG A.opi")));
    // The home folder is the binary's: a later run of this case would be asked
    // about replacing the archive.
    QFile::remove(window.hostFolder() + QStringLiteral("SONG A.opi"));
    // Off when the backup starts, on again when it ends; the receiver follows each.
    ASSERT_GE(mtc.switches.size(), 2u);
    EXPECT_EQ(mtc.switches.front(), std::make_pair(0, false));
    EXPECT_EQ(mtc.switches.back(), std::make_pair(1, true));
    for (const auto& [value, enabled] : mtc.switches)
        EXPECT_EQ(enabled, value != 0);
}

namespace {

// A job started after a cancelled backup, and the caption its window shows.
struct CJobAfterCancel
{
    const char* name;
    const char* caption;
    std::function<void(tToken, const QString& folder)> start;
};

// An archive as a backup of the project SONG B makes it: another project than
// the card's, so that nothing asks about overwriting it.
void MakeArchive(const QString& folder)
{
    const QString project = QStringLiteral("ORVANT_VR-2200/bank001/SONG B");
    ASSERT_TRUE(QDir(folder).mkpath(project));
    QFile song(folder + QLatin1Char('/') + project + QStringLiteral("/song.prj"));
    ASSERT_TRUE(song.open(QIODevice::WriteOnly));
    song.write(QByteArray(3000, 'b'));
    song.close();
    QProcess tar;
    tar.start(QStringLiteral("tar"),
              {QStringLiteral("-cf"), folder + QStringLiteral("/SONG B.opi"), QStringLiteral("-C"), folder, project});
    ASSERT_TRUE(tar.waitForFinished(30000));
    ASSERT_EQ(tar.exitCode(), 0);
}

void PrintTo(const CJobAfterCancel& job, std::ostream* out) { *out << job.name; }

class CancelledBackupThen : public CApplicationFixture, public testing::WithParamInterface<CJobAfterCancel>
{
};

} // namespace

// The job windows are the application's own: after the user cancels a
// backup, the next job's window is titled for that job, not "Backup Project".
TEST_P(CancelledBackupThen, TheNextJobsWindowHasItsOwnCaption)
{
    AddConsole("VR-2200 A", OneProjectCard("SONG A", 400'000, 0x5A));
    CApplication& application = Application();
    CMainWindow& window = *application.mainWindow();
    window.setSkipConf(true);
    QTemporaryDir archives;
    MakeArchive(archives.path());
    const CModalDialogAnswer<CDeleteDialog> confirm([](CDeleteDialog& dialog) { dialog.accept(); });
    enum class EStep { kCancel, kEnded, kStarted } step = EStep::kCancel;
    QStringList titles;
    ASSERT_TRUE(RunBackupAll([&] {
        const tToken token = window.cardList()->mixerToken();
        const CProjectManagerData* data = GetProjectManager().DataForMixer(token);
        if (step == EStep::kCancel) {
            if (const CProgressWidget* backup = ShownProgressWindow(QStringLiteral("Backup Project"))) {
                backup->findChild<QPushButton*>()->click();
                step = EStep::kEnded;
            }
        } else if (step == EStep::kEnded) {
            if (!data || data->State() != CProjectManagerData::kIdle || data->IsBusy())
                return false;
            // Dismissed as the user would, with its OK.
            if (const CProgressWidget* backup = ShownProgressWindow(QStringLiteral("Backup Project")))
                backup->findChild<QPushButton*>()->click();
            step = EStep::kStarted;
            GetParam().start(token, archives.path());
        } else {
            titles.clear();
            for (const QWidget* widget : QApplication::topLevelWidgets())
                if (const auto* progress = qobject_cast<const CProgressWidget*>(widget); progress && progress->isVisible())
                    titles.append(progress->windowTitle());
            return ShownProgressWindow(QString::fromLatin1(GetParam().caption)) != nullptr;
        }
        return false;
    })) << "shown: " << titles.join(QStringLiteral(", ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, CancelledBackupThen,
    testing::Values(
        CJobAfterCancel{"Restore", "Restore Project",
                        [](tToken token, const QString& folder) {
                            GetProjectManager().RestoreProjects(token, {folder + QStringLiteral("/SONG B.opi")});
                        }},
        CJobAfterCancel{"Delete", "Deleting Project",
                        [](tToken token, const QString&) { GetProjectManager().DeleteProjects(token, {QStringLiteral("SONG A")}); }}),
    [](const testing::TestParamInfo<CJobAfterCancel>& info) { return std::string(info.param.name); });
