// The manager between the user-interface thread (this one) and a thread
// standing for the event-queue thread.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <thread>

#include "link/CMixerRegistry.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "tests/support/ProjectHarness.h"

namespace {

// Each test starts with one emulated console holding two projects, with the search already run, so
// `token` names that console and `input` is the registry's input device for it, which
// `DispatchReply` takes as the reply's source.
class Threads : public testing::Test
{
protected:
    void SetUp() override
    {
        CEmulatedConsoleConfig config;
        config.projects = {{"SONG A"}, {"SONG B"}};
        projects.AddConsole(config);
        projects.Start();
        projects.RunSearch();
        token = projects.Token(0);
        input = projects.Link().Registry().InputDeviceOf(token);
    }

    // Runs the body on another thread and waits for it.
    template <class Body>
    static void OnOtherThread(Body body)
    {
        // The thread is joined at once, so the body runs on a thread of its own while this one
        // waits; that is why the lambdas can capture locals by reference.
        std::thread other(body);
        other.join();
    }

    CProjectHarness projects;
    tToken token = kNoToken;
    int input = -1;
};

} // namespace

TEST_F(Threads, TheEventQueueThreadFindsRecordsButNeverMakesThem)
{
    CProjectManager& manager = projects.Manager();
    const Bytes notice = projects.Console(0).CardReply('A', {2, 0});
    // From a thread other than this one, a lookup, a dispatched reply and a timeout check all
    // leave the console without a record.
    OnOtherThread([&] {
        EXPECT_EQ(manager.DataForMixer(token), nullptr);
        manager.DispatchReply(notice.data(), input, static_cast<int>(notice.size()));
        manager.CheckTimeouts(0);
        EXPECT_EQ(manager.DataForMixer(token), nullptr) << "a reply does not make a record either";
    });
    // Called on this thread, the same lookup makes the record, and the other thread afterwards
    // gets that very pointer.
    CProjectManagerData* made = manager.DataForMixer(token);
    ASSERT_NE(made, nullptr);
    OnOtherThread([&] { EXPECT_EQ(manager.DataForMixer(token), made); });
}

TEST_F(Threads, TimersChangeOnlyOnTheirOwnThread)
{
    CProjectManagerData& data = projects.Data(0);
    data.SetListRequestPending(true);
    // The request is made on another thread, so the timer is not started there; it starts only
    // once this thread handles its posted events.
    OnOtherThread([&] { data.requestProjectList(); });
    EXPECT_FALSE(data.RequestTimer()->isActive()) << "the start waits for the record's thread";
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(data.RequestTimer()->isActive());
    EXPECT_EQ(data.RequestTimer()->interval(), CProjectManagerData::kListRetryMilliseconds);

    OnOtherThread([&] { data.ChangeState(CProjectManagerData::kBackup); });
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(data.PollingTimer()->interval(), CProjectManagerData::kBusyPollingMilliseconds);
}

TEST_F(Threads, RepliesAndReadersMeetUnderTheLocks)
{
    projects.ReadCard(0);
    CProjectManager& manager = projects.Manager();
    CProjectManagerData& data = projects.Data(0);
    // Stands for the event-queue thread: 2000 rounds of an 'O' reply, an 'A' reply and a timeout
    // check at a rising time, while this thread reads and changes the same record.
    std::thread events([&] {
        const Bytes flag = projects.Console(0).CardReply('O', {1});
        const Bytes notice = projects.Console(0).CardReply('A', {3, 0});
        for (int i = 0; i < 2000; ++i) {
            manager.DispatchReply(flag.data(), input, static_cast<int>(flag.size()));
            manager.DispatchReply(notice.data(), input, static_cast<int>(notice.size()));
            manager.CheckTimeouts(static_cast<std::uint64_t>(i));
        }
    });
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(manager.ProjectNames(token).size(), 2);
        EXPECT_TRUE(manager.GetCFInfo(token).cardPresent);
        data.SetListRequestPending(i % 2 == 0);
        EXPECT_EQ(data.State(), CProjectManagerData::kIdle);
    }
    events.join();
    // The flag is read only after the join and once posted events are handled, so it does not
    // depend on how the two loops interleaved.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(manager.GetCFInfo(token).projectFlag, 1);
}
