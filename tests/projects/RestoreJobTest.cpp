// The restore job and its checks on the link harness (see RestoreFixture.h).

#include <gtest/gtest.h>

#include <optional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/CTarHeader.h"
#include "link/CProjectEvent.h"
#include "projects/CRestoreJob.h"
#include "projects/CardTiming.h"
#include "projects/RestoreConfirmation.h"
#include "tests/projects/RestoreFixture.h"
#include "tests/support/FifoWatch.h"
#include "tests/support/ProjectArchiveBytes.h"
#include "tests/support/RecordingMainWidget.h"

TEST_F(Restore, OverwritingAAndAddingB)
{
    // A is on the card and B is not, so the one confirmation lists only A as overwritten; the
    // seeds make the two archives differ.
    const Bytes a = SmallArchive("A", 7);
    const Bytes b = SmallArchive("B", 9);
    const QString pathA = Write("A.opi", a);
    const QString pathB = Write("B.opi", b);
    RunRestore({pathA, pathB});

    EXPECT_EQ(Told(), QStringList{"Overwrite\n     A\nand Restore\n     " + pathA + "\n     " + pathB
                                  + "\n\nWARNING: The overwritten files will be erased.\n"
                                    "There is no undo for this operation."});
    const std::vector<std::string> commands = Commands();
    // Checked first so that taking the first seven commands cannot run past the end of the list.
    ASSERT_GE(commands.size(), 7u);
    // Only A is deleted, before any data is sent; each archive gets its own restore request and
    // end, both ending after 14 packets, and mode 2 follows the last end.
    EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 7),
              (std::vector<std::string>{"mode 1", "delete A", "restore", "end 14", "restore", "end 14", "mode 2"}));
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Requesting Project Restore", "Removing A", "Restoring A",
                                                  "Restoring B", "Restore Project completed."}));
    EXPECT_FLOAT_EQ(Window().Percent(), 100);
    EXPECT_EQ(Window().ButtonText(), "OK");
    EXPECT_EQ(Window().Caption(), "Restore Project");
    ASSERT_EQ(Console().RestoredArchives().count("A"), 1u);
    EXPECT_EQ(Console().RestoredArchives().at("A"), a);
    ASSERT_EQ(Console().RestoredArchives().count("B"), 1u);
    EXPECT_EQ(Console().RestoredArchives().at("B"), b);
    EXPECT_TRUE(HasProject("A") && HasProject("B"));
    EXPECT_EQ(Data().State(), 0);
    EXPECT_FALSE(Data().IsBusy());
    // Meters are stopped for the restore and started again afterwards, and time-code input is
    // stopped and restarted the same way.
    EXPECT_EQ(projects.Host().MeterStreamCalls(), (std::vector<bool>{false, true}));
    EXPECT_EQ(TimeCodeEvents(), (std::vector<QString>{"StopMTCInput", "RestartMTCInput"}));
    EXPECT_EQ(mainWidget.Events().back().token, Token());
    // Every temporary copy the job made has been removed again.
    EXPECT_TRUE(Temporaries().isEmpty());
}

TEST_F(Restore, PacketsAreNumberedSizedAndWrap)
{
    struct CCase
    {
        Bytes archive;
        std::size_t packets;
        std::size_t lastFrameSize;
    };
    // A 2048-byte archive fills exactly 8 packets, so its last frame is full-size, 308 bytes, the
    // same as the wrapping case's last frame.
    Bytes withTail = ProjectArchive("P", {{"f", PatternBytes(512)}});
    ASSERT_EQ(withTail.size(), 2048u);
    const CCase exact{withTail, 8, 308};
    // 44 more zero bytes make a ninth, short packet, whose frame is only 66 bytes.
    withTail.resize(withTail.size() + 44, 0);
    const CCase tail{withTail, 9, 66};
    // 138 packets pass 128, so the numbers wrap: packet 128 carries 0 and the end carries 138 %
    // 128 = 10.
    const CCase wrapping{ProjectArchive("P", {{"f", PatternBytes(33 * 1024)}}), 138, 308};
    for (const CCase& c : {exact, tail, wrapping}) {
        // Cleared per case so Sent() counts only this case's packets and end.
        Console().ClearLog();
        RunRestore({Write("P.opi", c.archive)});
        const std::vector<Bytes> packets = Sent(0x54);
        ASSERT_EQ(packets.size(), c.packets);
        for (std::size_t i = 0; i < packets.size(); ++i)
            ASSERT_EQ(packets[i][7], i % 128);
        EXPECT_EQ(packets.back().size(), c.lastFrameSize);
        ASSERT_EQ(Sent(0x55).size(), 1u);
        EXPECT_EQ(Sent(0x55)[0][7], c.packets % 128);
        ASSERT_EQ(Console().RestoredArchives().count("P"), 1u);
        EXPECT_EQ(Console().RestoredArchives().at("P"), c.archive) << "the stream arrives byte for byte";
        EXPECT_EQ(Data().State(), 0);
    }
}

