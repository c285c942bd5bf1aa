// The backup job with long names: project names whose paths need a tar
// header's prefix field or a long-name member, and names longer than a file
// request or a file name can carry; on the fake clock against an emulated
// console.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/CStorageOPIFile.h"
#include "projects/CBackupJob.h"
#include "projects/CardTiming.h"
#include "projects/RestoreArchive.h"
#include "tests/projects/BackupFixture.h"
#include "tests/projects/GnuTarCheck.h"

// A console's listing of 1.1 MB whose every name before the first size
// deepens the folder path: the path grows longer than any card path, and the
// backup ends with its error before any entry is stored or any file asked for.
TEST_F(Backup, AListingPathLongerThanAnyCardPathEndsTheBackup)
{
    CEmulatedConsoleConfig config = SongCard();
    std::string text = "<dir>/ORVANT_VR-2200/bank001</dir><name>MYSONG</name>";
    for (int i = 0; text.size() < 1'100'000; ++i)
        text += "<name>F" + std::to_string(i) + "</name>";
    text += "<date>2026/01/01 00:00:00</date><size>0</size>";
    for (int i = 0; i < 100; ++i)
        text += "<name>T" + std::to_string(i) + "</name><date>2026/01/01 00:00:00</date><size>1</size>";
    config.listingTexts["/ORVANT_VR-2200/bank001/MYSONG"] = text;
    config.listingPartBytes = 400;
    Start(config);
    {
        QFile earlier(Archive("MYSONG"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier archive");
    }
    Run({"MYSONG"});
    EXPECT_EQ(Progress().Label(), "Backup error: card path too long");
    EXPECT_TRUE(Progress().IsAcknowledgeMode());
    EXPECT_TRUE(Data().FindJob<CBackupJob>()->Entries().empty());
    EXPECT_TRUE(Sent(0x11).empty());
    EXPECT_EQ(ModesSent(), (std::vector<int>{1, 0}));
    EXPECT_EQ(Contents(Archive("MYSONG")), QByteArray("earlier archive"));
    EXPECT_EQ(FolderFiles(), QStringList{"MYSONG.opi"});
    EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
}

// Project names from the longest whose folder member fits a header's name
// field to the longest whose project file ("NAME/NAME.prj") a file request
// still carries. The ones in between need the prefix field, then a
// long-name member, for the folder, the files or both.
struct CLongNameCase
{
    int length;
    // The card writes a folder too long for the name field all in the
    // prefix field, not split between the two.
    bool folderPathInPrefix = false;
};

void PrintTo(const CLongNameCase& c, std::ostream* out)
{
    *out << c.length << (c.folderPathInPrefix ? " (folder in the prefix)" : "");
}

class BackupLongName : public Backup, public testing::WithParamInterface<CLongNameCase>
{
protected:
    static std::string Name() { return std::string(static_cast<std::size_t>(GetParam().length), 'N'); }
    static CEmulatedProject LongProject()
    {
        CEmulatedProject project = Song(Name());
        CEmulatedCardFile audio;
        audio.path = "Audio";
        audio.directory = true;
        project.files.insert(project.files.begin(), audio);
        project.files.push_back(File("Audio/T01.wav", 700, 9));
        return project;
    }
};

TEST_P(BackupLongName, BacksUpIntoAnArchiveGnuTarReadsAndRestoresFromIt)
{
    CEmulatedConsoleConfig config = SongCard();
    config.projects.push_back(LongProject());
    Start(config);
    Console().FileSender().SetFolderPathInPrefix(GetParam().folderPathInPrefix);
    const QString name = QString::fromStdString(Name());
    Run({name});
    EXPECT_EQ(Progress().Label(), "Backup Project completed.");
    EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
    const QString archive = Archive(name);
    if (GetParam().folderPathInPrefix) {
        EXPECT_EQ(Contents(archive).left(1), QByteArray(1, '\0')) << "the folder's name field is empty";
    }
    QTemporaryDir scratch;
    ExpectGnuTarReadsTheCard(archive, LongProject(), scratch.path());

    // Every reader of archives takes the long paths.
    const std::string folder = "/ORVANT_VR-2200/bank001/" + Name();
    CStorageOPIFile opi(archive);
    ASSERT_TRUE(opi.OpenReadOnly());
    EXPECT_EQ(opi.ReadFirstHeader().toStdString(), folder + "/");
    std::uint64_t memoSize = 0;
    ASSERT_TRUE(opi.FindMember("memo.txt", &memoSize));
    EXPECT_EQ(opi.read(static_cast<qint64>(memoSize)), AsBytes(LongProject().files[1].data));
    opi.close();
    const CRestoreArchiveCheck check = CheckRestoreArchive(archive, name);
    EXPECT_TRUE(check.sound);
    EXPECT_FALSE(check.needsCopy);

    // Restored over the card's own copy, the card holds what it held.
    projects.ReadCard(0);
    Console().ClearLog();
    projects.Host().prompt.AnswerAsk(CPrompt::EButton::kOk);
    Manager().RestoreProjects(Token(), {archive});
    projects.Pump();
    projects.AdvanceMilliseconds(2'000);
    EXPECT_EQ(projects.Host().Progress(CProjectHost::EJobWindow::kRestore).Label(), "Restore Project completed.");
    EXPECT_EQ(Console().RejectedArchives(), 0);
    const auto& onCard = Console().Config().projects;
    const auto restored = std::find_if(onCard.begin(), onCard.end(), [](const CEmulatedProject& p) { return p.name == Name(); });
    ASSERT_NE(restored, onCard.end());
    std::vector<std::pair<std::string, Bytes>> files;
    for (const CEmulatedCardFile& file : restored->files)
        files.emplace_back(file.path, file.data);
    std::vector<std::pair<std::string, Bytes>> expected;
    for (const CEmulatedCardFile& file : LongProject().files)
        expected.emplace_back(file.path, file.data);
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
}

INSTANTIATE_TEST_SUITE_P(Lengths, BackupLongName,
                         testing::Values(CLongNameCase{76}, CLongNameCase{76, true}, CLongNameCase{77},
                                         CLongNameCase{77, true}, CLongNameCase{99}, CLongNameCase{100},
                                         CLongNameCase{131}, CLongNameCase{131, true}, CLongNameCase{132},
                                         CLongNameCase{155}, CLongNameCase{156}, CLongNameCase{200}, CLongNameCase{236}),
                         [](const testing::TestParamInfo<CLongNameCase>& info) {
                             return std::to_string(info.param.length) + (info.param.folderPathInPrefix ? "InPrefix" : "");
                         });

// A member that never names the file asked for is asked for again as a lost
// one is, up to the same limit, and never after.
TEST_F(Backup, AFileWhoseMemberNeverComesRightIsAskedForAsOftenAsALostOne)
{
    Start();
    Console().FileSender().SetFaults({{CFileSendFault::EKind::kForeignName, 0, 0}});
    Run({"MYSONG"});
    const std::string folder = "/ORVANT_VR-2200/bank001/MYSONG";
    std::vector<std::string> requested;
    for (const Bytes& f : Sent(0x11))
        requested.emplace_back(f.begin() + 8, f.end() - 3);
    EXPECT_EQ(requested, std::vector<std::string>(1 + CardTiming::kBackupDataRetries, folder));
    ASSERT_GE(StatusesSent().size(), 2u);
    EXPECT_EQ(StatusesSent()[StatusesSent().size() - 2], std::make_tuple(0, 8, std::string("Timeout")));
    EXPECT_EQ(StatusesSent().back(), std::make_tuple(0, 11, std::string("Abort")));
    EXPECT_EQ(Progress().Label(), "Communications error.  Check connection with mixer.");
}

// A name whose project file's card path is longer than a file request can
// carry ends the backup with its text before any archive is made; one whose
// archive "NAME.opi" is longer than a file name may be (255 bytes) ends at
// once, before anything is asked for, saying so. Either way nothing is asked
// for again and nothing is left behind. A project with files of short names
// backs up up to the longest name a file name holds.
TEST_F(Backup, NamesTooLongForTheRequestOrForAFileNameEndTheBackup)
{
    CEmulatedConsoleConfig config = SongCard();
    const auto tooLongForAFileName = [](int length) {
        return "Can not write data into file!\n\"" + std::string(static_cast<std::size_t>(length), 'M')
               + ".opi\" is too long for a file name: " + std::to_string(length + 4) + " bytes, at most 255.";
    };
    const std::vector<std::pair<std::string, std::string>> names{
        {std::string(237, 'N'), "Backup error: card path too long"},
        {std::string(251, 'N'), "Backup error: card path too long"},
        {std::string(251, 'M'), "Backup Project completed."},
        {std::string(252, 'M'), tooLongForAFileName(252)},
        {std::string(255, 'M'), tooLongForAFileName(255)}};
    for (const auto& [name, text] : names) {
        config.projects.push_back(Song(name));
        if (name[0] == 'M')
            config.projects.back().files = {File("memo.txt", 5, 'a')};
    }
    Start(config);
    for (const auto& [name, text] : names) {
        SCOPED_TRACE(name.size());
        Console().ClearLog();
        Run({QString::fromStdString(name)});
        EXPECT_EQ(Progress().Label(), text);
        EXPECT_EQ(ModesSent(), (std::vector<int>{1, 0}));
        EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
        if (text == "Backup Project completed.") {
            EXPECT_EQ(FolderFiles(), QStringList{QString::fromStdString(name) + ".opi"});
            QFile::remove(Archive(QString::fromStdString(name)));
        } else {
            if (name[0] == 'M') {
                EXPECT_TRUE(Sent(0x10).empty() && Sent(0x11).empty()) << "nothing is asked for";
            }
            EXPECT_LE(Sent(0x11).size(), 2u) << "the folder and the memo, each once at most";
            EXPECT_TRUE(FolderFiles().isEmpty());
        }
    }
}

// Backup All stops at the first project it can not take, as any failure
// ends a backup; its text says where it stopped and that the projects after
// it were not backed up. A failure at the last project has nothing to add.
TEST_F(Backup, BackupAllThatStopsAtAProjectNamesItAndWhatWasLeftOut)
{
    const std::string tooLong(237, 'N');
    CEmulatedConsoleConfig config = SongCard();
    config.projects.push_back(Song(tooLong));
    config.projects.push_back(Song("Gamma"));
    config.projects.push_back(Song("Delta"));
    Start(config);
    const QString name = QString::fromStdString(tooLong);
    const std::string stopped = "Backup error: card path too long\nStopped at \"" + tooLong + "\": ";
    const std::vector<std::pair<QStringList, std::string>> runs{
        {{"MYSONG", name, "Gamma", "Delta"}, stopped + "the 2 projects after it were not backed up."},
        {{"MYSONG", name, "Gamma"}, stopped + "the project after it was not backed up."},
        {{"MYSONG", name}, "Backup error: card path too long"}};
    for (const auto& [names, text] : runs) {
        SCOPED_TRACE(names.join(' ').toStdString().substr(0, 20));
        Console().ClearLog();
        Run(names);
        EXPECT_EQ(Progress().Label(), text);
        EXPECT_EQ(ModesSent(), (std::vector<int>{1, 0}));
        EXPECT_EQ(FolderFiles(), QStringList{"MYSONG.opi"});
        QFile::remove(Archive("MYSONG"));
    }
}

// The longest names an archive can have (249 to 255 bytes with ".opi"), backed
// up again and again over the archive before, or first over a symbolic link
// at the archive's name: each backup completes and replaces what was at the
// name; the link is replaced, never written through, and no temporary name
// is left in the folder.
struct CRepeatedCase
{
    int length;
    bool overALink;
};

void PrintTo(const CRepeatedCase& c, std::ostream* out) { *out << c.length << (c.overALink ? " over a link" : ""); }

class BackupRepeated : public Backup, public testing::WithParamInterface<CRepeatedCase>
{
};

TEST_P(BackupRepeated, CompletesAgainAndAgainOverWhatIsAtTheArchivesName)
{
    const std::string name(static_cast<std::size_t>(GetParam().length), 'R');
    CEmulatedConsoleConfig config = SongCard();
    config.projects.push_back(Song(name));
    config.projects.back().files = {File("memo.txt", 5, 'a')};
    Start(config);
    const QString archive = Archive(QString::fromStdString(name));
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("target.opi");
    if (GetParam().overALink) {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("elsewhere");
        file.close();
        ASSERT_TRUE(QFile::link(target, archive));
    }
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        Console().ClearLog();
        Run({QString::fromStdString(name)});
        EXPECT_EQ(Progress().Label(), "Backup Project completed.");
        EXPECT_EQ(FolderFiles(), QStringList{QString::fromStdString(name) + ".opi"});
        EXPECT_FALSE(QFileInfo(archive).isSymLink());
        CStorageOPIFile opi(archive);
        ASSERT_TRUE(opi.OpenReadOnly());
        std::uint64_t memoSize = 0;
        ASSERT_TRUE(opi.FindMember("memo.txt", &memoSize));
        EXPECT_EQ(opi.read(static_cast<qint64>(memoSize)), AsBytes(File("memo.txt", 5, 'a').data));
    }
    if (GetParam().overALink) {
        EXPECT_EQ(Contents(target), QByteArray("elsewhere"));
    }
}

std::vector<CRepeatedCase> RepeatedCases()
{
    std::vector<CRepeatedCase> cases;
    for (int length = 244; length <= 251; ++length)
        for (const bool overALink : {false, true})
            cases.push_back({length, overALink});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lengths, BackupRepeated, testing::ValuesIn(RepeatedCases()),
                         [](const testing::TestParamInfo<CRepeatedCase>& info) {
                             return std::to_string(info.param.length) + (info.param.overALink ? "OverALink" : "");
                         });
