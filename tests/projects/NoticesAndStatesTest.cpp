// The console's notices, the reply check, state changes and the polling timer.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "link/CMixerRegistry.h"
#include "link/CProjectEvent.h"
#include "link/FrameCodec.h"
#include "projects/CDeleteJob.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "projects/CRenameJob.h"
#include "projects/CRestoreJob.h"
#include "tests/projects/OneConsoleFixture.h"

namespace {

// Records the CProjectEvent::kPollingChange events that reach the manager.
class PollingChanges : public QObject
{
public:
    // Installs itself as the manager's event filter, so it sees events as they are delivered to
    // the manager.
    explicit PollingChanges(QObject* manager) { manager->installEventFilter(this); }
    // Returns false, so every event still reaches the manager; only the kPollingChange events are
    // recorded.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (const auto* project = dynamic_cast<const CProjectEvent*>(event))
            if (project->GetKind() == CProjectEvent::kPollingChange)
                values.push_back(project->GetValue());
        return false;
    }
    // The values of the polling changes, kept in the order they arrived.
    std::vector<int> values;
};

// Each test starts from an idle console whose card holds two projects, with "SONG A" current.
class Notices : public OneConsoleFixture
{
protected:
    void SetUp() override
    {
        CEmulatedConsoleConfig config;
        config.projects = {{"SONG A"}, {"SONG B"}};
        config.currentProject = "SONG A";
        StartWith(config);
        projects.ReadCard(0);
        ASSERT_EQ(Data().State(), CProjectManagerData::kIdle);
        // The console log and the posted events are cleared, so each test sees only the frames and
        // events that it causes itself.
        Console().ClearLog();
        projects.Posted().Clear();
    }
    std::size_t UpdateRequests() { return projects.Posted().OfKind(CProjectEvent::kProjectUpdateRequest).size(); }
    // Sends a notice from the console, then pumps, so that the manager has handled it before the
    // test checks anything.
    void Notice(std::uint8_t kind, std::uint8_t subCode = 0)
    {
        Console().SendNotice(kind, subCode);
        projects.Pump();
    }
};

} // namespace

TEST_F(Notices, ListChangedWhileIdleAsksTheApplicationOnce)
{
    // A kind 2 notice, arriving while idle, posts one update request carrying the fixture's token
    // and sets the pending flag.
    Notice(2);
    ASSERT_EQ(UpdateRequests(), 1u);
    const auto posted = projects.Posted().OfKind(CProjectEvent::kProjectUpdateRequest);
    EXPECT_EQ(posted[0].text, "Project Update Request");
    EXPECT_EQ(posted[0].token, Token());
    EXPECT_TRUE(Data().IsListRequestPending());
    // While the flag is pending, neither kind 3 nor a second kind 2 posts another request.
    Notice(3);
    Notice(2);
    EXPECT_EQ(UpdateRequests(), 1u) << "no second request before the list is in";
    EXPECT_TRUE(Console().Log().empty()) << "the application reloads, not the notice";

    // The application's answer; the 'E' at its end clears the pending flag.
    Manager().ReloadProjectList(Token());
    projects.Pump();
    EXPECT_FALSE(Data().IsListRequestPending());
    Notice(2);
    // Once the reload has cleared the flag, the next kind 2 notice posts a second request.
    EXPECT_EQ(UpdateRequests(), 2u);
}

TEST_F(Notices, ListChangedDuringAJobWaitsForIdle)
{
    Data().ChangeState(CProjectManagerData::kRename);
    // In a job's state, here kRename, the notice posts nothing and does not even mark the list as
    // pending.
    Notice(2);
    EXPECT_EQ(UpdateRequests(), 0u);
    EXPECT_FALSE(Data().IsListRequestPending());
}