TEST_F(Restore, ArchiveOfAnotherNameGoesAsACopyNamingTheFile)
{
    struct CCase
    {
        QString fileName;
        std::string project;
        std::string prefix;
    };
    // The restored name is the file name up to its first dot, so SLAVE.opi.opi gives SLAVE;
    // whatever project name or prefix the archive's paths carry, the sent paths must start with
    // that name's folder.
    for (const CCase& c : {CCase{"OTHER.opi", "MYSONG", ""}, CCase{"MYSONG.opi", "MYSONG", "Master/"},
                           CCase{"SLAVE.opi.opi", "MYSONG", "/Slave/"}}) {
        const Bytes original =
            ProjectArchive(c.project, {{"song.dat", PatternBytes(700)}, {"sub/x.dat", PatternBytes(3)}}, c.prefix);
        const std::string name = c.fileName.section('.', 0, 0).toStdString();
        RunRestore({Write(c.fileName, original)});
        ASSERT_EQ(Console().RestoredArchives().count(name), 1u) << name;
        const Bytes sent = Console().RestoredArchives().at(name);
        ASSERT_EQ(sent.size(), original.size());
        // The headers at 0 and at 3 * kBlock are checked; the blocks between them are data and
        // must arrive unchanged, with the total size the same.
        for (const std::size_t at : {std::size_t{0}, 3 * kBlock}) {
            const CTarHeader header = HeaderAt(sent, at);
            EXPECT_TRUE(header.IsValid());
            EXPECT_EQ(header.GetPath().rfind(ProjectFolderPath(name) + "/", 0), 0u) << header.GetPath();
        }
        EXPECT_TRUE(std::equal(sent.begin() + kBlock, sent.begin() + 3 * kBlock, original.begin() + kBlock))
            << "data blocks unchanged";
        EXPECT_TRUE(Temporaries().isEmpty());
    }
}

// Restored under another name, an archive's member paths are rewritten
// whatever their lengths: a name too long for the header's fields goes into
// a long-name member, and a short one comes back out of it. The card holds
// the files under the file's name, their bytes unchanged.
TEST_F(Restore, ArchiveOfAnotherNameGoesAsACopyWhateverTheNamesLengths)
{
    const std::string shortName = "MYSONG";
    const std::string longName(200, 'L');
    const std::string otherLongName(150, 'M');
    struct CCase
    {
        std::string inArchive;
        std::string fileName;
    };
    // Short to long, long to short, and one long name to a different long one, each way round.
    for (const CCase& c : {CCase{shortName, longName}, CCase{longName, shortName}, CCase{longName, otherLongName},
                           CCase{otherLongName, longName}}) {
        SCOPED_TRACE(c.inArchive.size());
        SCOPED_TRACE(c.fileName.size());
        // The second member's 90-character folder lengthens every path further, so rewriting it
        // can change which form the header needs.
        const std::vector<CArchiveMember> members{{"song.dat", PatternBytes(700)},
                                                  {std::string(90, 's') + "/x.dat", PatternBytes(3, 7)}};
        RunRestore({Write(QString::fromStdString(c.fileName) + ".opi", ProjectArchive(c.inArchive, members))});
        EXPECT_EQ(Window().Label(), "Restore Project completed.");
        // The emulated console refused no archive, so every rewritten header was accepted.
        EXPECT_EQ(Console().RejectedArchives(), 0);
        ASSERT_EQ(Console().RestoredArchives().count(c.fileName), 1u);
        const auto& onCard = Console().Config().projects;
        const auto project =
            std::find_if(onCard.begin(), onCard.end(), [&](const CEmulatedProject& p) { return p.name == c.fileName; });
        ASSERT_NE(project, onCard.end());
        ASSERT_EQ(project->files.size(), members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            EXPECT_EQ(project->files[i].path, members[i].path);
            EXPECT_EQ(project->files[i].data, members[i].data);
        }
        EXPECT_TRUE(Temporaries().isEmpty());
        // Nor is any file with the temporary marker left beside the archives in the case's folder.
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).filter("_t_e_m_p_").isEmpty());
    }
}

