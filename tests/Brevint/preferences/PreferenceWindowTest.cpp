/*
 * Tests the preferences dialog against emulated MIDI devices built by CManagerHarness: its layout
 * and texts, the check boxes written to QSettings, the clock line and the Set Mixer Clock frame,
 * the transport popup, and the choice of MTC input port. Fixtures clear the stored settings and
 * add devices in a fixed order, so device indices match the k constants, then start the harness
 * before any window is built. MtcEventRecorder watches the application for posted MTC-port-changed
 * events, so cases can count how often a port switch was announced. The last fixture uses the
 * process-wide manager and registry instead of a harness, to save a port from one main window and
 * restore it in another.
 */
#include "Brevint/mainwindow/CMainWindow.h"
#include "Brevint/mainwindow/CMixerPopup.h"
#include "Brevint/preferences/CPreferenceWindow.h"
#include "Brevint/app/CSettings.h"
#include "Brevint/timecode/CTimecodeWindow.h"
#include "link/CMidiManager.h"
#include "link/CMixerRegistry.h"
#include "link/CProjectEvent.h"
#include "link/ConsoleClock.h"
#include "link/FrameCodec.h"
#include "tests/support/ManagerHarness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Opens the same organisation and application store that CSettings names, so cases read keys
// directly instead of through the classes under test.
QSettings RawSettings()
{
    return QSettings(QString::fromLatin1(CSettings::kOrganisation), QString::fromLatin1(CSettings::kApplication));
}

void ClearSettings()
{
    QSettings raw(QString::fromLatin1(CSettings::kOrganisation), QString::fromLatin1(CSettings::kApplication));
    raw.clear();
    // Sync writes the emptied store out at once, so a window built right after reads no key left
    // by an earlier case.
    raw.sync();
}

// The "MTCPortChanged" events posted to the application, as (value, token).
class MtcEventRecorder : public QObject
{
public:
    MtcEventRecorder()
    {
        // Whatever earlier cases left posted is not this case's.
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), CProjectEvent::TypeOf(CProjectEvent::kMtcPortChanged));
        // Filtering the application object catches events posted to it before it handles them; the
        // destructor removes the filter, so a recorder must not outlive the application.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~MtcEventRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Delivers what was posted so far.
    int Count()
    {
        // Only MTC-port-changed events addressed to the application are flushed, so the count also
        // includes posts made since the last call.
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), CProjectEvent::TypeOf(CProjectEvent::kMtcPortChanged));
        return m_count;
    }

    // Each matching event must carry the name MTCPortChanged, value 0 and no token; a mismatch
    // fails the current case, but the event is still counted.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() &&
            event->type() == CProjectEvent::TypeOf(CProjectEvent::kMtcPortChanged)) {
            const auto* project = static_cast<const CProjectEvent*>(event);
            EXPECT_EQ(project->Name().toStdString(), "MTCPortChanged");
            EXPECT_EQ(project->GetValue(), 0);
            EXPECT_EQ(project->GetToken(), kNoToken);
            ++m_count;
        }
        // Returning false passes the event on to the application as usual, so recording never
        // changes what the program sees.
        return false;
    }

private:
    // Matching events seen since construction; nothing resets it, so counts in a case are
    // cumulative.
    int m_count = 0;
};

// Builds a CLocalDateTime from six fields, so cases can feed fixed times to setTimeSource.
CLocalDateTime At(int year, int month, int day, int hour, int minute, int second)
{
    CLocalDateTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    return time;
}

// A console on device 0, then "MTC A", "MTC B" and "MTC Gone", whose open fails.
class PreferenceWindowTest : public testing::Test
{
protected:
    // The cases use each constant both as a combo position and as a device index, which works only
    // because SetUp adds the four inputs in this order.
    static constexpr int kConsoleInput = 0;
    static constexpr int kMtcA = 1;
    static constexpr int kMtcB = 2;
    static constexpr int kGone = 3;