TEST_F(Notices, PendingRefreshRetriesEveryTwoSeconds)
{
    // While a request is still pending, requestProjectList posts nothing; it starts the 2000 ms
    // timer to try again.
    Data().SetListRequestPending(true);
    Data().requestProjectList();
    EXPECT_TRUE(Data().RequestTimer()->isActive());
    EXPECT_EQ(Data().RequestTimer()->interval(), 2000);
    EXPECT_EQ(UpdateRequests(), 0u);
    // Once the flag is cleared, the same call posts its request and stops the timer.
    Data().SetListRequestPending(false);
    Data().requestProjectList(); // as the timer would
    projects.Pump();
    EXPECT_FALSE(Data().RequestTimer()->isActive());
    EXPECT_EQ(UpdateRequests(), 1u);
}

TEST_F(Notices, CardChangedClearsTheCardAndReadsItAgain)
{
    // Dropping the console's first 'B' reply keeps the exchange in kCardInfo, so the state left by
    // the card-changed notice (kind 0) can be checked.
    Console().AddFault({CFaultRule::EKind::kDrop, 'B', 1});
    Notice(0);
    EXPECT_FALSE(Manager().GetCFInfo(Token()).cardPresent);
    EXPECT_TRUE(Manager().ProjectNames(Token()).isEmpty());
    const auto requests = Console().FramesOf(0x00, 0x02);
    ASSERT_EQ(requests.size(), 1u);
    // Byte 6 of the request frame 0x02 is the part asked for; the card is read again from part 0.
    EXPECT_EQ(requests[0][6], 0);
    EXPECT_EQ(Data().State(), CProjectManagerData::kCardInfo);
    EXPECT_TRUE(Data().IsBusy());
    EXPECT_TRUE(Data().IsListRequestPending());
}

TEST_F(Notices, OperationEndedReturnsToIdle)
{
    // Kind 4 with sub-code 0 or 1 ends the operation: the state returns to idle and the busy flag
    // is cleared.
    for (const std::uint8_t subCode : {0, 1}) {
        Data().SetBusy(true);
        Data().ChangeState(CProjectManagerData::kBackup);
        Notice(4, subCode);
        EXPECT_EQ(Data().State(), CProjectManagerData::kIdle) << int(subCode);
        EXPECT_FALSE(Data().IsBusy()) << int(subCode);
    }
    Data().ChangeState(CProjectManagerData::kBackup);
    // Sub-code 2 of kind 4, and kind 9, both leave kBackup untouched.
    Notice(4, 2);
    Notice(9);
    EXPECT_EQ(Data().State(), CProjectManagerData::kBackup) << "other sub-codes and kinds do nothing";
}

TEST_F(Notices, CardRepliesOutsideTheExchangeNeverMoveARunningJob)
{
    Data().SetBusy(true);
    Data().ChangeState(CProjectManagerData::kBackup);
    // A 'C' with a count of zero, an 'E' naming "LATE" and a 'B' with no card, each fed in
    // kBackup, would change the card data if they were taken; the checks below show none of them
    // is.
    std::uint8_t zeroCount[5] = {};
    Feed(Console().CardReply('C', Bytes(zeroCount, zeroCount + 5)));
    Feed(Console().CardReply('E', {'L', 'A', 'T', 'E', 0}));
    Feed(Console().CardReply('B', {0, 0}));
    EXPECT_EQ(Data().State(), CProjectManagerData::kBackup);
    EXPECT_TRUE(Data().IsBusy());
    EXPECT_EQ(Manager().GetCurrentProjectName(Token()), "SONG A");
    EXPECT_TRUE(Manager().GetCFInfo(Token()).cardPresent);
    EXPECT_TRUE(projects.Posted().Events().empty());
}