TEST_F(Restore, DamagedOrVanishedArchiveSendsNoDeleteAndTheCardKeepsTheOldProject)
{
    // Cutting one block leaves the last member short; flipping one bit of its header breaks that
    // header's checksum.
    Bytes truncated = SmallArchive("A");
    truncated.resize(truncated.size() - kBlock);
    Bytes badLastHeader = SmallArchive("A");
    badLastHeader[3 * kBlock + 148] ^= 0x01; // the checksum field of the last member
    const struct
    {
        std::optional<Bytes> damaged; // none: the file is removed
        std::string label;
    } cases[] = {
        {truncated, "illegal OPI header"},
        {badLastHeader, "illegal OPI header"},
        {std::nullopt, "Can not restore A because its file could not be read!"},
    };
    for (const auto& c : cases) {
        Console().ClearLog();
        // A sound archive is written first so that the checks run inside RestoreProjects pass.
        const QString path = Write("A.opi", SmallArchive("A"));
        projects.Host().prompt.AnswerAsk(CPrompt::EButton::kOk);
        Manager().RestoreProjects(Token(), {path});
        // Damaged or gone after the checks, before the job reads it.
        if (c.damaged)
            Write("A.opi", *c.damaged);
        else
            ASSERT_TRUE(QFile::remove(path));
        projects.Pump();
        projects.AdvanceMilliseconds(2'000);
        // Neither a delete (0x16) nor a restore request (0x12) goes out, so the card keeps its A.
        EXPECT_TRUE(Sent(0x16).empty());
        EXPECT_TRUE(Sent(0x12).empty());
        EXPECT_TRUE(HasProject("A"));
        EXPECT_EQ(Window().Label(), c.label);
        EXPECT_EQ(Data().State(), 0);
    }
}

// Restoring A over the card's A (14 packets and the end: receive frames 1 to
// 15), with one fault; every end is reached on the fake clock.
struct CRestoreFaultCase
{
    const char* name;
    std::vector<CFileReceiveFault> receiveFaults;
    std::vector<CFaultRule> consoleFaults;
    std::string label;
    int deleteRequests; // the overwrite's, and one for a half-restored project
};

// Answers receive frames 2 to 39 each with a status in place of the acknowledgement, so every
// retry fails until the job times out and deletes the half-restored A.
std::vector<CFileReceiveFault> EndlessNak()
{
    std::vector<CFileReceiveFault> faults;
    for (int nth = 2; nth < 40; ++nth)
        faults.push_back({EFault::kStatusInstead, nth, 1});
    return faults;
}

const std::string kRemoved = "\nRemoved and not restored: A";
const std::string kTimedOut = "Aborted restore: timed out.";

// A count of 2 adds a delete of the half-restored A to the overwrite's delete; a console silent at
// the mode request stops the job before any delete, hence 0.
const CRestoreFaultCase kRestoreFaults[] = {
    {"OneNak", {{EFault::kStatusInstead, 2, 1}}, {}, "Restore Project completed.", 1},
    {"Busy", {{EFault::kStatusInstead, 2, 2}}, {}, "Restore Project completed.", 1},
    {"NakOnTheEnd", {{EFault::kStatusInstead, 15, 1}}, {}, "Restore Project completed.", 1},
    {"EndlessNak", EndlessNak(), {}, kTimedOut + kRemoved, 2},
    {"MediaFullOnPacket3", {{EFault::kStatusInstead, 4, 5}}, {}, "Restore error: Media full!" + kRemoved, 2},
    {"WrongNumber", {{EFault::kWrongNumber, 2}}, {}, "Packet number error" + kRemoved, 2},
    {"NoAckOfAPacket", {{EFault::kNoAnswer, 3}}, {}, kTimedOut + kRemoved, 2},
    {"NoAckOfTheEnd", {{EFault::kNoAnswer, 15}}, {}, kTimedOut + kRemoved, 1},
    {"SilentAtTheMode", {}, {{CFaultRule::EKind::kSilent, 'S', 1}}, kTimedOut, 0},
    {"SilentAtTheDelete", {}, {{CFaultRule::EKind::kSilent, 'S', 2}}, kTimedOut, 1},
    {"NoReady", {}, {{CFaultRule::EKind::kDrop, 'R', 1}}, kTimedOut + kRemoved, 1},
    {"VanishedAtReady", {}, {{CFaultRule::EKind::kVanish, 'R', 1}}, kTimedOut + kRemoved, 1},
};

class RestoreFault : public Restore, public testing::WithParamInterface<CRestoreFaultCase>
{
};

TEST_P(RestoreFault, EndsWithItsText)
{
    const CRestoreFaultCase& c = GetParam();
    // Receive faults act on the console's file receiver, console faults on its other replies.
    Console().FileReceiver().SetFaults(c.receiveFaults);
    for (const CFaultRule& rule : c.consoleFaults)
        Console().AddFault(rule);
    RunRestore({Write("A.opi", SmallArchive("A"))});
    // Runs past the unpack deadline with 20 s to spare, so every path that waits for a timeout has
    // ended.
    projects.AdvanceMilliseconds(CardTiming::kUnpackDeadlineMilliseconds + 20'000);
    EXPECT_EQ(Window().Label(), c.label);
    const std::vector<std::string> commands = Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "delete A"), c.deleteRequests);
    EXPECT_EQ(Data().State(), 0);
    EXPECT_FALSE(Data().IsBusy());
    EXPECT_TRUE(Temporaries().isEmpty());
    // Whatever the ending, time-code input is restarted and meters stream again.
    EXPECT_EQ(TimeCodeEvents().back(), "RestartMTCInput");
    EXPECT_EQ(projects.Host().MeterStreamCalls().back(), true);
}

