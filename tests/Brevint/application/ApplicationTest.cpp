#include "tests/Brevint/application/ApplicationFixture.h"

#include "Brevint/CApplication.h"
#include "Brevint/CMainWindow.h"
#include "Brevint/CTimecodeWindow.h"
#include "OWidgets/TimeUnit/CMTCTimeUnit.h"
#include "core/CEventQueue.h"
#include "core/CEventQueueList.h"
#include "core/CParmRegistry.h"
#include "link/CMidiManager.h"
#include "link/EventQueueId.h"
#include "tests/support/RecordingPrompt.h"
#include "tests/support/RecordingReceiver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <algorithm>
#include <iterator>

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
