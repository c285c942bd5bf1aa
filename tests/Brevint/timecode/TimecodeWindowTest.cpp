/*
 * Tests the timecode window against two emulated consoles behind a link harness. It covers which
 * console receives transport commands, how the lamps follow that console's status, when the status
 * receiver exists, how incoming time code reaches the display, and how big mode keeps its own
 * size. Set-up clears the global transport status, runs a search that must find two consoles,
 * marks it online and only then builds the window. Tear-down destroys the window before checking
 * that the harness saw no bad frames. Logs are pumped and cleared so each check sees only frames
 * sent after it.
 */
#include "Brevint/timecode/CTimecodeWindow.h"
#include "OWidgets/CTimecodeDisplay.h"
#include "OWidgets/CTransport.h"
#include "OWidgets/CTransportButton.h"
#include "OWidgets/CTransportStatusBinding.h"
#include "core/CEventQueue.h"
#include "core/CParmRegistry.h"
#include "link/CMTCReceiver.h"
#include "link/CMixerRegistry.h"
#include "link/ConsoleParameters.h"
#include "tests/support/LinkHarness.h"
#include "timecode/CMTCTimeUnit.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using NOrvant::CTransport;

namespace
{
// Builds the expected command frame; only the command byte and its checksum vary, and both come
// from the cases.
Bytes Command(std::uint8_t code, std::uint8_t checksum)
{
    return {0xF0, 0x4E, 0x7F, 0x21, 0x01, 0x1A, code, checksum, 0xF7};
}

void ClearTransportStatus()
{
    // Registers the console parameters first so the lookup finds the status parameter, then zeroes
    // it for every console slot. Both set-up and tear-down call it, since the registry is global.
    RegisterConsoleParameters();
    for (std::uint16_t i = 0; i < kConsoleSlots; ++i)
        GetParmRegistry().GetParm(kParmTransportStatus)->SetInt(CIndex(i), 0);
}

// The window over two emulated consoles that the search found.
class TimecodeWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearTransportStatus();
        link.AddConsole(CEmulatedConsoleConfig::VR4400());
        link.AddConsole(CEmulatedConsoleConfig());
        link.Start();
        link.RunSearch();
        ASSERT_EQ(link.Registry().GetMixerCount(), 2);
        link.Registry().SetSearchState(kSearchStateOnline);
        // Built only after the registry holds both consoles and is online.
        window = std::make_unique<CTimecodeWindow>(nullptr, Qt::Window, link.Registry(), link.Queue().GetId());
        // Discards what set-up itself sent, so tests see only their own frames.
        ClearLogs();
    }
    void TearDown() override
    {
        window.reset();
        EXPECT_EQ(link.BadFrameCount(), 0);
        ClearTransportStatus();
    }

    void ClearLogs()
    {
        // Pumped first so frames still in transit land in the logs before they are cleared.
        link.Pump();
        link.Console(0).ClearLog();
        link.Console(1).ClearLog();
    }

    // Lets everything sent arrive and every answer reach the lamps.
    void Settle()
    {
        link.Pump();
        // Delivers only the posted transport status events, which are what update the lamps.
        QCoreApplication::sendPostedEvents(nullptr, CTransportStatusEvent::kType);
    }

    std::vector<Bytes> CommandsTo(int device)
    {
        link.Pump();
        // Pumps first so frames in transit are counted, then filters the console's log by the two
        // given bytes.
        return link.Console(device).FramesOf(0x01, 0x1A);
    }

    bool Lit(int id) const { return window->transport()->Button(id)->isChecked(); }
    void Click(int id) { QTest::mouseClick(window->transport()->Button(id), Qt::LeftButton); }
    tToken Token(int device) { return link.Registry().TokenOfOutputDevice(device); }

    CLinkHarness link;
    std::unique_ptr<CTimecodeWindow> window;
};

TEST_F(TimecodeWindowTest, ShowingAsksTheFirstConsoleForItsStatus)
{
    // With no target set, the window targets console 0. It sends it one or more status requests,
    // all the same frame, and sends nothing to console 1.
    window->show();
    EXPECT_EQ(window->TargetMixer(), Token(0));
    const std::vector<Bytes> sent = CommandsTo(0);
    ASSERT_FALSE(sent.empty());
    for (const Bytes& frame : sent)
        EXPECT_EQ(frame, Command(0x1F, 0x14));
    EXPECT_TRUE(CommandsTo(1).empty());
}