INSTANTIATE_TEST_SUITE_P(Steps, RestoreFault, testing::ValuesIn(kRestoreFaults),
                         [](const testing::TestParamInfo<CRestoreFaultCase>& info) { return info.param.name; });

TEST_F(Restore, NoticeBeforeTheLastStatusCompletesOnce)
{
    // The console sends its end notice before the last status; completion must still be reported
    // once and mode 2 sent once.
    Console().RestoreSettings().noticeBeforeStatus = true;
    RunRestore({Write("B.opi", SmallArchive("B"))});
    const std::vector<std::string> labels = Labels();
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "Restore Project completed."), 1);
    const std::vector<std::string> commands = Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "mode 2"), 1);
    EXPECT_EQ(Data().State(), 0);
}

TEST_F(Restore, TheUnpackNoticeIsAwaitedThreeMinutes)
{
    // Without the unpack notice the job waits: 5 s before the deadline it is still restoring, and
    // at the deadline it times out.
    Console().RestoreSettings().sendNotice = false;
    RunRestore({Write("B.opi", SmallArchive("B"))});
    constexpr std::uint64_t kLastSeconds = 5'000;
    projects.AdvanceMilliseconds(CardTiming::kUnpackDeadlineMilliseconds - kLastSeconds);
    EXPECT_EQ(Data().State(), CProjectManagerData::kRestore);
    projects.AdvanceMilliseconds(kLastSeconds);
    EXPECT_EQ(Window().Label(), kTimedOut);
    EXPECT_EQ(Data().State(), 0);
    EXPECT_TRUE(Sent(0x16).empty()) << "a project sent whole is not deleted";
}

