// The delete job and the single delete on the link harness: the real manager
// against an emulated console, on the fake clock.

#include <gtest/gtest.h>

#include "link/CProjectEvent.h"
#include "projects/CDeleteJob.h"
#include "projects/CardTiming.h"
#include "tests/projects/OneConsoleFixture.h"
#include "tests/support/RecordingMainWidget.h"

namespace {

using EWindow = CProjectHost::EJobWindow;

// Four projects sit on the emulated card. The log is cleared after start-up so that Commands and
// Sent see only frames caused by the test.
class DeleteJob : public OneConsoleFixture
{
protected:
    void SetUp() override
    {
        CEmulatedConsoleConfig config;
        config.projects = {{"Alpha"}, {"Beta"}, {"Gamma"}, {"Keep"}};
        StartWith(config);
        Console().ClearLog();
    }
    RecordingProgress& Window() { return projects.Host().Progress(EWindow::kDelete); }
    bool StartThree()
    {
        // Answer 1 accepts the confirm-list dialog. Pump then runs the link until the job has
        // finished with the emulated console.
        projects.Host().prompt.AnswerConfirmList(1);
        const bool started = Manager().DeleteProjects(Token(), {"Alpha", "Beta", "Gamma"});
        projects.Pump();
        return started;
    }
    // The card commands in the order they arrived: command byte, and for
    // 0x14 the mode.
    std::vector<std::string> Commands()
    {
        std::vector<std::string> out;
        for (const CLoggedFrame& f : Console().Log()) {
            // Only card commands are kept: at least 8 bytes, group 0x21 and sub-group 0x00 at
            // offsets 3 and 4.
            if (f.bytes.size() < 8 || f.bytes[3] != 0x21 || f.bytes[4] != 0x00)
                continue;
            switch (f.bytes[5]) {
            case 0x14: out.push_back("mode " + std::to_string(f.bytes[6])); break;
            // The name starts at offset 8, after two zero bytes. Its end drops the last three
            // bytes: the terminating zero, the checksum and F7.
            case 0x16: out.push_back("delete " + std::string(f.bytes.begin() + 8, f.bytes.end() - 3)); break;
            case 0x53: out.push_back("status " + std::to_string(f.bytes[8])); break;
            default: out.push_back("card " + std::to_string(f.bytes[5])); break;
            }
        }
        return out;
    }
    std::vector<QString> TimeCodeEvents() { return mainWidget.TextsOf(CProjectEvent::kMtcInput); }
    std::vector<std::string> Labels()
    {
        std::vector<std::string> labels;
        for (const auto& call : Window().CallsOf(RecordingProgress::ECall::SetLabel))
            labels.push_back(call.text);
        return labels;
    }

    RecordingMainWidget mainWidget;
};

// Host frames carry 0x7F where replies carry 0x10. Checksum: 0x4E^0x7F^0x21^0x00^0x16 is 0x06, and
// XOR with the name bytes gives 0x52.
const Bytes kDeleteAlpha = {0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x16, 0x00, 0x00, 0x41, 0x6C, 0x70, 0x68, 0x61, 0x00, 0x52, 0xF7};

} // namespace