    void SetUp() override
    {
        // Settings are cleared before anything is built, so nothing stored by an earlier case
        // changes the dialog's starting state.
        ClearSettings();
        harness.AddConsole();
        harness.AddEmptyPort("MTC A");
        harness.AddEmptyPort("MTC B");
        harness.AddVanishedPort("MTC Gone");
        // Start comes after every port is added; the assert checks that exactly one mixer was
        // found among the four inputs.
        harness.Start();
        ASSERT_EQ(harness.Registry().GetMixerCount(), 1);
        mainWindow = std::make_unique<CMainWindow>();
        // The dialog under test is a second CPreferenceWindow, parented to the main window but
        // bound to the harness's MIDI manager and registry.
        window = std::make_unique<CPreferenceWindow>(mainWindow.get(), Qt::Dialog, harness.Midi(), harness.Registry());
    }
    void TearDown() override
    {
        // The dialog is destroyed before its parent; otherwise the parent would delete its child
        // while the unique_ptr still held it.
        window.reset();
        mainWindow.reset();
    }

    void Choose(int position)
    {
        window->mtcPortCombo()->setCurrentIndex(position);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's pick, so
        // the signal is emitted by hand to reach the window's handler.
        emit window->mtcPortCombo()->activated(position);
    }
    // Whether the harness's MIDI manager has this input device open.
    bool IsOpen(int device) { return harness.Midi().IsInputPortOpen(device); }

    CManagerHarness harness;
    std::unique_ptr<CMainWindow> mainWindow;
    std::unique_ptr<CPreferenceWindow> window;
    // Constructed with the fixture, before SetUp runs, so it is already filtering while the
    // harness starts and the windows are built.
    MtcEventRecorder events;
};

TEST_F(PreferenceWindowTest, GroupsBoxesAndButtonsInOrder)
{
    // The main window's own dialog is checked for title, modality and parent; the fixture's dialog
    // is used for the contents.
    CPreferenceWindow& own = *mainWindow->preferenceWindow();
    EXPECT_EQ(own.windowTitle().toStdString(), "BVT: Preferences");
    EXPECT_EQ(own.objectName().toStdString(), "Setting/Preference");
    EXPECT_EQ(own.windowModality(), Qt::WindowModal);
    EXPECT_EQ(own.parentWidget(), mainWindow.get());
    EXPECT_TRUE(own.isHidden());

    std::vector<std::string> groups;
    // Only direct children are taken, in the order they were added, so the expected list also
    // fixes the order of the three groups.
    for (const QGroupBox* group : window->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        groups.push_back(group->title().toStdString());
    EXPECT_EQ(groups, (std::vector<std::string>{"Timecode / Transport", "Preferences", "Time Set"}));

    // Texts and ticks the boxes must show when no settings are stored, in the order they appear in
    // the Preferences group.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"Save Window Size and Position", true},
        {"Display splash image", false},
        {"Skip Confirmation for Backup and Restore", false},
        {"No Confirmation on Quit", true},
        {"Hide Progress Bar when complete (100%)", false},
    };
    std::vector<std::pair<std::string, bool>> boxes;
    // Index 1 relies on the group order checked just above.
    const QGroupBox* preferences = window->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly).at(1);
    for (const QCheckBox* box : preferences->findChildren<QCheckBox*>())
        boxes.emplace_back(box->text().toStdString(), box->isChecked());
    EXPECT_EQ(boxes, expected);

    EXPECT_EQ(window->mtcBox()->text().toStdString(), "MTC In:");
    EXPECT_FALSE(window->mtcBox()->isChecked());
    EXPECT_EQ(window->clockButton()->text().toStdString(), "Set Mixer Clock");
    EXPECT_EQ(window->closeButton()->text().toStdString(), "Close");
    EXPECT_TRUE(window->closeButton()->isDefault());
    EXPECT_NE(window->findChild<QLabel*>(), nullptr);

    window->show();
    // The dialog is still usable after Close, so hiding is what the click does here.
    window->closeButton()->click();
    EXPECT_TRUE(window->isHidden());
}