TEST_F(Notices, RepliesThatFailTheCheckAreDropped)
{
    // The console stays silent on its first reply, so the manager waits in kCardInfo while the bad
    // replies are fed by hand.
    Console().AddFault({CFaultRule::EKind::kSilent, kAnyReply, 1});
    Manager().RequestCardInfoPart(Token(), 0);
    projects.Pump();
    const int input = projects.Link().Registry().InputDeviceOf(Token());
    Bytes noCard = Console().CardReply('B', {0, 0});
    Bytes wrongGroup = noCard;
    // Byte 3 holds the group, so setting it to 0x20 gives a reply of the wrong group.
    wrongGroup[3] = 0x20;
    Bytes unknownLetter = Console().CardReply('V', {0, 0});
    const Bytes tooShort{0xF0, 0x4E, 0x10, 0x21, 0x00, 'B', 0xF7};
    struct CCase
    {
        const char* what;
        Bytes reply;
        int device;
    };
    // Each case is checked on its own: it must post no event and must leave the manager in
    // kCardInfo.
    const CCase cases[] = {
        {"unknown input device", noCard, input + 5},
        {"wrong group", wrongGroup, input},
        {"letter beyond 'U'", unknownLetter, input},
        {"seven bytes", tooShort, input},
    };
    for (const CCase& c : cases) {
        Manager().DispatchReply(c.reply.data(), c.device, static_cast<int>(c.reply.size()));
        projects.Pump();
        EXPECT_TRUE(projects.Posted().Events().empty()) << c.what;
        EXPECT_EQ(Data().State(), CProjectManagerData::kCardInfo) << c.what;
    }
    // The same 'no card' on the console's own input is taken.
    Manager().DispatchReply(noCard.data(), input, static_cast<int>(noCard.size()));
    projects.Pump();
    EXPECT_EQ(projects.Posted().TextsOf(CProjectEvent::kCardInfoDone), std::vector<QString>{"GotAllCFInfo"});
}

TEST_F(Notices, TruncatedRepliesReadAbsentFields)
{
    Console().AddFault({CFaultRule::EKind::kSilent, kAnyReply, 1});
    Manager().RequestCardInfoPart(Token(), 0);
    projects.Pump();

    // 'B' part 1 cut after the total size: the rest reads as 0 or empty,
    // and part 2 is still asked for.
    Bytes sizes{1, 0, 0, 0x3D, 0x09, 0x00};
    Console().ClearLog();
    Feed(Console().CardReply('B', sizes));
    CCFInfo info = Manager().GetCFInfo(Token());
    EXPECT_NE(info.totalBlockSize, 0u);
    EXPECT_EQ(info.usedBlockSize, 0u);
    EXPECT_EQ(info.serialNumber, 0u);
    EXPECT_EQ(info.volumeLabel, "");
    ASSERT_EQ(Console().FramesOf(0x00, 0x02).size(), 1u);
    // Even after a cut part 1, the next request asks for part 2.
    EXPECT_EQ(Console().FramesOf(0x00, 0x02)[0][6], 2);

    // 'B' part 2 with a model name of all 64 bytes and no zero.
    Bytes model{2};
    model.insert(model.end(), 64, 'M');
    Feed(Console().CardReply('B', model));
    EXPECT_EQ(Manager().GetCFInfo(Token()).modelName, std::string(64, 'M'));

    // The count, then a 'D' cut inside its date: no name, not locked.
    Bytes count(5, 0);
    EncodeValue32(2, count.data());
    Feed(Console().CardReply('C', count));
    // The 'D' ends after the year (26) and month (5): the day reads 0, the entry is not locked,
    // and the name is empty.
    Feed(Console().CardReply('D', {0, 0, 0, 0, 0, 26, 5}));
    CCFProjectEntry cut = Manager().GetProjectEntry(Token(), 0);
    EXPECT_EQ(cut.yearMinus2000, 26);
    EXPECT_EQ(cut.month, 5);
    EXPECT_EQ(cut.day, 0);
    EXPECT_FALSE(cut.locked);
    EXPECT_EQ(cut.name, "");

    // A name of 255 bytes with no zero byte.
    Bytes full{0, 0, 0, 0, 0, 26, 1, 2, 3, 4, 5, 1};
    full.insert(full.end(), 255, 'N');
    Feed(Console().CardReply('D', full));
    EXPECT_EQ(Manager().GetProjectEntry(Token(), 1).name, std::string(255, 'N'));
    EXPECT_TRUE(Manager().GetProjectEntry(Token(), 1).locked);

    // 'E' with no data at all: the name is empty and the exchange is over.
    Feed(Console().CardReply('E', {}));
    EXPECT_EQ(Manager().GetCurrentProjectName(Token()), "");
    EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
}

