/*
 * Tests how the program's application object reacts to lost or stalled MIDI ports, firmware-update
 * events, card-information, resend and open events. Each case gets a new CApplication over two
 * consoles registered by TwoConsoles, with a RecordingPrompt standing in for the message boxes.
 * Deliver hands one event to that application from inside its event loop and reports whether the
 * program ended itself (exit code 0) or kept running (kStayed). SetUp must clear the settings and
 * unretire the MIDI manager before the application is built. TearDown detaches the prompt before
 * the application is destroyed.
 */
#include "Brevint/app/CApplication.h"
#include "Brevint/cardlist/CCFListView.h"
#include "Brevint/mainwindow/CMainWindow.h"
#include "link/CMidiManager.h"
#include "link/CMidiPortEvent.h"
#include "link/CMixerRegistry.h"
#include "link/CProjectEvent.h"
#include "tests/Brevint/appevents/ApplicationArguments.h"
#include "tests/support/RecordingPrompt.h"
#include "tests/support/TwoConsoles.h"

#include <QSettings>
#include <QTimer>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace
{
// Exit code Deliver reports when the program did not quit; it must differ from the 0 the program's
// own ending gives in these cases.
constexpr int kStayed = 7;

// Filled by SetApplicationArguments before the cases run; every case's application is built from
// these same pointers.
int g_argc = 0;
char** g_argv = nullptr;

// Valid only while a case's m_application exists; the cast holds because that object is the
// process's only application.
CApplication& App()
{
    return *static_cast<CApplication*>(QCoreApplication::instance());
}

QSettings& Raw()
{
    static QSettings raw(QStringLiteral("orvant.example"), QStringLiteral("ORVANT Deskhand"));
    // Re-read on every call so keys the application wrote through its own settings object since
    // the last call are seen here.
    raw.sync();
    return raw;
}

// Delivers the event inside the application's event loop; the exit code the
// program chose, or kStayed when it went on running.
int Deliver(QEvent* event)
{
    QTimer stay;
    stay.setSingleShot(true);
    QObject::connect(&stay, &QTimer::timeout, [] { QCoreApplication::exit(kStayed); });
    // A zero timer runs only once exec below has started, so the event arrives inside the running
    // loop rather than before it.
    QTimer::singleShot(0, [&] {
        QCoreApplication::sendEvent(&App(), event);
        // sendEvent does not take ownership of the event, so it is freed here after its handling.
        delete event;
        // Started only after the handler returns: if the handler quit the loop, exec returns the
        // program's code before this timer fires. The timer is local, so a pending timeout cannot
        // quit a later case's loop.
        stay.start(300);
    });
    return QApplication::exec();
}

// Each case has an application of its own: a lost console or a finished
// update ends the program, whose application stays ending from then on.
class ApplicationEvents : public testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared and synced so a "/window/savesize" key found later can only have been saved by
        // this case's application.
        Raw().clear();
        Raw().sync();
        // What the previous case's application left: the MIDI manager its
        // end retired for good.
        UnretireMidiManager();
        m_application = std::make_unique<CApplication>(g_argc, g_argv);
        // The cases quit the event loop many times; the link stays up.
        QObject::disconnect(m_application.get(), &QCoreApplication::aboutToQuit, m_application.get(), nullptr);
        // Boxes go to the recorder instead of being shown, so a case can count and inspect them
        // without blocking the loop.
        App().setPrompt(&m_prompt);
        // The cases index both tokens directly, so anything other than exactly two consoles stops
        // the case here.
        m_tokens = TwoConsoles::Register();
        ASSERT_EQ(m_tokens.size(), 2u);
    }
    void TearDown() override
    {
        // Order matters: the prompt is detached and the application destroyed here explicitly,
        // because members are destroyed in reverse order and m_prompt would otherwise go before
        // m_application, which may still point at it or at a case's own prompt.
        App().mainWindow()->hide();
        TwoConsoles::Forget();
        App().setPrompt(nullptr);
        m_application.reset();
    }

    std::vector<RecordingPrompt::CRequest> Asked() const { return m_prompt.RequestsOf(RecordingPrompt::EKind::kAsk); }
    // Maps a console's token to the MIDI input device number the registry assigned it.
    static int InputOf(tToken token) { return GetMixerRegistry().InputDeviceOf(token); }

    std::unique_ptr<CApplication> m_application;
    RecordingPrompt m_prompt;
    std::vector<tToken> m_tokens;
};
} // namespace

