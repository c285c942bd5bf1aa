// The backup job on the link harness: the real manager against an emulated
// console, on the fake clock, writing archives into a temporary folder.

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "link/CProjectEvent.h"
#include "projects/CBackupJob.h"
#include "tests/projects/BackupFixture.h"
#include "tests/projects/GnuTarCheck.h"

TEST_F(Backup, GoldenBackupOfOneProject)
{
    Start();
    Run({"MYSONG"});

    const std::vector<Bytes> modes = Sent(0x14);
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0], (Bytes{0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x14, 0x01, 0x05, 0xF7}));
    EXPECT_EQ(modes[1], ModeFrame(0));
    const std::vector<Bytes> listings = Sent(0x10);
    ASSERT_EQ(listings.size(), 1u);
    EXPECT_EQ(listings[0].size(), 41u);
    EXPECT_EQ(listings[0][6], 1);
    std::vector<std::string> read;
    for (const Bytes& f : Sent(0x11))
        read.emplace_back(f.begin() + 8, f.end() - 3);
    EXPECT_EQ(read, (std::vector<std::string>{"/ORVANT_VR-2200/bank001/MYSONG", "/ORVANT_VR-2200/bank001/MYSONG/memo.txt",
                                              "/ORVANT_VR-2200/bank001/MYSONG/MYSONG.prj"}));
    // One acknowledge per 'T' and per 'U': 3 + 3 + 7 packets, three ends.
    EXPECT_EQ(Sent(0x53).size(), 13u + 3u);

    const QByteArray archive = Contents(Archive("MYSONG"));
    EXPECT_EQ(archive.size(), 4096);
    const std::vector<CMember> members = Members(archive);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].path, "/ORVANT_VR-2200/bank001/MYSONG/");
    EXPECT_EQ(members[1].path, "/ORVANT_VR-2200/bank001/MYSONG/memo.txt");
    EXPECT_EQ(members[1].data, AsBytes(Console().Config().projects[0].files[0].data));
    EXPECT_EQ(members[2].path, "/ORVANT_VR-2200/bank001/MYSONG/MYSONG.prj");
    EXPECT_EQ(members[2].data, AsBytes(Console().Config().projects[0].files[1].data));
    EXPECT_EQ(archive.right(1024), QByteArray(1024, 0));
    EXPECT_EQ(FolderFiles(), QStringList{"MYSONG.opi"});
    QTemporaryDir scratch;
    ExpectGnuTarReadsTheCard(Archive("MYSONG"), Console().Config().projects[0], scratch.path());

    EXPECT_EQ(PostedKinds(), (std::vector<int>{CProjectEvent::kMtcInput, CProjectEvent::kArchiveListChanged,
                                               CProjectEvent::kMtcInput}));
    EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
    EXPECT_FALSE(Data().IsBusy());
    EXPECT_EQ(Progress().Label(), "Backup Project completed.");
    EXPECT_EQ(Progress().Percent(), 100.0f);
    EXPECT_EQ(projects.Host().MeterStreamCalls(), (std::vector<bool>{false, true}));
}

TEST_F(Backup, VR4400ReadsItsOwnModelFolder)
{
    Start(SongCard(CEmulatedConsoleConfig::VR4400()));
    Run({"MYSONG"});
    const std::vector<Bytes> listings = Sent(0x10);
    ASSERT_FALSE(listings.empty());
    EXPECT_EQ(std::string(listings[0].begin() + 8, listings[0].end() - 3), "/ORVANT_VR-4400/bank001/MYSONG");
    EXPECT_EQ(Contents(Archive("MYSONG")).size(), 4096);
}

