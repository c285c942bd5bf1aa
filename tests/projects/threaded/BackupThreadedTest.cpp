// A backup as the program runs it: the event-queue thread with its ticks, the
// process-wide MIDI manager and registry, the real project manager, and an
// emulated console behind a loopback socket served on its own thread, all in
// real time. Its own binary: the process-wide objects are made once per
// process.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "tests/projects/GnuTarCheck.h"
#include "tests/projects/ThreadedCardRead.h"
#include "tests/support/RecordingProjectHost.h"
#include "tests/support/SocketConsoleLink.h"

namespace {

CEmulatedCardFile File(const std::string& path, std::size_t size, std::uint8_t seed)
{
    CEmulatedCardFile file;
    file.path = path;
    for (std::size_t i = 0; i < size; ++i)
        file.data.push_back(static_cast<std::uint8_t>(seed + i * 13 + i / 7));
    return file;
}

CEmulatedCardFile Folder(const std::string& path)
{
    CEmulatedCardFile folder;
    folder.path = path;
    folder.directory = true;
    return folder;
}

// MYSONG as the golden backup has it, and a larger project with a sub-folder
// whose file runs to more than 128 packets (the packet number wraps).
CEmulatedConsoleConfig TwoSongCard()
{
    CEmulatedConsoleConfig config;
    CEmulatedProject mysong;
    mysong.name = "MYSONG";
    mysong.files = {File("memo.txt", 5, 'a'), File("MYSONG.prj", 1000, 3)};
    CEmulatedProject second;
    second.name = "SECOND";
    second.files = {Folder("Audio"), File("memo.txt", 40, 'm'), File("Audio/T01.wav", 40'000, 9),
                    File("SECOND.prj", 3000, 5)};
    config.projects = {mysong, second};
    config.currentProject = "OTHER";
    config.noticeOnTransferEnd = true;
    return config;
}

} // namespace

TEST(BackupThreaded, TwoProjectsFromAConsoleBehindASocketAreReadByGnuTar)
{
    // Outlives the event-queue thread, the last to call into it.
    static RecordingProjectHost host;

    QTemporaryDir archives;
    ASSERT_TRUE(archives.isValid());
    const CEmulatedConsoleConfig card = TwoSongCard();
    CSocketConsoleLink link(card);
    ASSERT_TRUE(link.Start());
    const auto WaitFor = [](const std::function<bool()>& condition) { return CSocketConsoleLink::WaitFor(condition); };
    {
        CProjectManager& manager = link.StartProjectManager(host);
        const tToken token = FindConsoleAndReadCard(manager, 2);
        ASSERT_NE(token, kNoToken);

        host.prompt.AnswerAsk(CPrompt::EButton::kOk);
        manager.BackupProjects(token, {"MYSONG", "SECOND"}, archives.path() + "/");
        RecordingProgress& progress = host.Progress(CProjectHost::EJobWindow::kBackup);
        CProjectManagerData* data = manager.DataForMixer(token);
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(WaitFor([&] {
            return progress.Label() == "Backup Project completed." && data->State() == CProjectManagerData::kIdle;
        })) << progress.Label();
        EXPECT_FALSE(data->IsBusy());
        EXPECT_FLOAT_EQ(progress.Percent(), 100.0f);
    }
    link.Stop();
    EXPECT_EQ(link.Server().BadFrameCount(), 0);

    EXPECT_EQ(QDir(archives.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"MYSONG.opi", "SECOND.opi"}));
    for (const CEmulatedProject& project : card.projects) {
        QTemporaryDir scratch;
        ASSERT_TRUE(scratch.isValid());
        ExpectGnuTarReadsTheCard(archives.filePath(QString::fromLatin1(project.name.c_str()) + ".opi"), project,
                                 scratch.path());
    }
}