TEST_F(PreferenceWindowTest, BoxesStoredAtOnceWriteTheirKeysWhenClicked)
{
    // Each case pairs a box with its settings key and the main window getter that must mirror the
    // tick.
    const struct
    {
        QCheckBox* box;
        const char* key;
        bool (CMainWindow::*flag)() const;
    } cases[] = {
        {window->skipBox(), "/window/brconf", &CMainWindow::skipConfirmation},
        {window->quitBox(), "/window/quitcong", &CMainWindow::noQuitConfirmation},
        {window->hideBox(), "/window/hideprog", &CMainWindow::hideProgress},
    };
    for (const auto& c : cases) {
        // Two clicks per box cover both values, so a key that is only ever written as true would
        // fail the second round.
        for (int click = 0; click < 2; ++click) {
            c.box->click();
            // Read through a fresh QSettings, so the value must be stored at click time, not when
            // a window closes.
            EXPECT_EQ(RawSettings().value(QLatin1String(c.key)).toBool(), c.box->isChecked()) << c.key;
            EXPECT_EQ((mainWindow.get()->*c.flag)(), c.box->isChecked()) << c.key;
            // The main window ticks its own preferences' box too.
            EXPECT_EQ(RawSettings().contains(QLatin1String(c.key)), true);
        }
    }
    // These two only change the main window's flags; saving and quitting store them.
    window->saveBox()->click();
    window->splashBox()->click();
    EXPECT_FALSE(mainWindow->saveSize());
    EXPECT_TRUE(mainWindow->splash());
    // The main window's own dialog also shows splash ticked, although only the fixture's dialog
    // was clicked.
    EXPECT_TRUE(mainWindow->preferenceWindow()->splashBox()->isChecked());
    EXPECT_FALSE(RawSettings().contains(QStringLiteral("/window/savesize")));
    EXPECT_FALSE(RawSettings().contains(QStringLiteral("/window/splash")));
}

TEST_F(PreferenceWindowTest, ClockLineFromTheTimeSource)
{
    // Dates and hours are not padded while minutes and seconds take two digits, as 9:05:07 and
    // 0:00:00 show.
    const struct
    {
        CLocalDateTime time;
        const char* text;
    } cases[] = {
        {At(2007, 3, 5, 9, 5, 7), "2007/3/5, 9:05:07"},
        {At(2026, 12, 31, 0, 0, 0), "2026/12/31, 0:00:00"},
        {At(2010, 10, 10, 23, 59, 10), "2010/10/10, 23:59:10"},
    };
    for (const auto& c : cases) {
        window->setTimeSource([&] { return c.time; });
        // updateSystemTime formats whatever the installed source returns at the time of the call.
        window->updateSystemTime();
        EXPECT_EQ(window->clockLabel()->text().toStdString(), c.text);
    }

    // The main window's tick rewrites the line only while the window is shown.
    CPreferenceWindow& own = *mainWindow->preferenceWindow();
    own.setTimeSource([] { return At(2007, 3, 5, 9, 5, 7); });
    mainWindow->timerUpdate();
    // Before show the tick leaves the label empty, which also shows the label starts empty.
    EXPECT_TRUE(own.clockLabel()->text().isEmpty());
    own.show();
    mainWindow->timerUpdate();
    EXPECT_EQ(own.clockLabel()->text().toStdString(), "2007/3/5, 9:05:07");
    own.hide();
}