// The rewritten copy has no name while it is sent: a restore killed then
// leaves nothing in the temporary folder.
TEST_F(Restore, TheCopyBeingSentHasNoName)
{
    // No answer to receive frame 3 holds the job mid-send, so the temporary folder can be looked
    // at while the copy is sent.
    Console().FileReceiver().SetFaults({{EFault::kNoAnswer, 3}});
    projects.Host().prompt.AnswerAsk(CPrompt::EButton::kOk);
    Manager().RestoreProjects(Token(), {Write("OTHER.opi", ProjectArchive("MYSONG", {{"x", PatternBytes(1000)}}))});
    projects.Pump();
    ASSERT_EQ(Window().Label(), "Restoring OTHER");
    ASSERT_FALSE(Sent(0x54).empty()) << "the copy is being sent";
    EXPECT_TRUE(Temporaries().isEmpty()) << Temporaries().join(u' ').toStdString();

    Window().SetCancelled(true);
    // Called directly so the poll sees the cancel flag without waiting for the timer.
    Data().pollingTimeout();
    projects.Pump();
    EXPECT_EQ(Data().State(), 0);
    EXPECT_TRUE(Temporaries().isEmpty());
    // Cleared so the fault does not act on any later frame.
    Console().FileReceiver().SetFaults({});
}

TEST_F(Restore, CancelAndTheConsolesCancelDeleteOnlyAHalfRestoredProject)
{
    struct CCase
    {
        int silentFrame; // the receive frame left unanswered
        bool byConsole;
        int deleteRequests;
    };
    // Frame 3 is unanswered while packets are still due, so B is half-restored and deleted once;
    // at frame 9 all eight packets and the end have gone, so nothing is deleted.
    for (const CCase c : {CCase{3, false, 1}, CCase{3, true, 1}, CCase{9, false, 0}}) {
        Console().ClearLog();
        Window().Clear();
        Window().SetCancelled(false);
        Console().FileReceiver().SetFaults({{EFault::kNoAnswer, c.silentFrame}});
        projects.Host().prompt.AnswerAsk(CPrompt::EButton::kOk);
        // B is new on the card (8 packets and the end).
        Manager().RestoreProjects(Token(), {Write("B.opi", ProjectArchive("B", {{"x", PatternBytes(100)}}))});
        projects.Pump();
        if (c.byConsole) {
            // The console's own cancel notice takes the place of the user's cancel.
            Console().SendNotice(4, 1);
        } else {
            Window().SetCancelled(true);
            Data().pollingTimeout();
        }
        projects.Pump();
        EXPECT_EQ(Window().Label(), "Canceled Project Backup");
        EXPECT_EQ(Sent(0x16).size(), static_cast<std::size_t>(c.deleteRequests));
        EXPECT_EQ(Sent(0x53).back()[8], 11) << "Abort";
        EXPECT_EQ(Data().State(), 0);
        EXPECT_TRUE(Temporaries().isEmpty());
        Console().FileReceiver().SetFaults({});
    }
}

TEST_F(Restore, ChecksRefuseBeforeAnythingIsSent)
{
    struct CCase
    {
        QString fileName;
        Bytes bytes;
        QString text;
    };
    // A name with a character outside Latin-1 and accented Latin-1 names are both refused as
    // invalid.
    const QString invalidName = QString::fromUtf8("Song\u20AC");
    const CCase cases[] = {
        {"Current.opi", SmallArchive("Current"), "Can not restore mixer's current project."},
        {"Locked.opi", SmallArchive("Locked"), "Can not overwrite protected project:\nLocked\n"},
        {invalidName + ".opi", SmallArchive("X"), "Can not restore " + invalidName + " because project name is invalid!"},
        {QString::fromUtf8("Caf\u00e9 No\u00ebl.opi"), SmallArchive("Caf\xE9 No\xEBl"),
         QString::fromUtf8("Can not restore Caf\u00e9 No\u00ebl because project name is invalid!")},
        {"Text.opi", Bytes(2048, 'x'),
         "illegal OPI header\n\"Text.opi\": not a tar archive.\n"
         "Nothing was restored: the other archive was not sent either."},
        {"NoBank.opi", [] {
             // One valid header for a path in no project folder, padded with zero blocks to three
             // blocks.
             CTarHeader header;
             header.SetPath("/ORVANT_VR-2200/MYSONG/memo.txt");
             header.SetSize(0);
             header.UpdateChecksum();
             Bytes bytes(header.GetBlock().begin(), header.GetBlock().end());
             bytes.resize(3 * kBlock, 0);
             return bytes;
         }(),
         "illegal OPI header\n\"NoBank.opi\": its first member lies in no project folder.\n"
         "Nothing was restored: the other archive was not sent either."},
    };
    for (const CCase& c : cases) {
        projects.Host().prompt.Clear();
        // Each bad file is paired with a sound B: one refusal stops both, the user is told once,
        // and no frame reaches the console.
        Manager().RestoreProjects(Token(), {Write("B.opi", SmallArchive("B")), Write(c.fileName, c.bytes)});
        projects.Pump();
        EXPECT_EQ(Told(), QStringList{c.text}) << c.fileName.toStdString();
        const auto told = projects.Host().prompt.RequestsOf(RecordingPrompt::EKind::kAsk);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].message.title, QStringLiteral("Restore project"));
        EXPECT_TRUE(Console().Log().empty());
        EXPECT_EQ(Data().State(), 0);
    }
    // No card: the console says so when asked.
    Console().Config().cardPresent = false;
    // ReadCard lets the manager learn the card is gone; the log is cleared after it, so the
    // refusal needs no further frame.
    projects.ReadCard(0);
    Console().ClearLog();
    projects.Host().prompt.Clear();
    Manager().RestoreProjects(Token(), {Write("B.opi", SmallArchive("B"))});
    projects.Pump();
    EXPECT_EQ(Told(), QStringList{"There is no CF in mixer"});
    EXPECT_TRUE(Console().Log().empty());
}