TEST_F(Backup, TwoProjectsInOneSessionAndSubFoldersBreadthFirst)
{
    CEmulatedConsoleConfig config = SongCard();
    CEmulatedProject second = Song("SECOND");
    CEmulatedCardFile audio;
    audio.path = "Audio";
    audio.directory = true;
    second.files.insert(second.files.begin(), audio);
    second.files.push_back(File("Audio/T01.wav", 700, 9));
    second.files.push_back(File("X.PRJ", 3, 1));
    config.projects.push_back(second);
    config.listingPartBytes = 60;
    Start(config);
    Run({"MYSONG", "SECOND"});

    EXPECT_EQ(ModesSent(), (std::vector<int>{1, 0}));
    EXPECT_EQ(Progress().Label(), "Backup Project completed.");
    std::vector<std::string> paths;
    for (const CMember& m : Members(Contents(Archive("SECOND"))))
        paths.push_back(m.path);
    // Listing order, a sub-folder's contents after its parent's, X.PRJ in its place, the project file last.
    std::vector<std::string> expected;
    for (const char* inside : {"", "memo.txt", "X.PRJ", "Audio/", "Audio/T01.wav", "SECOND.prj"})
        expected.push_back(std::string("/ORVANT_VR-2200/bank001/SECOND/") + inside);
    EXPECT_EQ(paths, expected);
    QTemporaryDir scratch;
    ExpectGnuTarReadsTheCard(Archive("SECOND"), Console().Config().projects[1], scratch.path());
    EXPECT_EQ(Contents(Archive("MYSONG")).size(), 4096);
    const std::vector<float> percents = Progress().Percentages();
    ASSERT_FALSE(percents.empty());
    EXPECT_NE(std::find(percents.begin(), percents.end(), 10.0f), percents.end());
    EXPECT_NE(std::find(percents.begin(), percents.end(), 55.0f), percents.end());
    EXPECT_EQ(percents.back(), 100.0f);
}

TEST_F(Backup, MiscountedListingPartEndsTheBackup)
{
    CEmulatedConsoleConfig config = SongCard();
    config.listingPartBytes = 20;
    config.listingMiscountNth = 2;
    Start(config);
    Run({"MYSONG"});
    EXPECT_EQ(Progress().Label(), "Directory reply counter unmatched error");
    ASSERT_FALSE(StatusesSent().empty());
    EXPECT_EQ(StatusesSent()[0], std::make_tuple(2, 4, std::string("Dir counter unmatched")));
    EXPECT_EQ(ModesSent(), (std::vector<int>{1, 0}));
    EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
    EXPECT_TRUE(FolderFiles().isEmpty());
}

struct CFaultCase
{
    const char* name;
    std::function<void(CEmulatedConsole&)> inject;
    std::size_t listingRequests = 1;
};