TEST_F(TimecodeWindowTest, EachButtonSendsItsCommand)
{
    window->show();
    ClearLogs();
    const struct
    {
        int button;
        std::uint8_t code;
        std::uint8_t checksum;
    } cases[] = {
        {CTransport::kRTZ, 0x68, 0x63},  {CTransport::kRewind, 0x20, 0x2B}, {CTransport::kFF, 0x21, 0x2A},
        {CTransport::kStop, 0x22, 0x29}, {CTransport::kPlay, 0x23, 0x28},   {CTransport::kRecord, 0x24, 0x2F},
    };
    // Each click must send exactly one frame to console 0; clearing the logs between clicks keeps
    // one button's frame from counting for the next.
    for (const auto& c : cases) {
        Click(c.button);
        const std::vector<Bytes> sent = CommandsTo(0);
        ASSERT_EQ(sent.size(), 1u) << "button " << c.button;
        EXPECT_EQ(sent[0], Command(c.code, c.checksum)) << "button " << c.button;
        ClearLogs();
    }
    EXPECT_TRUE(CommandsTo(1).empty());
}

TEST_F(TimecodeWindowTest, NothingIsSentWithoutAConsoleToSendTo)
{
    // Three ways to have no console: search offline, a target token that is not registered, and a
    // restarted search.
    link.Registry().SetSearchState(kSearchStateOffline);
    window->show();
    Click(CTransport::kPlay);
    EXPECT_TRUE(CommandsTo(0).empty());
    EXPECT_TRUE(CommandsTo(1).empty());

    // A target that is not, or no longer, a registered console.
    link.Registry().SetSearchState(kSearchStateOnline);
    window->SetTargetMixer(0x7FFF);
    Click(CTransport::kPlay);
    EXPECT_TRUE(CommandsTo(0).empty());
    EXPECT_TRUE(CommandsTo(1).empty());

    window->SetTargetMixer(Token(0));
    ClearLogs();
    link.Registry().RestartSearch();
    Click(CTransport::kPlay);
    EXPECT_TRUE(CommandsTo(0).empty());
}

TEST_F(TimecodeWindowTest, LampsFollowTheTargetWhileShown)
{
    window->show();
    link.Console(0).Streams().SetTransportStatus(0x02);
    Settle();
    EXPECT_TRUE(Lit(CTransport::kPlay));

    // Hidden: the console's changes no longer reach the lamps.
    window->hide();
    // Hiding drops the receiver, so the lamps keep their last state while the console changes.
    EXPECT_EQ(window->transportReceiver(), nullptr);
    link.Console(0).Streams().SetTransportStatus(0x04);
    Settle();
    EXPECT_TRUE(Lit(CTransport::kPlay));
    EXPECT_FALSE(Lit(CTransport::kStop));

    // Shown again, the status is asked for at once and shown.
    ClearLogs();
    window->show();
    // Showing again sends exactly one status request.
    EXPECT_EQ(CommandsTo(0), std::vector<Bytes>{Command(0x1F, 0x14)});
    Settle();
    EXPECT_TRUE(Lit(CTransport::kStop));
    EXPECT_FALSE(Lit(CTransport::kPlay));
}

TEST_F(TimecodeWindowTest, SecondConsoleAsTargetDrivesTheLamps)
{
    window->show();
    Settle();
    ClearLogs();
    // Switching target asks the new console for its status at once and sends nothing to the old
    // one.
    window->SetTargetMixer(Token(1));
    EXPECT_EQ(CommandsTo(1), std::vector<Bytes>{Command(0x1F, 0x14)});
    EXPECT_TRUE(CommandsTo(0).empty());

    link.Console(1).Streams().SetTransportStatus(0x10);
    Settle();
    EXPECT_TRUE(Lit(CTransport::kRewind));
    // After the switch, console 0's status no longer moves the lamps.
    link.Console(0).Streams().SetTransportStatus(0x02);
    Settle();
    EXPECT_TRUE(Lit(CTransport::kRewind));
    EXPECT_FALSE(Lit(CTransport::kPlay));

    ClearLogs();
    Click(CTransport::kStop);
    EXPECT_EQ(CommandsTo(1), std::vector<Bytes>{Command(0x22, 0x29)});
    EXPECT_TRUE(CommandsTo(0).empty());
}

