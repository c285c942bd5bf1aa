// The emulated console takes single-file uploads from the real manager and
// stores the file only when the upload completes, into the card's own files;
// on the fake clock.

#include <gtest/gtest.h>

#include <optional>

#include <QFile>
#include <QTemporaryDir>

#include "core/CTarHeader.h"
#include "projects/CProjectManager.h"
#include "tests/projects/OneConsoleFixture.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/ProjectArchiveBytes.h"

namespace {

using EFault = CFileReceiveFault::EKind;
// The card path every upload targets, and the key under which the console keeps what it stored.
const std::string kCardPath = "/ORVANT_VR-2200/bank001/SONG A/memo.txt";

// One console with "SONG A", its card already read and its log cleared; `results` gets one entry
// per finished command, true when it failed.
class UploadStorage : public OneConsoleFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        CEmulatedConsoleConfig config;
        config.projects = {{"SONG A"}};
        StartWith(config);
        projects.ReadCard(0);
        Console().ClearLog();
        QObject::connect(&Manager(), &CProjectManager::commandFinished,
                         [this](int, bool failed) { results.push_back(failed); });
    }
    // Writes the bytes to a temporary file, truncating it so a longer earlier upload leaves
    // nothing behind, uploads it to `kCardPath`, then runs the fake clock ten seconds so the
    // upload ends, whether it succeeds or fails.
    void Upload(const Bytes& bytes)
    {
        const QString path = folder.filePath("upload.bin");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        file.close();
        Manager().UploadFile(Token(), QString::fromLatin1(kCardPath.c_str()), path);
        projects.Pump();
        projects.AdvanceMilliseconds(10'000);
    }
    // Looked up again on each call, so it shows what the console holds right now, or nullptr if it
    // never stored anything there.
    const Bytes* Stored()
    {
        const auto it = Console().UploadedFiles().find(kCardPath);
        return it == Console().UploadedFiles().end() ? nullptr : &it->second;
    }

    QTemporaryDir folder;
    std::vector<bool> results;
};

} // namespace

TEST_F(UploadStorage, CompletedUploadsAreStoredAsBytesOrAsTheMembersData)
{
    const Bytes memo = PatternBytes(300);
    Upload(memo);
    ASSERT_NE(Stored(), nullptr);
    EXPECT_EQ(*Stored(), memo);
    EXPECT_EQ(results, std::vector<bool>{false});

    // A tar member, as a download delivers one: its data are the file.
    const Bytes archive = ProjectArchive("SONG A", {{"memo.txt", {'n', 'e', 'w'}}});
    // Two blocks: the header and one data block holding the three bytes; the archive's end blocks
    // are cut off.
    Upload(Bytes(archive.begin(), archive.begin() + 2 * CTarHeader::kBlockSize));
    ASSERT_NE(Stored(), nullptr);
    EXPECT_EQ(*Stored(), (Bytes{'n', 'e', 'w'}));

    Upload({});
    ASSERT_NE(Stored(), nullptr);
    EXPECT_TRUE(Stored()->empty()) << "an empty file is the end of data alone";
    EXPECT_EQ(results, (std::vector<bool>{false, false, false}));
}