const CFaultCase kTransientFaults[] = {
    {"ShortPacketThenGoodResend",
     [](CEmulatedConsole& c) { c.FileSender().SetFaults({{CFileSendFault::EKind::kWrongLength, 4, 0}}); }},
    {"RepeatedPacket", [](CEmulatedConsole& c) { c.AddFault({CFaultRule::EKind::kRepeat, 'T', 4}); }},
    {"LostEndOfListing", [](CEmulatedConsole& c) { c.AddFault({CFaultRule::EKind::kDrop, 'Q', 1}); }, 2},
    {"LostPacket", [](CEmulatedConsole& c) { c.AddFault({CFaultRule::EKind::kDrop, 'T', 5}); }},
    {"PacketOfAnotherSequence",
     [](CEmulatedConsole& c) { c.FileSender().SetFaults({{CFileSendFault::EKind::kWrongSequence, 3, 0}}); }},
    {"SlowConsole", [](CEmulatedConsole& c) { c.AddFault({CFaultRule::EKind::kDelay, 'T', 0, 60'000}); }},
    // The project file's fourth packet (the tenth 'T', after three each of
    // the folder and the memo) comes after the time-out that asked for its
    // third again; that third comes later still and must not be written twice.
    {"TimeoutCrossesTheNextPacket",
     [](CEmulatedConsole& c) {
         c.AddFault({CFaultRule::EKind::kDelay, 'T', 10, 250'000});
         c.AddFault({CFaultRule::EKind::kDelay, 'T', 11, 400'000});
     }},
};

class BackupTransientFault : public Backup, public testing::WithParamInterface<int>
{
};

TEST_P(BackupTransientFault, StillGivesTheGoldenArchive)
{
    Start();
    kTransientFaults[GetParam()].inject(Console());
    Run({"MYSONG"});
    EXPECT_EQ(Progress().Label(), "Backup Project completed.");
    const QByteArray archive = Contents(Archive("MYSONG"));
    EXPECT_EQ(archive.size(), 4096);
    const std::vector<CMember> members = Members(archive);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[1].data, AsBytes(Console().Config().projects[0].files[0].data));
    EXPECT_EQ(members[2].data, AsBytes(Console().Config().projects[0].files[1].data));
    EXPECT_EQ(FolderFiles(), QStringList{"MYSONG.opi"});
    // A listing asked for again carries the next sequence.
    const std::vector<Bytes> listings = Sent(0x10);
    ASSERT_EQ(listings.size(), kTransientFaults[GetParam()].listingRequests);
    for (std::size_t i = 1; i < listings.size(); ++i)
        EXPECT_EQ(listings[i][6], listings[i - 1][6] + 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, BackupTransientFault, testing::Range(0, static_cast<int>(std::size(kTransientFaults))),
                         [](const testing::TestParamInfo<int>& info) { return std::string(kTransientFaults[info.param].name); });

struct CFatalCase
{
    const char* name;
    std::function<void(CEmulatedConsole&)> inject;
    const char* text;
};

const CFatalCase kFatalFaults[] = {
    {"SilenceAfterAPacket", [](CEmulatedConsole& c) { c.AddFault({CFaultRule::EKind::kSilent, 'T', 4}); },
     "Communications error.  Check connection with mixer."},
    {"MediaFullMidFile",
     [](CEmulatedConsole& c) { c.FileSender().SetFaults({{CFileSendFault::EKind::kStatusInstead, 4, 5}}); },
     "Backup error: Media full!"},
    {"CancelledOnTheConsole",
     [](CEmulatedConsole& c) { c.FileSender().SetFaults({{CFileSendFault::EKind::kNoticeInstead, 4, 1}}); },
     "Canceled Project Backup"},
    {"OperationEndedMidFile",
     [](CEmulatedConsole& c) { c.FileSender().SetFaults({{CFileSendFault::EKind::kNoticeInstead, 4, 0}}); },
     "Backup error"},
    {"FileNotFound",
     [](CEmulatedConsole& c) { c.FileSender().SetFaults({{CFileSendFault::EKind::kStatusInstead, 4, 3}}); },
     "Backup error: File not found"},
    {"ConsoleVanishes", [](CEmulatedConsole& c) { c.AddFault({CFaultRule::EKind::kVanish, 'T', 4}); },
     "Communications error.  Check connection with mixer."},
    {"ListingNeverEnds", [](CEmulatedConsole& c) { c.AddFault({CFaultRule::EKind::kDrop, 'Q', 0}); },
     "Communications error.  Check connection with mixer."},
    // The console answers every request for the project's folder, and every
    // one asked again, with a member that names another file.
    {"MemberNeverNamesTheFileAskedFor",
     [](CEmulatedConsole& c) { c.FileSender().SetFaults({{CFileSendFault::EKind::kForeignName, 0, 0}}); },
     "Communications error.  Check connection with mixer."},
};

class BackupFatalFault : public Backup, public testing::WithParamInterface<int>
{
};

TEST_P(BackupFatalFault, EndsWithItsTextAndLeavesTheEarlierArchive)
{
    const CFatalCase& fault = kFatalFaults[GetParam()];
    Start();
    {
        QFile earlier(Archive("MYSONG"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier archive");
    }
    fault.inject(Console());
    Run({"MYSONG"});
    EXPECT_EQ(Progress().Label(), fault.text);
    EXPECT_TRUE(Progress().IsAcknowledgeMode());
    if (!Console().HasVanished()) {
        EXPECT_EQ(ModesSent().back(), 0);
    }
    EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
    EXPECT_EQ(Data().FindJob<CBackupJob>()->State(), CBackupJob::kIdle);
    EXPECT_EQ(FolderFiles(), QStringList{"MYSONG.opi"});
    EXPECT_EQ(Contents(Archive("MYSONG")), QByteArray("earlier archive"));
    EXPECT_EQ(projects.Host().MeterStreamCalls(), (std::vector<bool>{false, true}));
}

INSTANTIATE_TEST_SUITE_P(Faults, BackupFatalFault, testing::Range(0, static_cast<int>(std::size(kFatalFaults))),
                         [](const testing::TestParamInfo<int>& info) { return std::string(kFatalFaults[info.param].name); });

TEST_F(Backup, SilenceAfterAPacketAsksFourTimesThenGivesUp)
{
    Start();
    Console().AddFault({CFaultRule::EKind::kSilent, 'T', 5});
    Run({"MYSONG"});
    std::vector<std::tuple<int, int, std::string>> tail = StatusesSent();
    ASSERT_GE(tail.size(), 6u);
    tail.erase(tail.begin(), tail.end() - 6);
    // The fifth packet is the memo's second; the last acknowledged, the memo's first.
    const std::tuple<int, int, std::string> again{0, 1, "no error"};
    EXPECT_EQ(tail, (std::vector<std::tuple<int, int, std::string>>{again, again, again, again, {0, 8, "Timeout"},
                                                                     {0, 11, "Abort"}}));
}

TEST_F(Backup, SilenceBeforeAFilesFirstPacketAsksForThatFileNeverTheOneBefore)
{
    Start();
    // The fourth packet is the memo's first: nothing of the memo has come.
    Console().AddFault({CFaultRule::EKind::kSilent, 'T', 4});
    Run({"MYSONG"});
    std::vector<std::string> requested;
    for (const Bytes& f : Sent(0x11))
        requested.emplace_back(f.begin() + 8, f.end() - 3);
    const std::string memo = "/ORVANT_VR-2200/bank001/MYSONG/memo.txt";
    EXPECT_EQ(requested, (std::vector<std::string>{"/ORVANT_VR-2200/bank001/MYSONG", memo, memo, memo, memo, memo}));
    for (const auto& [packet, code, text] : StatusesSent())
        EXPECT_NE(code, 1) << "asked for packet " << packet << " again";
    EXPECT_EQ(Progress().Label(), "Communications error.  Check connection with mixer.");
}

TEST_F(Backup, CancelInTheSecondProjectKeepsTheFirstArchive)
{
    CEmulatedConsoleConfig config = SongCard();
    config.projects.push_back(Song("SECOND"));
    Start(config);
    Console().AddFault({CFaultRule::EKind::kDelay, 'T', 0, 1000});
    projects.Host().prompt.AnswerAsk(CPrompt::EButton::kOk);
    Manager().BackupProjects(Token(), {"MYSONG", "SECOND"}, Folder());
    for (int i = 0; i < 1000 && Sent(0x11).size() < 4; ++i)
        projects.AdvanceMilliseconds(1);
    ASSERT_EQ(Sent(0x10).size(), 2u);
    Progress().SetCancelled(true);
    Settle();
    EXPECT_EQ(Progress().Label(), "Canceled Project Backup");
    EXPECT_EQ(std::get<1>(StatusesSent().back()), 11);
    EXPECT_EQ(FolderFiles(), QStringList{"MYSONG.opi"});
    EXPECT_EQ(Contents(Archive("MYSONG")).size(), 4096);
    EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
}

// The user's own stop keeps its text, even with projects still to come.
TEST_F(Backup, CancelInTheFirstOfTwoProjectsSaysOnlyThatItWasCancelled)
{
    CEmulatedConsoleConfig config = SongCard();
    config.projects.push_back(Song("SECOND"));
    Start(config);
    Console().AddFault({CFaultRule::EKind::kDelay, 'T', 0, 1000});
    projects.Host().prompt.AnswerAsk(CPrompt::EButton::kOk);
    Manager().BackupProjects(Token(), {"MYSONG", "SECOND"}, Folder());
    for (int i = 0; i < 1000 && Sent(0x11).empty(); ++i)
        projects.AdvanceMilliseconds(1);
    ASSERT_EQ(Sent(0x10).size(), 1u);
    Progress().SetCancelled(true);
    Settle();
    EXPECT_EQ(Progress().Label(), "Canceled Project Backup");
    EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
}

TEST_F(Backup, ConfirmationLinesAndBoxes)
{
    Start();
    QStringList nineteen;
    for (int i = 0; i < 19; ++i)
        nineteen << QString("P%1").arg(i);
    RecordingPrompt& prompt = projects.Host().prompt;

    prompt.AnswerAsk(CPrompt::EButton::kCancel);
    EXPECT_TRUE(Manager().ConfirmBackup(Token(), nineteen, Folder()));
    ASSERT_EQ(prompt.Requests().size(), 1u);
    const QStringList lines = prompt.Requests()[0].message.text.split('\n');
    EXPECT_EQ(lines.size(), 21);
    EXPECT_EQ(lines.first(), "Backup");
    EXPECT_EQ(lines[1], "     P0");
    EXPECT_EQ(lines.last(), "to " + Folder());
    EXPECT_EQ(prompt.Requests()[0].message.title, "Backup project");

    prompt.Clear();
    prompt.AnswerConfirmList(1);
    EXPECT_FALSE(Manager().ConfirmBackup(Token(), nineteen + QStringList{"P19"}, Folder()));
    ASSERT_EQ(prompt.RequestsOf(RecordingPrompt::EKind::kConfirmList).size(), 1u);
    EXPECT_EQ(prompt.Requests()[0].caption, "Backup?");
    EXPECT_EQ(prompt.Requests()[0].lines.size(), 22);

    // "/window/brconf" skips the box only when nothing would be overwritten.
    projects.Host().skipConfirmation = true;
    prompt.Clear();
    EXPECT_FALSE(Manager().ConfirmBackup(Token(), {"MYSONG"}, Folder()));
    EXPECT_TRUE(prompt.Requests().empty());
    {
        QFile existing(Archive("MYSONG"));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("kept");
    }
    prompt.AnswerAsk(CPrompt::EButton::kOk);
    EXPECT_FALSE(Manager().ConfirmBackup(Token(), {"MYSONG"}, Folder()));
    ASSERT_EQ(prompt.Requests().size(), 1u);
    EXPECT_EQ(prompt.Requests()[0].message.text.split('\n'),
              (QStringList{"Overwrite", "     " + Archive("MYSONG"), "and Backup", "     MYSONG", "to " + Folder(), "",
                           "WARNING: The overwritten files will be erased.", "There is no undo for this operation."}));
    // Confirming deletes nothing: the archive is replaced only by a complete backup.
    EXPECT_EQ(Contents(Archive("MYSONG")), QByteArray("kept"));

    // A name that would leave the folder is never looked for outside it, and never backed up.
    projects.Host().skipConfirmation = false;
    prompt.Clear();
    prompt.AnswerAsk(CPrompt::EButton::kOk);
    Manager().BackupProjects(Token(), {"../MYSONG"}, Folder());
    Settle();
    EXPECT_EQ(Progress().Label(), "Invalid file");
    EXPECT_TRUE(Sent(0x10).empty());
    EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
}

// The archive's name in the folder is a symbolic link: to a file in another
// folder, or dangling (naming a file there that does not exist). It is asked
// about as an archive that exists, even where the box is otherwise skipped;
// on OK the link itself is replaced by the archive, on Cancel nothing
// changes, and a backup that fails keeps the link. Nothing in the other
// folder is ever written or created.
struct CLinkCase
{
    const char* name;
    bool dangling;
    bool skipConfirmation;
    CPrompt::EButton answer;
    bool mediaFull = false; // the console fails the backup mid-file
};

const CLinkCase kLinkCases[] = {
    {"ToAFileElsewhereOk", false, false, CPrompt::EButton::kOk},
    {"ToAFileElsewhereCancel", false, false, CPrompt::EButton::kCancel},
    {"ToAFileElsewhereOkAndTheBackupFails", false, false, CPrompt::EButton::kOk, true},
    {"DanglingOk", true, false, CPrompt::EButton::kOk},
    {"DanglingCancel", true, false, CPrompt::EButton::kCancel},
    {"DanglingWithoutConfirmationOk", true, true, CPrompt::EButton::kOk},
};

void PrintTo(const CLinkCase& c, std::ostream* out) { *out << c.name; }

class BackupOverALink : public Backup, public testing::WithParamInterface<CLinkCase>
{
};

TEST_P(BackupOverALink, IsAskedAboutAndOnlyTheLinkIsReplaced)
{
    const CLinkCase& c = GetParam();
    Start();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString target = elsewhere.filePath("target.opi");
    if (!c.dangling) {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the file elsewhere");
    }
    ASSERT_TRUE(QFile::link(target, Archive("MYSONG")));
    if (c.mediaFull)
        Console().FileSender().SetFaults({{CFileSendFault::EKind::kStatusInstead, 4, 5}});
    projects.Host().skipConfirmation = c.skipConfirmation;
    RecordingPrompt& prompt = projects.Host().prompt;
    prompt.AnswerAsk(c.answer);
    Manager().BackupProjects(Token(), {"MYSONG"}, Folder());
    Settle();

    ASSERT_EQ(prompt.Requests().size(), 1u);
    EXPECT_EQ(prompt.Requests()[0].message.text.section('\n', 0, 2).toStdString(),
              ("Overwrite\n     " + Archive("MYSONG") + "\nand Backup").toStdString());
    const QDir::Filters everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    EXPECT_EQ(QDir(elsewhere.path()).entryList(everything).join(' ').toStdString(), c.dangling ? "" : "target.opi");
    if (!c.dangling) {
        EXPECT_EQ(Contents(target), QByteArray("the file elsewhere"));
    }
    EXPECT_EQ(QDir(folder.path()).entryList(everything).join(' ').toStdString(), "MYSONG.opi");
    const QFileInfo atName(Archive("MYSONG"));
    if (c.mediaFull) {
        EXPECT_EQ(Progress().Label(), "Backup error: Media full!");
    }
    if (c.answer == CPrompt::EButton::kOk && !c.mediaFull) {
        EXPECT_EQ(Progress().Label(), "Backup Project completed.");
        EXPECT_FALSE(atName.isSymLink());
        EXPECT_EQ(Contents(Archive("MYSONG")).size(), 4096);
        QTemporaryDir scratch;
        ExpectGnuTarReadsTheCard(Archive("MYSONG"), Console().Config().projects[0], scratch.path());
    } else {
        EXPECT_EQ(Sent(0x14).empty(), !c.mediaFull);
        EXPECT_TRUE(atName.isSymLink());
        EXPECT_EQ(atName.symLinkTarget(), target);
    }
    EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
}

INSTANTIATE_TEST_SUITE_P(Links, BackupOverALink, testing::ValuesIn(kLinkCases),
                         [](const testing::TestParamInfo<CLinkCase>& info) { return std::string(info.param.name); });

TEST_F(Backup, CurrentProjectIsBackedUpOnlyAfterYes)
{
    CEmulatedConsoleConfig config = SongCard();
    config.currentProject = "MYSONG";
    Start(config);
    projects.Host().prompt.AnswerAsk(CPrompt::EButton::kCancel);
    EXPECT_TRUE(Manager().ConfirmBackup(Token(), {"MYSONG"}, Folder()));
    EXPECT_EQ(projects.Host().prompt.Requests()[0].message.title, "Backup current project");
}

TEST_F(Backup, HideProgressSettingHidesTheWindowAtTheEnd)
{
    Start();
    projects.Host().hideProgress = true;
    Run({"MYSONG"});
    EXPECT_TRUE(Progress().IsAutoHide());
    EXPECT_EQ(Progress().Percent(), 100.0f);
}

// A loaded USB link: every packet 20 ms late, and one end of data later than
// the data deadline, so that the host asks again while that end, and then
// the end sent again, are on their way. A late or repeated end must never
// end the next file, and a resend must never ask for another file's packet.
struct CLateEndCase
{
    const char* name;
    int lateEnd;                // which 'U' of the session (from 1)
    std::uint64_t lateMicroseconds;
};

const CLateEndCase kLateEnds[] = {
    {"FolderEnd220ms", 1, 220'000}, {"FolderEnd320ms", 1, 320'000}, {"MemoEnd220ms", 2, 220'000},
    {"MemoEnd270ms", 2, 270'000},   {"MemoEnd320ms", 2, 320'000},   {"ProjectFileEnd270ms", 3, 270'000},
};

class BackupLateEnd : public Backup, public testing::WithParamInterface<int>
{
};

TEST_P(BackupLateEnd, GivesTheGoldenArchiveOrKeepsTheEarlierOne)
{
    const CLateEndCase& late = kLateEnds[GetParam()];
    Start();
    {
        QFile earlier(Archive("MYSONG"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier archive");
    }
    Console().AddFault({CFaultRule::EKind::kDelay, 'T', 0, 20'000});
    Console().AddFault({CFaultRule::EKind::kDelay, 'U', late.lateEnd, late.lateMicroseconds});
    Run({"MYSONG"});

    const QByteArray archive = Contents(Archive("MYSONG"));
    if (Progress().Label() != "Backup Project completed.") {
        EXPECT_EQ(archive, QByteArray("earlier archive")) << Progress().Label();
    } else {
        const std::vector<CMember> members = Members(archive);
        ASSERT_EQ(members.size(), 3u);
        EXPECT_EQ(members[1].data, AsBytes(Console().Config().projects[0].files[0].data));
        EXPECT_EQ(members[2].data, AsBytes(Console().Config().projects[0].files[1].data));
        EXPECT_EQ(archive.size(), 4096);
        QTemporaryDir scratch;
        ExpectGnuTarReadsTheCard(Archive("MYSONG"), Console().Config().projects[0], scratch.path());
    }
    // Each file was asked for by its own path only.
    for (const Bytes& request : Sent(0x11)) {
        const std::string path(request.begin() + 8, request.end() - 3);
        EXPECT_TRUE(path == "/ORVANT_VR-2200/bank001/MYSONG" || path == "/ORVANT_VR-2200/bank001/MYSONG/memo.txt"
                    || path == "/ORVANT_VR-2200/bank001/MYSONG/MYSONG.prj")
            << path;
    }
    EXPECT_EQ(FolderFiles(), QStringList{"MYSONG.opi"});
    EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
}

INSTANTIATE_TEST_SUITE_P(Delays, BackupLateEnd, testing::Range(0, static_cast<int>(std::size(kLateEnds))),
                         [](const testing::TestParamInfo<int>& info) { return std::string(kLateEnds[info.param].name); });

// Only a file whose own name ends in ".prj" is the project file, sent last;
// a project or folder named like one keeps its sub-folders.
class BackupProjectFileNames : public Backup, public testing::WithParamInterface<const char*>
{
};

TEST_P(BackupProjectFileNames, BackUpWholeWithTheProjectFileLast)
{
    const std::string name = GetParam();
    CEmulatedProject project;
    project.name = name;
    CEmulatedCardFile audio;
    audio.path = "Audio";
    audio.directory = true;
    CEmulatedCardFile take = audio;
    take.path = "Audio/Take.prj";
    project.files = {File("memo.txt", 5, 'a'), audio, take, File("Audio/Take.prj/T01.wav", 600, 4),
                     File("Audio/mix.PRJ", 30, 2), File("song.prj", 700, 3)};
    CEmulatedConsoleConfig config = SongCard();
    config.projects = {project};
    Start(config);
    Run({QString::fromStdString(name)});
    EXPECT_EQ(Progress().Label(), "Backup Project completed.");
    std::vector<std::string> paths;
    for (const CMember& m : Members(Contents(Archive(QString::fromStdString(name)))))
        paths.push_back(m.path);
    std::vector<std::string> expected;
    for (const char* inside :
         {"", "memo.txt", "Audio/", "Audio/mix.PRJ", "Audio/Take.prj/", "Audio/Take.prj/T01.wav", "song.prj"})
        expected.push_back("/ORVANT_VR-2200/bank001/" + name + "/" + inside);
    EXPECT_EQ(paths, expected);
    QTemporaryDir scratch;
    ExpectGnuTarReadsTheCard(Archive(QString::fromStdString(name)), Console().Config().projects[0], scratch.path());
}

INSTANTIATE_TEST_SUITE_P(Names, BackupProjectFileNames, testing::Values("Live.prj", "LIVE.PRJ", "prj.Live"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// A project of two files of the same size read with one sequence byte: a late
// copy of the first file's third packet (packet 2) is told from the second
// file's packet 2 by its bytes alone. Every packet comes 20 ms late (the
// second file's packet 2 lands 180 ms after the first file's was sent). A
// copy that lands while packet 2 is awaited is taken for it, and the real one
// then conflicts with it; a copy that lands while packet 2 is the one written
// last conflicts with it. Either way the job cannot tell which is right: it
// fails and keeps the earlier archive. Earlier or later the copy is no next
// packet of the file and is dropped.
struct CLateCopyCase
{
    const char* name;
    std::uint64_t lateMilliseconds; // after the first file's packet 2 was sent
    bool completes;
};

const CLateCopyCase kLateCopies[] = {
    {"WhilePacket1IsAwaited", 150, true},     {"BeforeTheAwaitedPacket", 170, false},
    {"WithTheAwaitedPacket", 180, false},     {"AfterTheAwaitedPacket", 190, false},
    {"WithThePacketAfterIt", 200, false},     {"AfterThePacketAfterIt", 210, true},
};

class BackupLateCopy : public Backup, public testing::WithParamInterface<int>
{
protected:
    static CEmulatedConsoleConfig TwoTakes()
    {
        CEmulatedProject song;
        song.name = "TAKES";
        song.files = {File("one.wav", 1120, 1), File("two.wav", 1120, 2), File("TAKES.prj", 40, 3)};
        CEmulatedConsoleConfig config = SongCard();
        config.projects = {song};
        return config;
    }
    // Millisecond steps, so that the copy lands where the case puts it.
    void RunFinely(const QStringList& names)
    {
        projects.Host().prompt.AnswerAsk(CPrompt::EButton::kOk);
        Manager().BackupProjects(Token(), names, Folder());
        projects.Pump();
        for (int i = 0; i < 20'000 && Data().State() != CProjectManagerData::kIdle; ++i) {
            projects.Link().AdvanceMilliseconds(1);
            projects.Pump();
        }
    }
};

TEST_P(BackupLateCopy, GivesTheCardsBytesOrFailsAndKeepsTheEarlierArchive)
{
    const CLateCopyCase& late = kLateCopies[GetParam()];
    Start(TwoTakes());
    {
        QFile earlier(Archive("TAKES"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier archive");
    }
    // The folder's member is three packets: the first file's packet 2 is the sixth.
    Console().AddFault({CFaultRule::EKind::kDelay, 'T', 0, 20'000});
    Console().AddFault({CFaultRule::EKind::kLateCopy, 'T', 6, late.lateMilliseconds * 1000});
    RunFinely({"TAKES"});

    const QByteArray archive = Contents(Archive("TAKES"));
    if (late.completes) {
        ASSERT_EQ(Progress().Label(), "Backup Project completed.");
        const std::vector<CMember> members = Members(archive);
        ASSERT_EQ(members.size(), 4u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(members[i + 1].data, AsBytes(Console().Config().projects[0].files[i].data)) << i;
        QTemporaryDir scratch;
        ExpectGnuTarReadsTheCard(Archive("TAKES"), Console().Config().projects[0], scratch.path());
    } else {
        EXPECT_EQ(Progress().Label(), "Communications error.  Check connection with mixer.");
        EXPECT_EQ(archive, QByteArray("earlier archive"));
        EXPECT_EQ(std::get<1>(StatusesSent().back()), 11);
        EXPECT_EQ(ModesSent(), (std::vector<int>{1, 0}));
    }
    EXPECT_EQ(FolderFiles(), QStringList{"TAKES.opi"});
    EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
}

INSTANTIATE_TEST_SUITE_P(Delays, BackupLateCopy, testing::Range(0, static_cast<int>(std::size(kLateCopies))),
                         [](const testing::TestParamInfo<int>& info) { return std::string(kLateCopies[info.param].name); });
