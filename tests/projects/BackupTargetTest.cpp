// The backup over what stands at an archive's name: a file the user made
// read-only, or a folder. Either is refused once the backup is confirmed,
// before anything of the project is asked of the console, and is kept as
// it was; on the fake clock against an emulated console.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "tests/projects/BackupFixture.h"

#include <sys/stat.h>

namespace {

constexpr QFileDevice::Permissions kReadOnly =
    QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;

const QByteArray kEarlier = QByteArrayLiteral("the archive the user kept");

class BackupTarget : public Backup
{
protected:
    void ReadOnlyArchive(const QString& name)
    {
        QFile file(Archive(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kEarlier);
        file.close();
        ASSERT_TRUE(file.setPermissions(kReadOnly));
    }
    void FolderAtArchive(const QString& name)
    {
        ASSERT_TRUE(QDir(Folder()).mkpath(name + ".opi"));
        QFile inside(Archive(name) + "/inside.txt");
        ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
        inside.write(kEarlier);
    }
    // What stands at the name is as the user left it.
    void ExpectKept(const QString& name, bool folder)
    {
        const QFileInfo info(Archive(name));
        if (folder) {
            EXPECT_TRUE(info.isDir());
            EXPECT_EQ(Contents(Archive(name) + "/inside.txt"), kEarlier);
        } else {
            EXPECT_TRUE(info.isFile());
            EXPECT_EQ(Contents(Archive(name)), kEarlier);
            struct stat mode {};
            ASSERT_EQ(::stat(QFile::encodeName(Archive(name)).constData(), &mode), 0);
            EXPECT_EQ(mode.st_mode & 07777, 0444u);
        }
    }
    // The card paths the host asked the console for, listings and files.
    std::vector<std::string> Asked()
    {
        std::vector<std::string> asked;
        for (const std::uint8_t command : {std::uint8_t{0x10}, std::uint8_t{0x11}})
            for (const Bytes& f : Sent(command))
                asked.emplace_back(f.begin() + 8, f.end() - 3);
        return asked;
    }
};

struct CTargetCase
{
    const char* what;
    bool folder;
    const char* reason;
};

const CTargetCase kTargets[] = {
    {"a read-only archive", false, "\"MYSONG.opi\" is read-only."},
    {"a folder", true, "A folder named \"MYSONG.opi\" is in the way."},
};

} // namespace

// The question is asked as for any backup, offering to overwrite a
// read-only archive (as any archive at the name) but never a folder, which
// no backup replaces; once it is answered, the backup ends with the reason
// and the console is asked for nothing of the project.
TEST_F(BackupTarget, WhatCanNotBeReplacedIsRefusedBeforeTheProjectIsAskedFor)
{
    Start();
    for (const CTargetCase& c : kTargets) {
        SCOPED_TRACE(c.what);
        if (c.folder)
            FolderAtArchive("MYSONG");
        else
            ReadOnlyArchive("MYSONG");
        Console().ClearLog();
        projects.Host().prompt.Clear();
        Run({"MYSONG"});
        const auto questions = projects.Host().prompt.RequestsOf(RecordingPrompt::EKind::kAsk);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_TRUE(questions[0].message.text.startsWith(c.folder ? "Backup\n     MYSONG\n"
                                                                  : "Overwrite\n     " + Archive("MYSONG") + "\n"))
            << questions[0].message.text.toStdString();
        EXPECT_EQ(Progress().Label(), std::string("Can not write data into file!\n") + c.reason);
        EXPECT_TRUE(Progress().IsAcknowledgeMode());
        EXPECT_EQ(Progress().ButtonText(), "OK");
        EXPECT_TRUE(Asked().empty()) << "the project was asked for";
        EXPECT_EQ(ModesSent(), (std::vector<int>{1, 0}));
        EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
        ExpectKept("MYSONG", c.folder);
        EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"MYSONG.opi"});
        // Once it is out of the way, the same backup goes through.
        if (c.folder)
            ASSERT_TRUE(QDir(Archive("MYSONG")).removeRecursively());
        else
            ASSERT_TRUE(QFile::remove(Archive("MYSONG")));
        Run({"MYSONG"});
        EXPECT_EQ(Progress().Label(), "Backup Project completed.");
        ASSERT_TRUE(QFile::remove(Archive("MYSONG")));
    }
}

// Backup All stops at the project it can not keep, as at a name too long:
// the archives before it are written, the one in the way is kept, and the
// projects after it are not asked for.
TEST_F(BackupTarget, BackupAllStopsAtTheProjectInTheWay)
{
    CEmulatedConsoleConfig config = SongCard();
    config.projects.push_back(Song("Gamma"));
    config.projects.push_back(Song("Delta"));
    Start(config);
    for (const CTargetCase& c : kTargets) {
        SCOPED_TRACE(c.what);
        if (c.folder)
            FolderAtArchive("Gamma");
        else
            ReadOnlyArchive("Gamma");
        Console().ClearLog();
        Run({"MYSONG", "Gamma", "Delta"});
        std::string reason = c.reason;
        reason.replace(reason.find("MYSONG"), 6, "Gamma");
        EXPECT_EQ(Progress().Label(), "Can not write data into file!\n" + reason
                                          + "\nStopped at \"Gamma\": the project after it was not backed up.");
        for (const std::string& path : Asked())
            EXPECT_TRUE(path.starts_with("/ORVANT_VR-2200/bank001/MYSONG")) << path;
        EXPECT_FALSE(Asked().empty());
        EXPECT_EQ(ModesSent(), (std::vector<int>{1, 0}));
        EXPECT_EQ(Data().State(), CProjectManagerData::kIdle);
        EXPECT_TRUE(QFileInfo(Archive("MYSONG")).isFile());
        EXPECT_FALSE(QFileInfo::exists(Archive("Delta")));
        ExpectKept("Gamma", c.folder);
        ASSERT_TRUE(QFile::remove(Archive("MYSONG")));
        if (c.folder)
            ASSERT_TRUE(QDir(Archive("Gamma")).removeRecursively());
        else
            ASSERT_TRUE(QFile::remove(Archive("Gamma")));
    }
}