TEST_F(Notices, ProjectFlagIsKeptInAnyState)
{
    Data().ChangeState(CProjectManagerData::kBackup);
    // A project flag of 5 is stored even in kBackup, where other card replies are ignored.
    Console().SendProjectFlag(5);
    projects.Pump();
    EXPECT_EQ(Manager().GetCFInfo(Token()).projectFlag, 5);
}

TEST_F(Notices, LeavingIdleSpeedsUpThePollingAndReturningSlowsItDown)
{
    PollingChanges changes(&Manager());
    QTimer* polling = Data().PollingTimer();
    EXPECT_TRUE(polling->isActive());
    EXPECT_EQ(polling->interval(), CProjectManagerData::kIdlePollingMilliseconds);

    Data().ChangeState(CProjectManagerData::kBackup);
    // The polling changes are posted events, so the filter only records them once they are
    // delivered here.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(changes.values, std::vector<int>{200});
    EXPECT_TRUE(polling->isActive());
    EXPECT_EQ(polling->interval(), 200);

    Data().ChangeState(CProjectManagerData::kIdle);
    QCoreApplication::sendPostedEvents();
    // Leaving idle posts 200 and sets a 200 ms interval; returning to idle posts 1000 and sets
    // 1000 ms, and the timer keeps running throughout.
    EXPECT_EQ(changes.values, (std::vector<int>{200, 1000}));
    EXPECT_TRUE(polling->isActive());
    EXPECT_EQ(polling->interval(), 1000);
}

TEST_F(Notices, StatusWithNoDeleteRunningEndsTheDeleteAndTheCardIsReadAgain)
{
    Data().BeginJob(Data().Job<CDeleteJob>(Manager()), CProjectManagerData::kDelete);
    // A status in kDelete sends transfer mode 2 (byte 6 of frame 0x14); the console's status
    // answering it comes in kIdle, after the delete has ended, and starts the card reading again.
    Feed(Console().StatusReply(0, 0, 0));
    // Transfer mode 2; the console's status answering it comes in kIdle
    // after a delete, which reads the card again.
    const auto modes = Console().FramesOf(0x00, 0x14);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0][6], 2);
    // The card is read again in full: three card-info requests, both project names back, and one
    // "GotAllCFInfo".
    EXPECT_EQ(Console().FramesOf(0x00, 0x02).size(), 3u);
    EXPECT_EQ(Manager().ProjectNames(Token()).size(), 2);
    EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
    EXPECT_EQ(projects.Posted().TextsOf(CProjectEvent::kCardInfoDone), std::vector<QString>{"GotAllCFInfo"});
}

TEST_F(Notices, TheFirstStatusAfterARestoreOrADeleteEndedReadsTheCardAgain)
{
    struct CCase
    {
        const char* job;
        // Builds the case's job through Data().Job, which returns it by reference so that BeginJob
        // can start it.
        std::function<CCardJob&()> make;
        int state;
        // Whether the first status after the job ends should send the three card-info requests.
        bool readsTheCard;
    };
    const CCase cases[] = {
        {"restore", [this]() -> CCardJob& { return Data().Job<CRestoreJob>(Manager()); }, CProjectManagerData::kRestore,
         true},
        {"delete", [this]() -> CCardJob& { return Data().Job<CDeleteJob>(Manager()); }, CProjectManagerData::kDelete,
         true},
        {"rename", [this]() -> CCardJob& { return Data().Job<CRenameJob>(Manager()); }, CProjectManagerData::kRename,
         false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.job);
        Data().BeginJob(c.make(), c.state);
        Data().EndJob();
        Console().ClearLog();
        Feed(Console().StatusReply(0, 0, 0));
        // After a restore or a delete the first status reads the card again; after a rename it
        // sends nothing.
        EXPECT_EQ(Console().FramesOf(0x00, 0x02).size(), c.readsTheCard ? 3u : 0u);
        EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
        // A second status is nobody's: the card is read once.
        Console().ClearLog();
        Feed(Console().StatusReply(0, 0, 0));
        EXPECT_TRUE(Console().Log().empty());
    }
}