void SetApplicationArguments(int argc, char** argv)
{
    g_argc = argc;
    g_argv = argv;
}

namespace
{
// While its box is up, the other console's input closes too.
class PromptWithASecondLoss : public RecordingPrompt
{
public:
    // Input device whose loss is sent from inside the first box; -1 means none is pending.
    int secondInput = -1;
    EButton Ask(const CMessage& message) override
    {
        // std::exchange resets the field before sending, so a nested Ask sends nothing more, and a
        // -1 afterwards proves the second loss went out.
        if (secondInput >= 0) {
            CMidiPortEvent second(0, 0, std::exchange(secondInput, -1));
            // Sent synchronously while the first loss is still being handled, so the application
            // sees a second loss during its box.
            QCoreApplication::sendEvent(&App(), &second);
        }
        return RecordingPrompt::Ask(message);
    }
};
} // namespace

TEST_F(ApplicationEvents, ALostConsoleInputShowsTheBoxOnceSavesAndEnds)
{
    PromptWithASecondLoss prompt;
    prompt.secondInput = InputOf(m_tokens[0]);
    App().setPrompt(&prompt);
    // Losing the second console's input, and then the first's during the box, still yields one
    // box, a save and exit code 0.
    EXPECT_EQ(Deliver(new CMidiPortEvent(0, 0, InputOf(m_tokens[1]))), 0);
    EXPECT_EQ(prompt.secondInput, -1) << "the second loss was not delivered";
    const auto asked = prompt.RequestsOf(RecordingPrompt::EKind::kAsk);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].message.text, QStringLiteral("Brevint lost communication with mixer."));
    EXPECT_EQ(asked[0].message.title, QStringLiteral("Brevint"));
    EXPECT_EQ(asked[0].message.icon, CPrompt::EIcon::kCritical);
    EXPECT_EQ(asked[0].message.buttons, std::vector<CPrompt::EButton>{CPrompt::EButton::kQuit});
    EXPECT_TRUE(Raw().contains(QStringLiteral("/window/savesize")));
    // -1 shows active sensing stopped when the program ended.
    EXPECT_EQ(App().activeSenseDevice(), -1);
}

// A console's output that stopped taking data (the MIDI layer gave up on it)
// is a console lost like one unplugged.
TEST_F(ApplicationEvents, AStalledConsoleOutputShowsTheBoxSavesAndEnds)
{
    EXPECT_EQ(Deliver(new CMidiPortEvent(0, kPortStalled, GetMixerRegistry().OutputDeviceOf(m_tokens[0]))), 0);
    const auto asked = Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].message.text, QStringLiteral("Brevint lost communication with mixer."));
    EXPECT_TRUE(Raw().contains(QStringLiteral("/window/savesize")));
}

TEST_F(ApplicationEvents, PortEventsThatAreNoLostConnection)
{
    const struct
    {
        const char* what;
        int first, direction, device;
    } cases[] = {
        {"first int not 0", 1, 0, InputOf(m_tokens[0])},
        {"an output", 0, 1, GetMixerRegistry().OutputDeviceOf(m_tokens[0])},
        {"no console's input", 0, 0, 55},
        {"no console's output stalled", 0, kPortStalled, 55},
    };
    // Each row is delivered in a fresh loop run; any of them ending the program or raising a box
    // fails that row by name.
    for (const auto& c : cases) {
        EXPECT_EQ(Deliver(new CMidiPortEvent(c.first, c.direction, c.device)), kStayed) << c.what;
        EXPECT_TRUE(Asked().empty()) << c.what;
    }
}

TEST_F(ApplicationEvents, WhileTheUpdaterIsBusyEveryConsolesPortsReopenSilently)
{
    CMidiManager& midi = GetMidiManager();
    // With the updater reported busy, a lost input reopens every console's ports instead of
    // raising the box.
    App().setFirmwareUpdateBusyQuery([] { return true; });
    for (const tToken token : m_tokens) {
        EXPECT_FALSE(midi.IsInputPortOpen(InputOf(token)));
        EXPECT_FALSE(midi.IsOutputPortOpen(GetMixerRegistry().OutputDeviceOf(token)));
    }
    EXPECT_EQ(Deliver(new CMidiPortEvent(0, 0, InputOf(m_tokens[0]))), kStayed);
    EXPECT_TRUE(Asked().empty());
    for (const tToken token : m_tokens) {
        EXPECT_TRUE(midi.IsInputPortOpen(InputOf(token)));
        EXPECT_TRUE(midi.IsOutputPortOpen(GetMixerRegistry().OutputDeviceOf(token)));
    }
    // Closes the ports this case reopened.
    midi.CloseAllPorts();
}

