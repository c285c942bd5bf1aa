// Back up, restore under another name, back up again, as the program runs it:
// the event-queue thread with its ticks, the process-wide MIDI manager and
// registry, the real project manager, and an emulated console behind a
// loopback socket served on its own thread, all in real time. GNU tar reads
// both archives.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "tests/projects/ThreadedCardRead.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/RecordingProjectHost.h"
#include "tests/support/SocketConsoleLink.h"

namespace {

// Fills `size` bytes from the seed, kept to 8 bits; for example i = 5 gives seed + 55 + 1 = seed +
// 56. The pattern differs from the one in the backup test.
CEmulatedCardFile File(const std::string& path, std::size_t size, std::uint8_t seed)
{
    CEmulatedCardFile file;
    file.path = path;
    for (std::size_t i = 0; i < size; ++i)
        file.data.push_back(static_cast<std::uint8_t>(seed + i * 11 + i / 5));
    return file;
}

// The files GNU tar extracts of a project's archive, by their path in the project.
std::map<std::string, QByteArray> Extracted(const QString& archive, const std::string& project, const QString& scratch,
                                            const std::vector<CEmulatedCardFile>& files)
{
    std::map<std::string, QByteArray> extracted;
    // Extracts with `--no-same-owner` into `scratch`, then reads each non-directory file from
    // under the project's folder; a file that will not open stays out of the map, so a missing
    // member shows up in the map's size.
    const ToolResult run = RunTool("tar", {"--no-same-owner", "-xf", archive, "-C", scratch}, scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    for (const CEmulatedCardFile& file : files) {
        if (file.directory)
            continue;
        QFile member(scratch + "/ORVANT_VR-2200/bank001/" + QString::fromLatin1(project.c_str()) + "/"
                     + QString::fromLatin1(file.path.c_str()));
        if (member.open(QIODevice::ReadOnly))
            extracted[file.path] = member.readAll();
    }
    return extracted;
}

} // namespace

TEST(RestoreRoundTrip, BackUpRestoreUnderAnotherNameBackUpAgain)
{
    // Needs GNU tar; without it the test stops here.
    ASSERT_TRUE(ToolInstalled("tar", "tar"));
    // Outlives the event-queue thread, the last to call into it.
    static RecordingProjectHost host;

    QTemporaryDir first;
    QTemporaryDir restored;
    QTemporaryDir second;
    ASSERT_TRUE(first.isValid() && restored.isValid() && second.isValid());
    CEmulatedConsoleConfig card;
    CEmulatedProject mysong;
    mysong.name = "MYSONG";
    CEmulatedCardFile audio;
    audio.path = "Audio";
    audio.directory = true;
    mysong.files = {File("memo.txt", 5, 'a'), audio, File("Audio/T01.wav", 40'000, 9), File("MYSONG.prj", 1000, 3)};
    card.projects = {mysong};
    card.currentProject = "OTHERSONG";
    CSocketConsoleLink link(card);
    ASSERT_TRUE(link.Start());
    const auto WaitFor = [](const std::function<bool()>& condition) { return CSocketConsoleLink::WaitFor(condition); };
    {
        CProjectManager& manager = link.StartProjectManager(host);
        const tToken token = FindConsoleAndReadCard(manager, 1);
        ASSERT_NE(token, kNoToken);
        CProjectManagerData* data = manager.DataForMixer(token);
        // Waits until the record is idle and the card lists `count` projects.
        const auto listed = [&](int count) {
            return WaitFor([&] {
                return data->State() == CProjectManagerData::kIdle && manager.ProjectNames(token).size() == count;
            });
        };

        RecordingProgress& backup = host.Progress(CProjectHost::EJobWindow::kBackup);
        host.prompt.AnswerAsk(CPrompt::EButton::kOk);
        // First backup: MYSONG into its own folder.
        manager.BackupProjects(token, {"MYSONG"}, first.path() + "/");
        ASSERT_TRUE(WaitFor([&] {
            return backup.Label() == "Backup Project completed." && data->State() == CProjectManagerData::kIdle;
        })) << backup.Label();

        // The copy differs from the backup only in its file name; after the restore the card lists
        // a second project, which is backed up as "OTHER".
        const QString other = restored.filePath("OTHER.opi");
        ASSERT_TRUE(QFile::copy(first.filePath("MYSONG.opi"), other));
        RecordingProgress& restore = host.Progress(CProjectHost::EJobWindow::kRestore);
        host.prompt.AnswerAsk(CPrompt::EButton::kOk);
        manager.RestoreProjects(token, {other});
        ASSERT_TRUE(WaitFor([&] {
            return restore.Label() == "Restore Project completed." && data->State() == CProjectManagerData::kIdle;
        })) << restore.Label();
        EXPECT_FALSE(data->IsBusy());

        // The application answers the list-changed request with a reload.
        manager.ReloadCardInfo(token);
        // MYSONG and the restored project.
        ASSERT_TRUE(listed(2));
        // Cleared so the label left by the first backup does not satisfy the next wait at once.
        backup.Clear();
        host.prompt.AnswerAsk(CPrompt::EButton::kOk);
        manager.BackupProjects(token, {"OTHER"}, second.path() + "/");
        ASSERT_TRUE(WaitFor([&] {
            return backup.Label() == "Backup Project completed." && data->State() == CProjectManagerData::kIdle;
        })) << backup.Label();
    }
    // Stopped only after the manager's scope has ended; every frame the server received must have
    // been well formed.
    link.Stop();
    EXPECT_EQ(link.Server().BadFrameCount(), 0);

    QTemporaryDir scratchFirst;
    QTemporaryDir scratchSecond;
    const auto before = Extracted(first.filePath("MYSONG.opi"), "MYSONG", scratchFirst.path(), mysong.files);
    const auto after = Extracted(second.filePath("OTHER.opi"), "OTHER", scratchSecond.path(), mysong.files);
    // The three files of MYSONG, its folder left out, must each come back from both archives with
    // the same bytes as the card.
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(after, before) << "the same member data under the new name";
    for (const CEmulatedCardFile& file : mysong.files) {
        if (!file.directory) {
            EXPECT_EQ(after.at(file.path),
                      QByteArray(reinterpret_cast<const char*>(file.data.data()), qsizetype(file.data.size())));
        }
    }
    // The restore folder must still hold only the copied archive.
    EXPECT_TRUE(QDir(restored.path()).entryList(QDir::Files | QDir::Hidden) == QStringList{"OTHER.opi"})
        << "no temporary copy beside the archive";
}