// An archive that cannot be read is said to be so, not called damaged. A
// FIFO is never opened: it would hold the check until another program wrote
// to it.
TEST_F(Restore, AnArchiveThatCannotBeReadIsSaidToBeSoBeforeAnythingIsSent)
{
    // A FIFO, a folder and a path that does not exist, each named like an archive.
    const CFifoWatch fifo(folder.filePath("Fifo.opi"));
    ASSERT_TRUE(fifo.Made());
    ASSERT_TRUE(QDir(folder.path()).mkdir("Folder.opi"));
    for (const char* name : {"Fifo", "Folder", "Gone"}) {
        SCOPED_TRACE(name);
        projects.Host().prompt.Clear();
        Manager().RestoreProjects(Token(), {Write("B.opi", SmallArchive("B")), folder.filePath(QString(name) + ".opi")});
        projects.Pump();
        EXPECT_EQ(Told(), QStringList{QString("Can not restore %1 because its file could not be read!").arg(name)});
        EXPECT_TRUE(Console().Log().empty());
        EXPECT_EQ(Data().State(), 0);
    }
    EXPECT_EQ(fifo.Released(), 0) << "the check was held by the FIFO";
}

TEST_F(Restore, TwentyLinesAskInTheListDialogAndNothingOverwrittenMayGoUnasked)
{
    QStringList paths;
    for (int i = 0; i < 20; ++i)
        paths << Write(QString("P%1.opi").arg(i), SmallArchive("P" + std::to_string(i)));
    Manager().RestoreProjects(Token(), paths); // the list dialog answers Cancel
    projects.Pump();
    const auto dialogs = projects.Host().prompt.RequestsOf(RecordingPrompt::EKind::kConfirmList);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].caption, "Restore?");
    EXPECT_EQ(dialogs[0].text, "Are you sure you want to restore these projects?");
    // Nothing is overwritten, so the lines are the heading and the 20 paths.
    EXPECT_EQ(dialogs[0].lines.size(), 21);
    EXPECT_TRUE(Console().Log().empty());

    // With confirmation skipped, no question is asked and the restore runs through.
    projects.Host().skipConfirmation = true;
    Manager().RestoreProjects(Token(), {Write("B.opi", SmallArchive("B"))});
    projects.Pump();
    projects.AdvanceMilliseconds(2'000);
    EXPECT_EQ(projects.Host().prompt.RequestsOf(RecordingPrompt::EKind::kAsk).size(), 0u);
    EXPECT_EQ(Console().RestoredArchives().count("B"), 1u);
}

TEST_F(Restore, DoubledExtensionRestoresUnderTheBareName)
{
    // The name is the file name up to its first dot, so the doubled extension is dropped.
    RunRestore({Write("MYSONG.opi.opi", SmallArchive("MYSONG"))});
    EXPECT_EQ(Console().RestoredArchives().count("MYSONG"), 1u);
    EXPECT_EQ(Labels().at(1), "Restoring MYSONG");
}