TEST(PreferenceClockTest, SetMixerClockGivesEveryConsoleOneDateAndTimeFrame)
{
    CManagerHarness harness;
    // A console, a plain port and a second console of another model, so the two consoles are not
    // adjacent devices.
    const int first = harness.AddConsole();
    harness.AddEmptyPort("MTC A");
    const int second = harness.AddConsole(CEmulatedConsoleConfig::VR4400());
    harness.Start();
    ASSERT_EQ(harness.Registry().GetMixerCount(), 2);
    // A parentless dialog bound to this harness; no main window is needed to set the mixer clock.
    CPreferenceWindow window(nullptr, Qt::Dialog, harness.Midi(), harness.Registry());
    window.setTimeSource([] { return At(2007, 3, 5, 9, 5, 7); });
    // Logs are cleared after start, so only frames caused by the click remain.
    for (const int device : {first, second})
        harness.Console(device).ClearLog();

    window.clockButton()->click();
    harness.Pump();
    for (const int device : {first, second}) {
        CEmulatedConsole& console = harness.Console(device);
        const std::vector<Bytes> frames = console.FramesOf(FrameByte::kSubGroupStream, ClockCommand::kSetDateTime);
        ASSERT_EQ(frames.size(), 1u) << device;
        ASSERT_EQ(frames[0].size(), static_cast<std::size_t>(kSetDateTimeLength));
        // For 2007/3/5 9:05:07 bytes 6 to 11 are 7, 3, 5, 9, 5, 7, the year being sent as 7.
        EXPECT_EQ(Bytes(frames[0].begin() + 6, frames[0].begin() + 12), (Bytes{7, 3, 5, 9, 5, 7}));
        // Bytes 12 to 14 carry the three letters PST.
        EXPECT_EQ(Bytes(frames[0].begin() + 12, frames[0].begin() + 15), (Bytes{'P', 'S', 'T'}));
        EXPECT_TRUE(console.BadFrames().empty());
        // One log entry per console means the click sent that one frame and nothing else to it.
        EXPECT_EQ(console.Log().size(), 1u);
    }
}

TEST_F(PreferenceWindowTest, MtcPortSwitchAndChoice)
{
    std::vector<std::string> names;
    for (int i = 0; i < window->mtcPortCombo()->count(); ++i)
        names.push_back(window->mtcPortCombo()->itemText(i).toStdString());
    // The combo lists every MIDI input in device order, the console's input included.
    EXPECT_EQ(names, (std::vector<std::string>{"VR-2200 Studio A", "MTC A", "MTC B", "MTC Gone"}));
    // With nothing stored, the dialog starts on position 0 and the registry on device 0.
    EXPECT_EQ(window->currentMtcPort(), kConsoleInput);
    EXPECT_EQ(harness.Registry().GetMtcInPort(), 0);

    // The console's own input cannot become the time code port.
    window->mtcBox()->click();
    // The tick itself holds, but no switch is announced.
    EXPECT_TRUE(window->isMtcInEnabled());
    EXPECT_EQ(events.Count(), 0);
    window->mtcBox()->click();
    EXPECT_TRUE(IsOpen(kConsoleInput)) << "unticking never closes a console's input";

    // Choosing while unticked only shows the entry; ticking opens it.
    Choose(kMtcA);
    EXPECT_FALSE(IsOpen(kMtcA));
    window->mtcBox()->click();
    EXPECT_TRUE(IsOpen(kMtcA));
    EXPECT_EQ(harness.Registry().GetMtcInPort(), kMtcA);
    // The switch to MTC A posted exactly one event.
    EXPECT_EQ(events.Count(), 1);

    // The console's input chosen while ticked puts "MTC A" back.
    Choose(kConsoleInput);
    EXPECT_EQ(window->currentMtcPortName().toStdString(), "MTC A");
    EXPECT_TRUE(IsOpen(kMtcA));
    EXPECT_TRUE(IsOpen(kConsoleInput));
    // Nothing changed, so nothing is posted.
    EXPECT_EQ(events.Count(), 1);

    // Switching while ticked closes MTC A, opens MTC B, moves the registry and posts one event.
    Choose(kMtcB);
    EXPECT_FALSE(IsOpen(kMtcA));
    EXPECT_TRUE(IsOpen(kMtcB));
    EXPECT_EQ(harness.Registry().GetMtcInPort(), kMtcB);
    EXPECT_EQ(events.Count(), 2);

    // A failed open falls back to the old port, reopened.
    Choose(kGone);
    EXPECT_TRUE(IsOpen(kMtcB));
    EXPECT_FALSE(IsOpen(kGone));
    EXPECT_EQ(window->currentMtcPortName().toStdString(), "MTC B");
    EXPECT_EQ(harness.Registry().GetMtcInPort(), kMtcB);
    // The failed attempt still posts an event, bringing the count to three.
    EXPECT_EQ(events.Count(), 3);

    // Unticking closes the port, keeps the registry's device and posts nothing.
    window->mtcBox()->click();
    EXPECT_FALSE(IsOpen(kMtcB));
    EXPECT_EQ(harness.Registry().GetMtcInPort(), kMtcB);
    EXPECT_EQ(events.Count(), 3);
    EXPECT_TRUE(IsOpen(kConsoleInput));

    // Ticking again reopens the entry shown.
    window->setMtcInEnabled(true);
    EXPECT_TRUE(IsOpen(kMtcB));
    EXPECT_EQ(events.Count(), 4);
}