// The completed flag stays set for the rest of the run.
TEST_F(ApplicationEvents, FirmwareDoneShowsItsBoxSavesEndsAndLaterPortClosesAreNoLoss)
{
    EXPECT_EQ(Deliver(new CProjectEvent(CProjectEvent::kFirmwareUpdateDone, QStringLiteral("FirmwareUpdateDone"))), 0);
    const auto asked = Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].message.title, QStringLiteral("Firmware Update Completed"));
    EXPECT_EQ(asked[0].message.text, QStringLiteral("Completed Firmware update. Please restart BVT"));
    EXPECT_TRUE(Raw().contains(QStringLiteral("/window/savesize")));
    EXPECT_TRUE(App().firmwareCompleted());

    // After completion a port loss neither ends the program nor adds a box: the count stays at the
    // one from the update.
    EXPECT_EQ(Deliver(new CMidiPortEvent(0, 0, InputOf(m_tokens[0]))), kStayed);
    EXPECT_EQ(Asked().size(), 1u);
}

TEST_F(ApplicationEvents, CardInformationMakesOnlyTheFirstConsoleCurrent)
{
    CMainWindow& window = *App().mainWindow();
    ASSERT_TRUE(window.isHidden());
    // Card information for the second console, or for no console, sets no current mixer and leaves
    // the window hidden.
    EXPECT_EQ(Deliver(new CProjectEvent(CProjectEvent::kCardInfoDone, QStringLiteral("GotAllCFInfo"), 0, m_tokens[1])),
              kStayed);
    EXPECT_EQ(window.currentMixer(), kNoToken);
    EXPECT_TRUE(window.isHidden());
    EXPECT_EQ(Deliver(new CProjectEvent(CProjectEvent::kCardInfoDone, QStringLiteral("GotAllCFInfo"), 0, kNoToken)),
              kStayed);
    EXPECT_EQ(window.currentMixer(), kNoToken);

    // For the first console the window shows and takes it as current even though the text differs,
    // so the text does not decide.
    EXPECT_EQ(Deliver(new CProjectEvent(CProjectEvent::kCardInfoDone, QStringLiteral("Error out"), 0, m_tokens[0])),
              kStayed);
    EXPECT_EQ(window.currentMixer(), m_tokens[0]);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(ApplicationEvents, ResendRequestMarksTheConsoleNotReadyAndEmptiesOnlyTheCurrentList)
{
    CMainWindow& window = *App().mainWindow();
    window.setCurrentMixer(m_tokens[0]);
    // The item is owned by the card list tree, so the list counts one top-level entry until it is
    // emptied.
    new QTreeWidgetItem(window.cardList(), {QStringLiteral("CARD")});
    ASSERT_TRUE(GetMixerRegistry().IsMixerReady(m_tokens[1]));

    // A resend request for a console that is not current marks it not ready but leaves the card
    // list as it was.
    Deliver(new CProjectEvent(CProjectEvent::kFirmwareResendRequest, QStringLiteral("kFirmwareResendReq"), 0, m_tokens[1]));
    EXPECT_FALSE(GetMixerRegistry().IsMixerReady(m_tokens[1]));
    EXPECT_TRUE(GetMixerRegistry().IsMixerReady(m_tokens[0]));
    EXPECT_EQ(window.cardList()->topLevelItemCount(), 1);

    Deliver(new CProjectEvent(CProjectEvent::kFirmwareResendRequest, QStringLiteral("kFirmwareResendReq"), 0, m_tokens[0]));
    EXPECT_FALSE(GetMixerRegistry().IsMixerReady(m_tokens[0]));
    EXPECT_EQ(window.cardList()->topLevelItemCount(), 0);
}

TEST_F(ApplicationEvents, AnOpenEventTakesOnlyAFirmwareFile)
{
    const QString before = App().firmwareFile();
    // A path without an OFI extension leaves the firmware file unchanged.
    Deliver(new COpenEvent(QStringLiteral("/tmp/notes.txt")));
    EXPECT_EQ(App().firmwareFile(), before);
    Deliver(new COpenEvent(QStringLiteral("/tmp/NEW.OFI")));
    EXPECT_EQ(App().firmwareFile(), QStringLiteral("/tmp/NEW.OFI"));
}