TEST_F(Restore, HidesAtTheEndWhenSet)
{
    projects.Host().hideProgress = true;
    RunRestore({Write("B.opi", SmallArchive("B"))});
    EXPECT_TRUE(Window().IsAutoHide());
    EXPECT_FLOAT_EQ(Window().Percent(), 100);
}

TEST(RestoreConfirmation, LinesAndTheChoiceOfBox)
{
    EXPECT_EQ(RestoreConfirmationLines({}, {"/a/X.opi"}), (QStringList{"Restore", "     /a/X.opi"}));
    EXPECT_EQ(RestoreConfirmationLines({"X"}, {"/a/X.opi"}),
              (QStringList{"Overwrite", "     X", "and Restore", "     /a/X.opi", "",
                           "WARNING: The overwritten files will be erased.", "There is no undo for this operation."}));
    QStringList many;
    for (int i = 0; i < 19; ++i)
        many << QString("/a/P%1.opi").arg(i);
    // One overwrite with 19 paths makes 22 lines: the heading, the name, "and Restore" and the
    // paths, with no warning.
    EXPECT_EQ(RestoreConfirmationLines({"P0"}, many).size(), 1 + 1 + 1 + 19) << "no warning from 20 lines on";
}

namespace {

// One member of a hand-made archive: any path, any type flag.
struct CCraftedMember
{
    std::string path;
    char type = '0';
    Bytes data{};
};

// Builds a tar stream by hand so that any path and type flag can be tried.
Bytes CraftedArchive(const std::vector<CCraftedMember>& members)
{
    Bytes archive;
    for (const CCraftedMember& member : members) {
        CTarHeader made;
        // SetPath's result is checked so a path it cannot store fails the case instead of being
        // cut.
        EXPECT_TRUE(made.SetPath(member.path)) << member.path;
        made.SetSize(member.data.size());
        CTarHeader::Block block = made.GetBlock();
        // Byte 156 is the tar type flag; it is set on the raw block, so the checksum is updated
        // afterwards, on the header rebuilt from that block.
        block[156] = member.type;
        CTarHeader header{std::span<const char, kBlock>(block)};
        header.UpdateChecksum();
        archive.insert(archive.end(), header.GetBlock().begin(), header.GetBlock().end());
        archive.insert(archive.end(), member.data.begin(), member.data.end());
        // Data is padded to whole blocks: 2 bytes after a 512-byte header round the archive up to
        // 1024.
        archive.resize((archive.size() + kBlock - 1) / kBlock * kBlock, 0);
    }
    // Two zero blocks end the archive.
    archive.resize(archive.size() + 2 * kBlock, 0);
    return archive;
}

} // namespace

