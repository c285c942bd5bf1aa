// What reaches a job besides the replies of its own state: the backup's
// letters that come in another state, a bad checksum and the polled Cancel
// during a backup, and the status that the restore awaits while the console
// is in its delete state.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "projects/CBackupJob.h"
#include "projects/CRestoreJob.h"
#include "tests/projects/OneConsoleFixture.h"
#include "tests/support/ProjectArchiveBytes.h"

namespace {

class JobRouting : public OneConsoleFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        CEmulatedConsoleConfig config;
        CEmulatedProject song;
        song.name = "SONG";
        CEmulatedCardFile project;
        project.path = "SONG.prj";
        project.data = PatternBytes(3000);
        song.files = {project};
        config.projects = {song};
        config.currentProject = "OTHER";
        config.noticeOnTransferEnd = true;
        StartWith(config);
        projects.ReadCard(0);
        ASSERT_EQ(Data().State(), CProjectManagerData::kIdle);
        Console().ClearLog();
    }
    QString Folder() const { return folder.path() + "/"; }
    void StartBackup()
    {
        projects.Host().prompt.AnswerAsk(CPrompt::EButton::kOk);
        Manager().BackupProjects(Token(), {"SONG"}, Folder());
        projects.Pump();
    }
    // Started, and run until the console's files are read: the second data
    // packet never comes.
    void StartBackupReadingFiles()
    {
        Console().AddFault({CFaultRule::EKind::kSilent, 'T', 2});
        StartBackup();
        for (int i = 0; i < 20 && Data().FindJob<CBackupJob>()->State() != CBackupJob::kReadingFiles; ++i)
            projects.AdvanceMilliseconds(10);
        ASSERT_EQ(Data().State(), CProjectManagerData::kBackup);
        ASSERT_EQ(Data().FindJob<CBackupJob>()->State(), CBackupJob::kReadingFiles);
    }

    QTemporaryDir folder;
};

} // namespace

// The console's end of data is acknowledged whatever the console's state:
// one that comes after the backup has ended still gets its status 0.
TEST_F(JobRouting, EndOfDataAfterTheBackupEndedIsStillAcknowledged)
{
    StartBackup();
    projects.AdvanceMilliseconds(2'000);
    ASSERT_EQ(Data().State(), CProjectManagerData::kIdle);
    ASSERT_TRUE(QFile::exists(Folder() + "SONG.opi"));
    Console().ClearLog();

    constexpr std::uint8_t kPacket = 5;
    Feed(Console().CardReply('U', {Sequence(), kPacket}));
    const std::vector<Bytes> statuses = Sent(0x53);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0][7], kPacket);
    EXPECT_EQ(statuses[0][8], 0);
}

// A data packet that comes while the console is in a state of no job that
// reads packets puts a backup still reading files to rest.
TEST_F(JobRouting, DataPacketInAnotherStatePutsTheBackupToRest)
{
    StartBackupReadingFiles();
    Data().ChangeState(CProjectManagerData::kCardInfo);

    Feed(Console().CardReply('T', {Sequence(), 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Data().FindJob<CBackupJob>()->State(), CBackupJob::kIdle);
    EXPECT_EQ(Data().State(), CProjectManagerData::kCardInfo);
}

// A reply whose checksum fails, while the backup reads files, asks the
// console at once for the last packet again, as its time-out would.
TEST_F(JobRouting, BadChecksumDuringTheBackupAsksForThePacketAgainAtOnce)
{
    StartBackupReadingFiles();
    Console().ClearLog();
    Bytes corrupted = Console().StatusReply(Sequence(), 0, 0);
    corrupted[corrupted.size() - 2] ^= 0x01;
    Feed(corrupted);
    const std::vector<Bytes> statuses = Sent(0x53);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0][7], 0);
    EXPECT_EQ(statuses[0][8], 1);
}

// The polling timer finds the backup's window cancelled while the console
// is silent: the backup is aborted and the console is idle.
TEST_F(JobRouting, PolledCancelAbortsTheBackup)
{
    StartBackupReadingFiles();
    Console().ClearLog();
    projects.Host().Progress(CProjectHost::EJobWindow::kBackup).SetCancelled(true);
    Data().pollingTimeout();
    projects.Pump();
    const std::vector<Bytes> statuses = Sent(0x53);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses[0][8], 11);
    EXPECT_EQ(Data().FindJob<CBackupJob>()->State(), CBackupJob::kIdle);
    EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
}

// While the restore waits for a status of its own (here, to its transfer
// mode) a status that comes in the console's delete state is the restore's:
// it goes on with its request, and the console's delete is not ended.
TEST_F(JobRouting, StatusInTheDeleteStateReachesTheRestoreAwaitingIt)
{
    Console().AddFault({CFaultRule::EKind::kDrop, 'S', 1});
    const QString path = folder.filePath("NEW.opi");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const Bytes archive = ProjectArchive("NEW", {{"memo.txt", {'o', 'k'}}});
    file.write(reinterpret_cast<const char*>(archive.data()), static_cast<qint64>(archive.size()));
    file.close();
    projects.Host().prompt.AnswerAsk(CPrompt::EButton::kOk);
    Manager().RestoreProjects(Token(), {path});
    projects.Pump();
    ASSERT_EQ(Data().FindJob<CRestoreJob>()->State(), CRestoreJob::kAwaitingMode);
    Data().ChangeState(CProjectManagerData::kDelete);
    Console().ClearLog();

    Feed(Console().StatusReply(Sequence(), 0, 0));
    EXPECT_EQ(Sent(0x12).size(), 1u);
    EXPECT_TRUE(Sent(0x14).empty());
    EXPECT_EQ(Data().State(), CProjectManagerData::kDelete);
}
