// The backup job with long names: project names whose paths need a tar
// header's prefix field or a long-name member, and names longer than a file
// request or a file name can carry; on the fake clock against an emulated
// console.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include <QFile>
#include <QTemporaryDir>

#include "core/CStorageOPIFile.h"
#include "projects/CBackupJob.h"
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
    EXPECT_EQ(requested, std::vector<std::string>(1 + CBackupJob::kDataRetries, folder));
    ASSERT_GE(StatusesSent().size(), 2u);
    EXPECT_EQ(StatusesSent()[StatusesSent().size() - 2], std::make_tuple(0, 8, std::string("Timeout")));
    EXPECT_EQ(StatusesSent().back(), std::make_tuple(0, 11, std::string("Abort")));
    EXPECT_EQ(Progress().Label(), "Communications error.  Check connection with mixer.");
}

// A name whose project file's card path is longer than a file request can
// carry ends the backup with its text before any archive is made; one whose
// archive "NAME.opi" is longer than a file name may be (255 bytes) ends when
// the archive cannot take its name. Either way nothing is asked for again
// and nothing is left behind. A project with files of short names backs up up to
// the longest name a file name holds.
TEST_F(Backup, NamesTooLongForTheRequestOrForAFileNameEndTheBackup)
{
    CEmulatedConsoleConfig config = SongCard();
    const std::vector<std::pair<std::string, std::string>> names{
        {std::string(237, 'N'), "Backup error: card path too long"},
        {std::string(255, 'N'), "Backup error: card path too long"},
        {std::string(251, 'M'), "Backup Project completed."},
        {std::string(252, 'M'), "Can not write data into file!"}};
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
            EXPECT_LE(Sent(0x11).size(), 2u) << "the folder and the memo, each once at most";
            EXPECT_TRUE(FolderFiles().isEmpty());
        }
    }
}
