/*
 * Sets up restores against one emulated console whose card holds A, Current (the console's current
 * project) and Locked. TMPDIR is pointed at a temporary folder so the copies the restore job makes
 * can be listed by Temporaries(), and it is put back at teardown. Write() puts archives into the
 * case's own folder, and RunRestore() answers the confirmation with OK, starts the restore and
 * runs the fake clock for two seconds. The remaining helpers read results back: Commands() turns
 * the console's logged card frames into short words, Labels() and Told() collect the window's
 * labels and the prompt's texts, and HasProject() looks at the emulated card.
 */
#pragma once

// The restore job's fixture: the real manager against an emulated console
// that unpacks what it receives, on the fake clock, with archives written
// into a folder of the case's own and temporary copies into another (TMPDIR).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "core/CTarHeader.h"
#include "link/CProjectEvent.h"
#include "tests/projects/OneConsoleFixture.h"
#include "tests/support/ProjectArchiveBytes.h"
#include "tests/support/RecordingMainWidget.h"

using EWindow = CProjectHost::EJobWindow;
using EFault = CFileReceiveFault::EKind;
constexpr std::size_t kBlock = CTarHeader::kBlockSize;

inline Bytes SmallArchive(const std::string& project, std::uint8_t seed = 1)
{
    // Two members; the seed changes song.dat's pattern, so archives of the same project can differ
    // byte for byte.
    return ProjectArchive(project, {{"song.dat", PatternBytes(1000, seed)}, {"memo.txt", {'o', 'k'}}});
}

inline CTarHeader HeaderAt(const Bytes& archive, std::size_t at)
{
    // Reads the one header block that starts at byte 'at'; at + kBlock must not exceed the
    // archive's size.
    return CTarHeader(std::span<const char, kBlock>(reinterpret_cast<const char*>(archive.data() + at), kBlock));
}

class Restore : public OneConsoleFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temporaries.isValid() && folder.isValid());
        m_oldTmp = qgetenv("TMPDIR");
        // Set before the console and manager start, so every temporary copy the job makes lands in
        // 'temporaries'.
        qputenv("TMPDIR", temporaries.path().toLocal8Bit());
        CEmulatedConsoleConfig config;
        config.projects = {{"A"}, {"Current"}, {"Locked", 2026, 1, 1, 0, 0, 0, true}};
        config.currentProject = "Current";
        StartWith(config);
        // The card is read once so the manager knows the three names before any restore check
        // needs them.
        projects.ReadCard(0);
        ASSERT_EQ(Manager().ProjectNames(Token()).size(), 3);
        // Cleared so that Commands() and Sent() see only what the test itself causes.
        Console().ClearLog();
    }
    void TearDown() override
    {
        // TMPDIR is put back first; the base teardown then still runs its check that no bad frame
        // was sent.
        qputenv("TMPDIR", m_oldTmp);
        OneConsoleFixture::TearDown();
    }

    QString Write(const QString& fileName, const Bytes& bytes)
    {
        const QString path = folder.filePath(fileName);
        QFile file(path);
        // Truncate lets a test replace an existing file of the same name, as the damaged-archive
        // cases do.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }
    // Confirms and runs the restore to its end (the console's notices included).
    void RunRestore(const QStringList& paths)
    {
        projects.Host().prompt.AnswerAsk(CPrompt::EButton::kOk);
        Manager().RestoreProjects(Token(), paths);
        projects.Pump();
        // Two seconds on the fake clock let the console's statuses, notices and the job's timers
        // run to the end.
        projects.AdvanceMilliseconds(2'000);
    }
    RecordingProgress& Window() { return projects.Host().Progress(EWindow::kRestore); }
    std::vector<std::string> Labels()
    {
        std::vector<std::string> labels;
        for (const auto& call : Window().CallsOf(RecordingProgress::ECall::SetLabel))
            labels.push_back(call.text);
        return labels;
    }
    // The card commands in order, data packets left out.
    std::vector<std::string> Commands()
    {
        std::vector<std::string> out;
        for (const CLoggedFrame& f : Console().Log()) {
            // Frames shorter than 9 bytes or outside the card sub-group are skipped, as are data
            // packets (0x54).
            if (f.bytes.size() < 9 || f.bytes[3] != 0x21 || f.bytes[4] != 0x00 || f.bytes[5] == 0x54)
                continue;
            switch (f.bytes[5]) {
            case 0x12: out.push_back("restore"); break;
            case 0x14: out.push_back("mode " + std::to_string(f.bytes[6])); break;
            // The delete's project name is taken from byte 8 up to the frame's last three bytes.
            case 0x16: out.push_back("delete " + std::string(f.bytes.begin() + 8, f.bytes.end() - 3)); break;
            case 0x53: out.push_back("status " + std::to_string(f.bytes[8])); break;
            case 0x55: out.push_back("end " + std::to_string(f.bytes[7])); break;
            default: out.push_back("card " + std::to_string(f.bytes[5])); break;
            }
        }
        return out;
    }
    bool Contains(const std::vector<std::string>& commands, const std::string& command)
    {
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }
    bool HasProject(const std::string& name)
    {
        const auto& list = Console().Config().projects;
        return std::any_of(list.begin(), list.end(), [&](const CEmulatedProject& p) { return p.name == name; });
    }
    QStringList Temporaries() const { return QDir(temporaries.path()).entryList(QDir::Files | QDir::Hidden); }
    std::vector<QString> TimeCodeEvents() const { return mainWidget.TextsOf(CProjectEvent::kMtcInput); }
    // The message box texts the prompt was asked to show.
    QStringList Told()
    {
        QStringList texts;
        for (const auto& request : projects.Host().prompt.RequestsOf(RecordingPrompt::EKind::kAsk))
            texts << request.message.text;
        return texts;
    }

    QTemporaryDir folder;
    QTemporaryDir temporaries;
    RecordingMainWidget mainWidget;

private:
    QByteArray m_oldTmp;
};