// Archives whose members would land outside the project's own folder on the
// card, or are no plain file or folder: refused before anything is deleted
// or sent, whether restored under their own name or another.
TEST_F(Restore, CraftedArchivesRestoreNothing)
{
    const std::string a = "/ORVANT_VR-2200/bank001/A";
    const Bytes data{'x', 'y'};
    const std::string outside = "a path outside the project";
    const struct
    {
        const char* name;
        std::vector<CCraftedMember> members;
        std::string reason;
    } cases[] = {
        {"ParentComponent", {{a + "/", '5'}, {"/ORVANT_VR-2200/bank001/B/../A/A.prj", '0', data}}, outside},
        {"ParentComponentInside", {{a + "/", '5'}, {a + "/../../bank002/Z/x", '0', data}}, outside},
        {"SymbolicLink", {{a + "/", '5'}, {a + "/link", '2'}}, "a symbolic link"},
        {"HardLink", {{a + "/", '5'}, {a + "/hard", '1'}}, "a hard link"},
        {"LongLinkName", {{a + "/", '5'}, {"././@LongLink", 'K', data}}, "a link"},
        {"SystemFile", {{a + "/", '5'}, {"/SYSTEM/boot.bin", '0', data}}, outside},
        {"SystemFileFirst", {{"/SYSTEM/boot.bin", '0', data}}, "its first member lies in no project folder"},
        {"OtherModelFolder", {{a + "/", '5'}, {"/ORVANT_VR-4400/bank001/A/x", '0', data}}, outside},
        {"OtherBank", {{a + "/", '5'}, {"/ORVANT_VR-2200/bank002/A/x", '0', data}}, outside},
        {"ControlCharacter", {{a + "/", '5'}, {a + "/bad\x01name", '0', data}}, "a control character in a path"},
        {"Device", {{a + "/", '5'}, {a + "/dev", '3'}}, "a device or FIFO"},
        {"Fifo", {{a + "/", '5'}, {a + "/fifo", '6'}}, "a device or FIFO"},
        {"GlobalPaxHeaderFirst", {{"pax_global_header", 'g', data}, {a + "/", '5'}}, "a pax extended header"},
        {"Contiguous", {{a + "/", '5'}, {a + "/c", '7', data}}, "a member that is no file or folder"},
    };
    // The card's projects before the cases, to check that none are added or removed.
    const std::vector<CEmulatedProject> cardBefore = Console().Config().projects;
    for (const auto& c : cases) {
        // As A.opi it would overwrite A under its own name; as NEW.opi its paths would be
        // rewritten. Both must be refused.
        for (const QString& fileName : {QStringLiteral("A.opi"), QStringLiteral("NEW.opi")}) {
            SCOPED_TRACE(std::string(c.name) + " as " + fileName.toStdString());
            Console().ClearLog();
            projects.Host().prompt.Clear();
            projects.Host().prompt.AnswerAsk(CPrompt::EButton::kOk);
            Manager().RestoreProjects(Token(), {Write(fileName, CraftedArchive(c.members))});
            projects.Pump();
            projects.AdvanceMilliseconds(2'000);
            EXPECT_EQ(Told().join("|").toStdString(), "illegal OPI header\n\"" + fileName.toStdString()
                                                          + "\": " + c.reason + ".\nNothing was restored.");
            EXPECT_TRUE(Sent(0x16).empty());
            EXPECT_TRUE(Sent(0x12).empty());
            EXPECT_TRUE(Console().RestoredArchives().empty());
            EXPECT_EQ(Console().Config().projects.size(), cardBefore.size());
            EXPECT_TRUE(HasProject("A"));
            EXPECT_EQ(Data().State(), 0);
        }
    }
    // The same folder and files, plainly made, restore.
    projects.Host().prompt.Clear();
    // Folders (type '5'), a file (type '0') and one with a zero type flag, all inside A's folder,
    // restore normally.
    RunRestore({Write("A.opi", CraftedArchive({{a + "/", '5'}, {a + "/Audio/", '5'}, {a + "/Audio/t.wav", '0', data},
                                              {a + "/A.prj", '\0', data}}))});
    EXPECT_EQ(Window().Label(), "Restore Project completed.");
}

// The console repeats a status: the repeat of the acknowledgement before the
// current one (or of the transfer mode's, or of the delete's, while the
// console's ready is awaited) is no error.
TEST_F(Restore, RepeatedStatusIsIgnored)
{
    const struct
    {
        const char* name;
        int nth; // of the console's status replies: 1 the mode, 2 the delete, 3 on the packets
    } cases[] = {{"ModeStatus", 1}, {"DeleteStatus", 2}, {"FirstPacket", 3}, {"FifthPacket", 7}, {"LastPacket", 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restores over A; if a case left it removed, it is added back and the card read
        // again.
        if (!HasProject("A"))
            Console().Config().projects.push_back({"A"});
        projects.ReadCard(0);
        projects.AdvanceMilliseconds(1'000);
        ASSERT_TRUE(Manager().ProjectNames(Token()).contains("A"));
        // Cleared so only this case's repeat applies.
        Console().ClearFaults();
        Console().AddFault({CFaultRule::EKind::kRepeat, 'S', c.nth});
        Window().Clear();
        const Bytes archive = SmallArchive("A", 5);
        RunRestore({Write("A.opi", archive)});
        EXPECT_EQ(Window().Label(), "Restore Project completed.");
        ASSERT_EQ(Console().RestoredArchives().count("A"), 1u);
        EXPECT_EQ(Console().RestoredArchives().at("A"), archive);
        EXPECT_EQ(Data().State(), 0);
    }
}