TEST_F(PreferenceWindowTest, ChoosingWhileTheOldPortIsClosedOnlyReselectsIt)
{
    window->mtcBox()->click();
    ASSERT_TRUE(window->isMtcInEnabled());
    harness.Registry().SetMtcInPort(kMtcA); // not open
    // While ticked with the registry's port closed, a new pick is not opened: the combo returns to
    // the registry's port and nothing is posted.
    Choose(kMtcB);
    EXPECT_EQ(window->currentMtcPort(), kMtcA);
    EXPECT_FALSE(IsOpen(kMtcA));
    EXPECT_FALSE(IsOpen(kMtcB));
    EXPECT_EQ(events.Count(), 0);
}

TEST_F(PreferenceWindowTest, ChoosingAPortLeavesTheConsolesInputOpen)
{
    // The registry's port starts as device 0, here the console's input.
    window->mtcBox()->click();
    Choose(kMtcA);
    EXPECT_TRUE(IsOpen(kMtcA));
    // Moving the registry off device 0 leaves that input open, since it belongs to the console.
    EXPECT_TRUE(IsOpen(kConsoleInput));
    EXPECT_EQ(harness.Registry().GetMtcInPort(), kMtcA);
    EXPECT_EQ(events.Count(), 1);
}

TEST(PreferenceMtcTest, EverySecondConsolesInputIsRefusedToo)
{
    CManagerHarness harness;
    harness.AddConsole();
    // AddEmptyPort returns the device index, used below as the combo position too.
    const int mtc = harness.AddEmptyPort("MTC A");
    const int second = harness.AddConsole(CEmulatedConsoleConfig::VR4400());
    harness.Start();
    ASSERT_EQ(harness.Registry().GetMixerCount(), 2);
    MtcEventRecorder events;
    CPreferenceWindow window(nullptr, Qt::Dialog, harness.Midi(), harness.Registry());
    // The position is set without emitting activated, then the tick opens the port shown.
    window.mtcPortCombo()->setCurrentIndex(mtc);
    window.mtcBox()->click();
    ASSERT_TRUE(harness.Midi().IsInputPortOpen(mtc));
    ASSERT_EQ(events.Count(), 1);

    // The second console's input, picked while ticked, is refused like the first: the combo
    // returns to MTC A and no event is posted.
    window.mtcPortCombo()->setCurrentIndex(second);
    emit window.mtcPortCombo()->activated(second);
    EXPECT_EQ(window.currentMtcPort(), mtc);
    EXPECT_TRUE(harness.Midi().IsInputPortOpen(mtc));
    EXPECT_TRUE(harness.Midi().IsInputPortOpen(second));
    EXPECT_EQ(harness.Registry().GetMtcInPort(), mtc);
    EXPECT_EQ(events.Count(), 1);

    // The registry's port is refreshed into the list; a console's is not selected.
    window.mtcPortCombo()->setCurrentIndex(0);
    // With the registry on MTC A, refreshing moves the combo from position 0 back to that port.
    window.refreshMtcPorts();
    EXPECT_EQ(window.currentMtcPort(), mtc);
    harness.Registry().SetMtcInPort(second);
    window.refreshMtcPorts();
    // With the registry on a console's input, the refresh falls back to position 0.
    EXPECT_EQ(window.currentMtcPort(), 0);
}

