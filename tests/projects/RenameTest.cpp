// Renaming a project on the card: the exact request, and every answer (or
// none) reloading the card information so the list shows the console's names.

#include <gtest/gtest.h>

#include "projects/CCardReply.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "projects/CardTiming.h"
#include "tests/projects/OneConsoleFixture.h"

namespace {

// Each test starts from a card read with three projects, A current and KEPT locked, and with the
// console's log cleared, so Sent() counts only frames that the rename and its reload cause.
class Rename : public OneConsoleFixture
{
protected:
    void SetUp() override
    {
        CEmulatedConsoleConfig config;
        config.projects = {{"A"}, {"TAKEN"}, {"KEPT"}};
        config.projects[2].locked = true;
        config.currentProject = "A";
        StartWith(config);
        projects.ReadCard(0);
        ASSERT_EQ(Data().State(), CProjectManagerData::kIdle);
        // Cleared after the first card read, so that read's 0x02 frames are never taken for the
        // reload a rename causes.
        Console().ClearLog();
    }
    // Renames and lets the console's answer, and the reload it causes, run.
    void RenameAndPump(const std::string& oldName, const std::string& newName)
    {
        // RenameProject returns before any answer arrives: the state stays kRename until Pump lets
        // the console answer and the reload run.
        ASSERT_TRUE(Manager().RenameProject(Token(), oldName, newName));
        EXPECT_EQ(Data().State(), CProjectManagerData::kRename);
        projects.Pump();
    }
    void ExpectReloaded()
    {
        // The reload is recognised by card command 0x02 frames; its first frame must be the fixed
        // request, and the manager must be back at kIdle and no longer busy.
        const std::vector<Bytes> parts = Sent(0x02);
        ASSERT_FALSE(parts.empty()) << "the card information is read again";
        EXPECT_EQ(parts.front(), (Bytes{0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x02, 0x00, 0x12, 0xF7}));
        EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
        EXPECT_FALSE(Data().IsBusy());
    }
};

} // namespace

TEST_F(Rename, RenamedProjectIsListedAfterTheReload)
{
    RenameAndPump("A", "BC");
    // Exactly one rename request, card command 0x15, goes out and carries both names.
    const std::vector<Bytes> requests = Sent(0x15);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], (Bytes{0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x15, 0x00, 0x00, 0x41, 0x00, 0x42, 0x43, 0x00,
                                  0x45, 0xF7}));
    ExpectReloaded();
    EXPECT_EQ(Manager().ProjectNames(Token()), (QStringList{"BC", "TAKEN", "KEPT"}));
}

TEST_F(Rename, RefusalsReloadTheListUnchanged)
{
    // The console refuses every case, yet each refusal still triggers a reload, and the list keeps
    // the card's own names.
    const std::pair<std::string, std::string> cases[] = {
        {"GONE", "NEW"},  // code 3
        {"A", "TAKEN"},   // code 12: the name exists
        {"KEPT", "FREE"}, // code 12: locked
    };
    for (const auto& [oldName, newName] : cases) {
        // Cleared per case so that ExpectReloaded sees only this case's reload, not the previous
        // one's.
        Console().ClearLog();
        RenameAndPump(oldName, newName);
        ExpectReloaded();
        EXPECT_EQ(Manager().ProjectNames(Token()), (QStringList{"A", "TAKEN", "KEPT"})) << oldName;
    }
}

TEST_F(Rename, SilenceReloadsAfterFiveSeconds)
{
    // Dropping the console's first 'S' reply leaves the rename unanswered, so only the deadline
    // can end it.
    Console().AddFault({CFaultRule::EKind::kDrop, 'S', 1});
    RenameAndPump("A", "BC");
    // At exactly the deadline nothing is reloaded yet; the timeout acts only on the next tick
    // after it.
    projects.AdvanceMilliseconds(CardTiming::kRenameDeadlineMilliseconds);
    EXPECT_TRUE(Sent(0x02).empty());
    EXPECT_EQ(Data().State(), CProjectManagerData::kRename);
    projects.AdvanceMilliseconds(CProjectHarness::kTickMilliseconds);
    ExpectReloaded();
    // The list shows BC after the timeout because the reload reads the names from the console,
    // which did rename.
    EXPECT_EQ(Manager().ProjectNames(Token()), (QStringList{"BC", "TAKEN", "KEPT"}));
}

TEST_F(Rename, ConsolesEndOfTheOperationReloadsAtOnce)
{
    // With the answer dropped, the console's operation-ended notice ends the wait well before the
    // deadline.
    Console().AddFault({CFaultRule::EKind::kDrop, 'S', 1});
    RenameAndPump("A", "BC");
    ASSERT_EQ(Data().State(), CProjectManagerData::kRename);
    Console().SendNotice(CardNotice::kNoticeOperationEnded, CardNotice::kOperationEndedNormally);
    projects.Pump();
    ExpectReloaded();
}

TEST_F(Rename, NamesTooLongForOneFrameSendNothing)
{
    // Two 255-character names exceed one frame: RenameProject refuses, no frame is sent and the
    // state stays idle.
    EXPECT_FALSE(Manager().RenameProject(Token(), std::string(255, 'a'), std::string(255, 'b')));
    projects.Pump();
    EXPECT_TRUE(Console().Log().empty());
    EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
    // 250 + 250 + 12 is exactly one frame.
    EXPECT_TRUE(Manager().RenameProject(Token(), std::string(250, 'a'), std::string(250, 'b')));
    projects.Pump();
    EXPECT_EQ(Sent(0x15).size(), 1u);
}