TEST_F(DeleteJob, ThreeProjectsOneAfterTheOther)
{
    ASSERT_TRUE(StartThree());
    const auto requests = Sent(0x16);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], kDeleteAlpha);
    const std::vector<std::string> commands = Commands();
    const std::vector<std::string> expected = {"mode 1", "delete Alpha", "delete Beta", "delete Gamma", "mode 2"};
    ASSERT_GE(commands.size(), expected.size());
    // Only the first five are compared, because the card read that follows adds more commands.
    EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 5), expected);
    // The closing mode frame's checksum: 0x4E^0x7F^0x21^0x00^0x14^0x02 = 0x06.
    EXPECT_EQ(Sent(0x14).back(), (Bytes{0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x14, 0x02, 0x06, 0xF7}));
    // Then the card is read again from part 0.
    EXPECT_EQ(Sent(0x02).front(), (Bytes{0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x02, 0x00, 0x12, 0xF7}));

    // No label names Alpha. Each later label names the next project, so Beta and Gamma are named
    // as their turns come.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Requesting Delete", "Deleting Beta", "Deleting Gamma",
                                                  "Delete project completed"}));
    const std::vector<float> percents = Window().Percentages();
    ASSERT_EQ(percents.size(), 4u);
    EXPECT_FLOAT_EQ(percents[0], 0);
    // Each finished project adds a third, so 100/3 and 200/3 come before 100.
    EXPECT_NEAR(percents[1], 33.3, 0.05);
    EXPECT_NEAR(percents[2], 66.7, 0.05);
    EXPECT_FLOAT_EQ(percents[3], 100);
    EXPECT_EQ(Window().ButtonText(), "OK");
    EXPECT_EQ(Window().Caption(), "Deleting Project");
    // The meter stream and MTC input are stopped for the job and started again when it ends.
    EXPECT_EQ(projects.Host().MeterStreamCalls(), (std::vector<bool>{false, true}));
    EXPECT_EQ(TimeCodeEvents(), (std::vector<QString>{"StopMTCInput", "StartMTCInput"}));
    // Only Keep is left on the card.
    EXPECT_EQ(Console().Config().projects.size(), 1u);
    EXPECT_FALSE(Data().FindJob<CDeleteJob>()->IsRunning());

    const auto dialog = projects.Host().prompt.RequestsOf(RecordingPrompt::EKind::kConfirmList);
    ASSERT_EQ(dialog.size(), 1u);
    EXPECT_EQ(dialog[0].caption, "Delete?");
    EXPECT_EQ(dialog[0].text, "Are you sure you want to delete these projects?");
    EXPECT_EQ(dialog[0].lines, (QStringList{"Alpha", "Beta", "Gamma"}));
}

TEST_F(DeleteJob, RefusedProjectStillAdvancesAndIsNamedAtTheEnd)
{
    Console().Config().projects.erase(Console().Config().projects.begin()); // Alpha is missing: code 3
    ASSERT_TRUE(StartThree());
    EXPECT_EQ(Sent(0x16).size(), 3u);
    // The job still sends all three deletes. Names the console refused are added after a newline
    // in the final label.
    EXPECT_EQ(Window().Label(), "Delete project completed\nCould not delete: Alpha");
}

TEST_F(DeleteJob, DeclinedOrEmptyStartsNothing)
{
    // Answer 0 declines the dialog. Both the declined list and the empty list return false, send
    // no frame and leave the state and busy flag unchanged.
    projects.Host().prompt.AnswerConfirmList(0);
    EXPECT_FALSE(Manager().DeleteProjects(Token(), {"Alpha"}));
    EXPECT_FALSE(Manager().DeleteProjects(Token(), {}));
    projects.Pump();
    EXPECT_TRUE(Console().Log().empty());
    EXPECT_EQ(Data().State(), 0);
    EXPECT_FALSE(Data().IsBusy());
}

TEST_F(DeleteJob, StateAndBusyBeforeTheFirstFrame)
{
    projects.Host().prompt.AnswerConfirmList(1);
    ASSERT_TRUE(Manager().DeleteProjects(Token(), {"Alpha", "Beta"}));
    // Both are set synchronously, before Pump sends any frame.
    EXPECT_EQ(Data().State(), CProjectManagerData::kDelete);
    EXPECT_TRUE(Data().IsBusy());
}