TEST(PreferenceMtcTest, NoMidiInputAtAllIsSafe)
{
    CManagerHarness harness;
    harness.Start();
    MtcEventRecorder events;
    CPreferenceWindow window(nullptr, Qt::Dialog, harness.Midi(), harness.Registry());
    // With no inputs at all, the combo is empty and both controls are disabled.
    EXPECT_EQ(window.mtcPortCombo()->count(), 0);
    EXPECT_FALSE(window.mtcBox()->isEnabled());
    EXPECT_FALSE(window.mtcPortCombo()->isEnabled());
    // -1 stands for no port; mtcPortAt gives -1 for position 0 of the empty list while
    // mtcPortPosition gives 0 for device 0.
    EXPECT_EQ(window.currentMtcPort(), -1);
    EXPECT_EQ(window.mtcPortAt(0), -1);
    EXPECT_EQ(window.mtcPortPosition(0), 0);

    // Each entry point is called with nothing to act on; the case expects no crash, no name and no
    // posted event.
    window.setMtcInEnabled(true);
    window.mtcInPortSelected(0);
    window.selectMtcPort(0);
    window.refreshMtcPorts();
    window.setMtcInEnabled(false);
    EXPECT_TRUE(window.currentMtcPortName().isEmpty());
    EXPECT_EQ(events.Count(), 0);
}

TEST(PreferenceTransportTest, PopupListsTheConsolesAndHandsTheChoiceToTheMainWindow)
{
    CManagerHarness harness;
    harness.AddConsole();
    harness.AddConsole(CEmulatedConsoleConfig::VR4400());
    harness.Start();
    // The registry's token order is the order the popup must list.
    const std::vector<tToken> tokens = harness.Registry().GetMixerTokens();
    ASSERT_EQ(tokens.size(), 2u);
    CMainWindow mainWindow;
    CPreferenceWindow window(&mainWindow, Qt::Dialog, harness.Midi(), harness.Registry());
    CMixerPopup* popup = window.transportPopup();

    // Row 2 of the first group: the caption, then the popup.
    const QGroupBox* group = window.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly).at(0);
    const auto* grid = qobject_cast<const QGridLayout*>(group->layout());
    ASSERT_NE(grid, nullptr);
    // itemAtPosition is zero-based, so row 1 is the group's second row, with the caption in column
    // 0 and the popup in column 1.
    const auto* caption = qobject_cast<const QLabel*>(grid->itemAtPosition(1, 0)->widget());
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text().toStdString(), "Transport:");
    EXPECT_EQ(grid->itemAtPosition(1, 1)->widget(), popup);

    // Filled when shown, in token order.
    EXPECT_EQ(popup->count(), 0);
    window.show();
    ASSERT_EQ(popup->count(), 2);
    for (std::size_t i = 0; i < tokens.size(); ++i)
        EXPECT_EQ(popup->itemText(static_cast<int>(i)).toStdU16String(), harness.Registry().DisplayNameOf(tokens[i]));

    popup->setCurrentIndex(1);
    // Activating row 1 hands the second token to the main window's timecode window.
    emit popup->activated(1);
    EXPECT_EQ(mainWindow.timecodeWindow()->TargetMixer(), tokens[1]);

    window.setTransportTarget(tokens[0]);
    EXPECT_EQ(popup->currentIndex(), 0);
    EXPECT_EQ(window.transportTarget(), tokens[0]);
    // An unknown console leaves the popup as it is but is remembered.
    window.setTransportTarget(tokens[1] + 7);
    EXPECT_EQ(popup->currentIndex(), 0);
    EXPECT_EQ(window.transportTarget(), tokens[1] + 7);
    // Remembering an unknown target does not pass it to the timecode window, which keeps the
    // second token.
    EXPECT_EQ(mainWindow.timecodeWindow()->TargetMixer(), tokens[1]);
    // The refresh after the search refills the popup and keeps the console shown.
    window.refreshMtcPorts();
    EXPECT_EQ(popup->count(), 2);
    EXPECT_EQ(popup->currentIndex(), 0);
}