TEST_F(TimecodeWindowTest, ConsoleThatDidNotStopLightsPlayAgain)
{
    link.Console(0).Streams().SetTransportStatus(0x02);
    link.Console(0).Streams().SetIgnoresTransportCommands(true);
    window->show();
    Settle();
    ASSERT_TRUE(Lit(CTransport::kPlay));
    // Stop lights at once, before any answer. The console ignores the command and keeps reporting
    // the play status, so within 5 seconds Play relights and Stop goes out.
    Click(CTransport::kStop);
    Settle();
    EXPECT_TRUE(Lit(CTransport::kStop));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Lit(CTransport::kPlay) && !Lit(CTransport::kStop); }, 5000));

    // A console that obeys: Record lights Record and Play, and they stay lit.
    link.Console(0).Streams().SetIgnoresTransportCommands(false);
    Click(CTransport::kRecord);
    Settle();
    EXPECT_TRUE(Lit(CTransport::kRecord));
    EXPECT_TRUE(Lit(CTransport::kPlay));
}

TEST_F(TimecodeWindowTest, TransportReceiverExistsExactlyWhileVisible)
{
    // Four routes to hidden, and each must drop the receiver. Because QWidget::hide and show are
    // not virtual, the static_cast calls the base version rather than the window's own.
    const struct
    {
        const char* how;
        void (*hide)(CTimecodeWindow&);
    } ways[] = {
        {"own hide", [](CTimecodeWindow& w) { w.hide(); }},
        {"QWidget::hide", [](CTimecodeWindow& w) { static_cast<QWidget&>(w).hide(); }},
        {"close", [](CTimecodeWindow& w) { w.close(); }},
        {"setVisible", [](CTimecodeWindow& w) { w.setVisible(false); }},
    };
    // No receiver exists before the first show.
    EXPECT_EQ(window->transportReceiver(), nullptr);
    for (const auto& way : ways) {
        static_cast<QWidget&>(*window).show();
        EXPECT_TRUE(window->isVisible()) << way.how;
        EXPECT_NE(window->transportReceiver(), nullptr) << way.how;
        way.hide(*window);
        EXPECT_FALSE(window->isVisible()) << way.how;
        EXPECT_EQ(window->transportReceiver(), nullptr) << way.how;
    }
}

TEST_F(TimecodeWindowTest, TimeCodeFromTheConsoleReachesTheDisplay)
{
    // Time code arrives without the window being shown.
    link.Console(0).Streams().SendFullFrame(1, 2, 3, 4);
    link.Pump();
    const std::u16string shown = window->mtcUnit()->ToString(false);
    EXPECT_EQ(std::string(shown.begin(), shown.end()), "01:02:03:04");
    // The display reports a change until grab() paints it, and that paint clears the flag.
    EXPECT_TRUE(window->display()->IsTimeChanged());
    window->display()->grab();
    EXPECT_FALSE(window->display()->IsTimeChanged());

    // With time code input disabled, a new frame leaves the display unchanged.
    window->SetMtcInputEnabled(false);
    link.Console(0).Streams().SendFullFrame(5, 6, 7, 8);
    link.Pump();
    EXPECT_FALSE(window->display()->IsTimeChanged());
}

TEST_F(TimecodeWindowTest, BigModeKeepsItsSize)
{
    window->show();
    const QSize normal = window->size();
    // BigSize starts out equal to the normal size.
    EXPECT_EQ(window->BigSize(), normal);
    NOrvant::CTimecodeDisplay* display = window->display();

    QTest::mouseClick(display, Qt::LeftButton);
    ASSERT_TRUE(display->IsBigMode());
    EXPECT_GE(window->width(), window->sizeHint().width());
    EXPECT_GE(window->height(), window->sizeHint().height());
    EXPECT_GT(window->height(), normal.height());

    // A resize while in big mode is remembered as the big size, and leaving big mode restores the
    // normal size.
    window->resize(700, 300);
    EXPECT_EQ(window->BigSize(), QSize(700, 300));
    QTest::mouseClick(display, Qt::LeftButton);
    ASSERT_FALSE(display->IsBigMode());
    EXPECT_EQ(window->size(), normal);
    EXPECT_EQ(window->BigSize(), QSize(700, 300));

    QTest::mouseClick(display, Qt::LeftButton);
    ASSERT_TRUE(display->IsBigMode());
    EXPECT_EQ(window->size(), QSize(700, 300));
}

// As the main window restores the stored settings: a big size, then the mode.
TEST_F(TimecodeWindowTest, RestoringNormalModeKeepsTheStoredBigSize)
{
    // Normal mode with a stored big size must not resize the window; the stored size is applied
    // only once big mode is set after showing.
    const QSize normal = window->size();
    window->SetBigSize(QSize(700, 300));
    window->SetDisplayMode(false);
    EXPECT_EQ(window->size(), normal);
    EXPECT_EQ(window->BigSize(), QSize(700, 300));

    window->show();
    window->SetDisplayMode(true);
    EXPECT_EQ(window->size(), QSize(700, 300));
}
} // namespace