TEST_F(DeleteJob, SilenceEndsInTimeout)
{
    Console().AddFault({CFaultRule::EKind::kSilent, 'S', 2});
    ASSERT_TRUE(StartThree());
    constexpr std::uint64_t kSecond = 1'000;
    // One second before the deadline the job is still waiting. Two seconds later it is past it.
    projects.AdvanceMilliseconds(CardTiming::kDeleteDeadlineMilliseconds - kSecond);
    EXPECT_EQ(Data().State(), CProjectManagerData::kDelete);
    projects.AdvanceMilliseconds(2 * kSecond);
    const std::vector<std::string> commands = Commands();
    // On timeout the job sends status 8, then closes the session with mode 2 and status 11.
    EXPECT_EQ(commands, (std::vector<std::string>{"mode 1", "delete Alpha", "status 8", "mode 2", "status 11"}));
    EXPECT_EQ(Window().Label(), "Aborted delete: timed out.");
    EXPECT_TRUE(Window().IsAcknowledgeMode());
    EXPECT_EQ(Data().State(), 0);
    EXPECT_EQ(TimeCodeEvents(), (std::vector<QString>{"StopMTCInput", "StartMTCInput"}));
}

TEST_F(DeleteJob, CancelAbortsOnlyARunningJob)
{
    Window().SetCancelled(true);
    // With no job running, a cancelled window seen by the poll sends nothing.
    Data().pollingTimeout();
    projects.Pump();
    EXPECT_TRUE(Console().Log().empty()) << "no job, no abort";

    Console().AddFault({CFaultRule::EKind::kSilent, 'S', 2});
    ASSERT_TRUE(StartThree());
    Data().pollingTimeout();
    projects.Pump();
    EXPECT_EQ(Window().Label(), "Canceled Project Backup");
    EXPECT_EQ(Data().State(), 0);
    const std::vector<std::string> commands = Commands();
    // A cancel sends no status 8, unlike the timeout path.
    EXPECT_EQ(commands, (std::vector<std::string>{"mode 1", "delete Alpha", "mode 2", "status 11"}));
}

TEST_F(DeleteJob, SingleDeleteGoesAloneAndTheReplyReloadsTheCard)
{
    // An empty name is ignored. The single delete goes without a mode session, the state stays 0,
    // and its reply starts the card read (command 2).
    Manager().DeleteProject(Token(), "");
    Manager().DeleteProject(Token(), "Beta");
    EXPECT_EQ(Data().State(), 0);
    projects.Pump();
    const std::vector<std::string> commands = Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0], "delete Beta");
    EXPECT_EQ(commands[1], "card 2");
    EXPECT_EQ(projects.Host().MeterStreamCalls(), (std::vector<bool>{false, true}));
}

TEST_F(DeleteJob, SingleDeleteInItsOwnSessionOnlyFromAnIdleConsole)
{
    // While the console is busy, the in-session delete sends nothing at all.
    Data().SetBusy(true);
    Manager().DeleteProjectInSession(Token(), "Beta");
    projects.Pump();
    EXPECT_TRUE(Console().Log().empty());

    Data().SetBusy(false);
    Manager().DeleteProjectInSession(Token(), "");
    // This delete is wrapped in mode 1 and mode 2, and the card read follows.
    Manager().DeleteProjectInSession(Token(), "Beta");
    EXPECT_EQ(Data().State(), 0);
    projects.Pump();
    const std::vector<std::string> commands = Commands();
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 4),
              (std::vector<std::string>{"mode 1", "delete Beta", "mode 2", "card 2"}));
    // Only Beta was deleted, so three of the four projects remain.
    EXPECT_EQ(Console().Config().projects.size(), 3u);
    EXPECT_EQ(projects.Host().MeterStreamCalls(), (std::vector<bool>{false, true}));
}

TEST_F(DeleteJob, HidesAtTheEndWhenSet)
{
    // With hideProgress set the window hides by itself at the end, after still reaching 100
    // percent.
    projects.Host().hideProgress = true;
    ASSERT_TRUE(StartThree());
    EXPECT_TRUE(Window().IsAutoHide());
    EXPECT_FLOAT_EQ(Window().Percent(), 100);
}