// The process-wide manager of this binary lists "MTC A" and "MTC B".
class MtcPortSettingsTest : public testing::Test
{
protected:
    // Settings, open ports and the registry's port outlive a single case, so each case resets them
    // all before starting.
    void SetUp() override
    {
        ClearSettings();
        GetMidiManager().CloseAllPorts();
        GetMixerRegistry().SetMtcInPort(0);
    }
    // Ports are closed again so the next case starts with none open.
    void TearDown() override { GetMidiManager().CloseAllPorts(); }
};

TEST_F(MtcPortSettingsTest, PortRoundTripsThroughARestart)
{
    {
        // The first main window lives only in this block, so it is destroyed before the stored
        // keys are read.
        CMainWindow first;
        CPreferenceWindow& preferences = *first.preferenceWindow();
        // Position 1 holds the port later stored under the name MTC B.
        preferences.mtcPortCombo()->setCurrentIndex(1);
        preferences.setMtcInEnabled(true);
        ASSERT_TRUE(GetMidiManager().IsInputPortOpen(1));
        CSettings settings;
        // Saving is explicit: the case calls saveMtcPortSettings with a fresh CSettings.
        first.saveMtcPortSettings(settings);
    }
    // The tick, the port name and the device index go under separate keys; num holds device index
    // 1.
    EXPECT_TRUE(RawSettings().value(QStringLiteral("/mtcport/enabled0")).toBool());
    EXPECT_EQ(RawSettings().value(QStringLiteral("/mtcport/lastused")).toString().toStdString(), "MTC B");
    EXPECT_EQ(RawSettings().value(QStringLiteral("/mtcport/num")).toInt(), 1);

    // Closing every port and resetting the registry makes the restore start from nothing.
    GetMidiManager().CloseAllPorts();
    GetMixerRegistry().SetMtcInPort(0);
    CMainWindow second;
    // With name and index matching a present device, restoring moves the registry, shows the name,
    // ticks the box and opens the port.
    second.restoreMtcPort();
    EXPECT_EQ(GetMixerRegistry().GetMtcInPort(), 1);
    EXPECT_EQ(second.preferenceWindow()->currentMtcPortName().toStdString(), "MTC B");
    EXPECT_TRUE(second.preferenceWindow()->isMtcInEnabled());
    EXPECT_TRUE(GetMidiManager().IsInputPortOpen(1));
}

TEST_F(MtcPortSettingsTest, UntickedOrRenamedPortStaysClosed)
{
    {
        CMainWindow first;
        CSettings settings;
        // Saved untouched, so the tick is stored as false and no port name is written.
        first.saveMtcPortSettings(settings);
    }
    // The default of true would make the check fail if the key were absent, so it shows false was
    // actually stored.
    EXPECT_FALSE(RawSettings().value(QStringLiteral("/mtcport/enabled0"), true).toBool());
    EXPECT_FALSE(RawSettings().contains(QStringLiteral("/mtcport/lastused")));

    // A stored port whose device now has another name is not taken.
    CSettings().SetLastMtcPort(QStringLiteral("MTC Old"), 1);
    // The tick is stored as true, so only the name mismatch keeps the port closed.
    CSettings().SetMtcPortEnabled(true, 0);
    CMainWindow second;
    second.restoreMtcPort();
    EXPECT_FALSE(second.preferenceWindow()->isMtcInEnabled());
    EXPECT_EQ(GetMixerRegistry().GetMtcInPort(), 0);
    // Neither device 0 nor device 1 is opened.
    EXPECT_FALSE(GetMidiManager().IsInputPortOpen(0));
    EXPECT_FALSE(GetMidiManager().IsInputPortOpen(1));
}

} // namespace