TEST_F(UploadStorage, AFailedUploadLeavesTheStoredFileAsItWas)
{
    struct CCase
    {
        const char* name;
        std::vector<CFileReceiveFault> receiveFaults;
        std::int8_t refusal;
        std::vector<CFaultRule> consoleFaults;
        bool failed;
    };
    // The NAK and busy cases end with `failed` false and the new bytes stored; every other case
    // fails and must leave `kept` in place.
    const CCase cases[] = {
        {"NAK", {{EFault::kStatusInstead, 1, 1}}, 0, {}, false},
        {"busy", {{EFault::kStatusInstead, 2, 2}}, 0, {}, false},
        {"refused request", {}, 12, {}, true},
        {"error code", {{EFault::kStatusInstead, 2, 5}}, 0, {}, true},
        {"wrong number", {{EFault::kWrongNumber, 1}}, 0, {}, true},
        {"error at the end", {{EFault::kStatusInstead, 4, 7}}, 0, {}, true},
        {"silent after the request", {}, 0, {{CFaultRule::EKind::kSilent, 'R', 1}}, true},
    };
    const Bytes kept = PatternBytes(10, 3);
    for (const CCase& c : cases) {
        // A clean upload first, so `kept` is the stored file before each faulty one; `results` is
        // cleared after it so only the faulty upload is counted.
        Upload(kept);
        results.clear();
        Console().FileReceiver().SetFaults(c.receiveFaults);
        Console().UploadSettings().refusal = c.refusal;
        for (const CFaultRule& rule : c.consoleFaults)
            Console().AddFault(rule);
        const Bytes next = PatternBytes(600, 9);
        Upload(next);
        EXPECT_EQ(results, std::vector<bool>{c.failed}) << c.name;
        ASSERT_NE(Stored(), nullptr);
        EXPECT_EQ(*Stored(), c.failed ? kept : next) << c.name;
        // Receive faults and refusal are reset for the next case; console faults are not, which is
        // why the silent case is last and ends the loop.
        Console().FileReceiver().SetFaults({});
        Console().UploadSettings().refusal = 0;
        if (!c.consoleFaults.empty())
            break; // a silent console stays silent: the last case
    }
}

// A memo written with another length is the card's memo from then on: the
// backup, which reads each file for as many bytes as the listing gives,
// gets it whole, and so does the next.
TEST_F(UploadStorage, AMemoOfAnotherLengthBacksUpWhole)
{
    CEmulatedCardFile memo;
    memo.path = "memo.txt";
    memo.data = {'s', 'h', 'o', 'r', 't'};
    // The card's memo starts at five bytes; the 42-byte upload below must take its place.
    Console().Config().projects[0].files = {memo};
    const std::string typed = "A memo that is longer than the one before.";
    const Bytes longer(typed.begin(), typed.end());
    Upload(longer);
    ASSERT_EQ(results, std::vector<bool>{false});

    RecordingProgress& progress = projects.Host().Progress(CProjectHost::EJobWindow::kBackup);
    const QString archive = folder.filePath("SONG A.opi");
    // Two backups in a row; the archive is removed first so a file left by the earlier run cannot
    // pass, and the prompt is answered OK before each one.
    for (int run = 0; run < 2; ++run) {
        QFile::remove(archive);
        projects.Host().prompt.AnswerAsk(CPrompt::EButton::kOk);
        Manager().BackupProjects(Token(), {"SONG A"}, folder.path() + "/");
        projects.Pump();
        // At most 3000 steps of 10 ms, 30 seconds on the fake clock, stopping once the record is
        // idle again.
        for (int i = 0; i < 3000 && Data().State() != CProjectManagerData::kIdle; ++i)
            projects.AdvanceMilliseconds(10);
        EXPECT_EQ(progress.Label(), "Backup Project completed.") << "run " << run;

        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "run " << run;
        const QByteArray bytes = file.readAll();
        std::optional<QByteArray> stored;
        // Walks the tar members: a 512-byte header, then data padded to whole blocks, so the
        // 42-byte memo takes 512 + 512. An invalid header such as an end block stops the walk, an
        // unreadable size counts as 0, and the last member at `kCardPath` wins.
        for (qsizetype at = 0; at + 512 <= bytes.size();) {
            const CTarHeader header(std::span<const char, 512>(bytes.constData() + at, 512));
            if (!header.IsValid())
                break;
            const qsizetype size = static_cast<qsizetype>(header.GetSize().value_or(0));
            if (header.GetPath() == kCardPath)
                stored = bytes.mid(at + 512, size);
            at += 512 + (size + 511) / 512 * 512;
        }
        ASSERT_TRUE(stored) << "run " << run;
        EXPECT_EQ(*stored, QByteArray(typed.c_str())) << "run " << run;
    }
}
