// Every card job against every fault the emulated console injects, on the
// fake clock: each ends, in time, with a text the user can read, and leaves
// the console, the card and the computer's archives as they must be.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "projects/CardTiming.h"
#include "tests/projects/CardJobFixture.h"

namespace {

using EFault = CFaultRule::EKind;
using namespace CardTiming;

// Later than a deadline by half of it again: a reply that comes, but late.
constexpr std::uint64_t HalfAgain(std::uint64_t deadlineMilliseconds)
{
    return deadlineMilliseconds + deadlineMilliseconds / 2;
}
// A copy a few ticks after its reply, well within every deadline but the
// packets' (whose jobs' copies come HalfAgain of theirs).
constexpr std::uint64_t kSoonAfterMilliseconds = 3 * CProjectHarness::kTickMilliseconds;
static_assert(kSoonAfterMilliseconds < kReplyDeadlineMilliseconds);
// How long a job of one long wait may take: that wait, and the rest of the job.
constexpr std::uint64_t AfterWaiting(std::uint64_t deadlineMilliseconds) { return deadlineMilliseconds + 20'000; }

// A reply of the previous file or transfer that comes again late, into the
// job's own file: the n-th reply of that letter, counted from the previous
// transfer (or the job's first file), and its delay. The console paces its
// replies of the letter `paced` 20 ms apart meanwhile, as a loaded link does,
// so that the copy lands in the middle of the job.
struct CLateOfPrevious
{
    int reply = 0; // none: the job has no previous file or transfer
    int nth = 0;
    std::uint64_t lateMilliseconds = 0;
    int paced = 0;
};

// A job, the reply its faults hit (the n-th of that letter falls in the
// middle of the job), how long it may take, the earlier reply that comes
// again late, into the next file, project or request, and the previous
// file's packet and end of data that do.
struct CJobRow
{
    const char* name;
    ECardJob job;
    int reply;
    int nth;
    std::uint64_t replyDeadlineMilliseconds; // "late" is later than this
    std::uint64_t boundMilliseconds;
    int lateReply;
    int lateNth;
    std::uint64_t lateMilliseconds;
    CLateOfPrevious previousPacket{};
    CLateOfPrevious previousEnd{};
};

// The backup's previous file is A's memo, read before A's project file: its
// packet 2 lands as the project file's packet 2 is awaited (and conflicts
// with it), its end of data as the project file's sixth packet is written
// (numbered as that file's end would be). The download of A's memo runs after
// one of B's project file: that one's packet 2 lands as the memo's packet 2
// is awaited, its end after the memo's second packet. The upload of A's memo
// runs after one just like it: that one's acknowledgements of its packet 1
// and of its end land while the second's packets 1 and 2 are acknowledged.
// The upload's copy of the console's answer to its write request comes
// HalfAgain the packet deadline that the console's 'R' has after it.
const CJobRow kJobs[] = {
    {"CardInformation", ECardJob::kCardInformation, 'D', 2, kCardInfoDeadlineMilliseconds, 30'000, 'D', 1,
     kSoonAfterMilliseconds},
    {"BackupOfTwo", ECardJob::kBackupOfTwo, 'T', 5, kDataPacketDeadlineMilliseconds, 30'000, 'U', 3,
     HalfAgain(kDataPacketDeadlineMilliseconds), {'T', 6, 700, 'T'}, {'U', 2, 700, 'T'}},
    {"RestoreOver", ECardJob::kRestoreOver, 'S', 4, kReplyDeadlineMilliseconds,
     AfterWaiting(kUnpackDeadlineMilliseconds), 'S', 2, kSoonAfterMilliseconds},
    {"RestoreAsNewName", ECardJob::kRestoreAsNewName, 'S', 3, kReplyDeadlineMilliseconds,
     AfterWaiting(kUnpackDeadlineMilliseconds), 'S', 1, kSoonAfterMilliseconds},
    {"DeleteOne", ECardJob::kDeleteOne, 'S', 1, kDeleteDeadlineMilliseconds, AfterWaiting(kDeleteDeadlineMilliseconds),
     'S', 1, kSoonAfterMilliseconds},
    {"DeleteMany", ECardJob::kDeleteMany, 'S', 2, kDeleteDeadlineMilliseconds,
     2 * AfterWaiting(kDeleteDeadlineMilliseconds), 'S', 2, CProjectHarness::kTickMilliseconds},
    {"Rename", ECardJob::kRename, 'S', 1, kRenameDeadlineMilliseconds, 30'000, 'S', 1, kSoonAfterMilliseconds},
    {"Download", ECardJob::kDownload, 'T', 2, kDataPacketDeadlineMilliseconds, 30'000, 'T', 1,
     HalfAgain(kDataPacketDeadlineMilliseconds), {'T', 3, 500, 'T'}, {'U', 1, 300, 'T'}},
    {"Upload", ECardJob::kUpload, 'S', 2, kReplyDeadlineMilliseconds, 30'000, 'S', 1,
     HalfAgain(kDataPacketDeadlineMilliseconds), {'S', 3, 400, 'S'}, {'S', 5, 500, 'S'}},
};

const CJobRow& RowOf(ECardJob job)
{
    return *std::find_if(std::begin(kJobs), std::end(kJobs), [job](const CJobRow& row) { return row.job == job; });
}

struct CFaultColumn
{
    const char* name;
    std::function<std::vector<CFaultRule>(const CJobRow&)> rules;
    // The previous file or transfer whose reply comes late (none: the
    // column is for every job).
    const CLateOfPrevious CJobRow::*previous = nullptr;
};

CFaultRule Rule(EFault kind, const CJobRow& row, std::uint64_t delayMicroseconds = 0)
{
    CFaultRule rule;
    rule.kind = kind;
    rule.reply = row.reply;
    rule.nth = row.nth;
    rule.delayMicroseconds = delayMicroseconds;
    return rule;
}

std::vector<CFaultRule> LateOfPrevious(const CLateOfPrevious& late)
{
    CFaultRule pace;
    pace.kind = EFault::kDelay;
    pace.reply = late.paced;
    pace.nth = 0;
    pace.delayMicroseconds = 20'000;
    CFaultRule copy;
    copy.kind = EFault::kLateCopy;
    copy.reply = late.reply;
    copy.nth = late.nth;
    copy.delayMicroseconds = late.lateMilliseconds * 1000;
    return {pace, copy};
}

const CFaultColumn kFaults[] = {
    {"lost", [](const CJobRow& r) { return std::vector{Rule(EFault::kDrop, r)}; }},
    {"late",
     [](const CJobRow& r) {
         return std::vector{Rule(EFault::kDelay, r, HalfAgain(r.replyDeadlineMilliseconds) * 1000)};
     }},
    {"repeated", [](const CJobRow& r) { return std::vector{Rule(EFault::kRepeat, r)}; }},
    {"checksum", [](const CJobRow& r) { return std::vector{Rule(EFault::kCorruptChecksum, r)}; }},
    {"NAK", [](const CJobRow& r) { return std::vector{Rule(EFault::kNak, r)}; }},
    {"busy", [](const CJobRow& r) { return std::vector{Rule(EFault::kBusy, r)}; }},
    {"silent", [](const CJobRow& r) { return std::vector{Rule(EFault::kSilent, r)}; }},
    {"vanished", [](const CJobRow& r) { return std::vector{Rule(EFault::kVanish, r)}; }},
    {"ended", [](const CJobRow& r) { return std::vector{Rule(EFault::kOperationEnded, r)}; }},
    {"late copy",
     [](const CJobRow& r) {
         CFaultRule rule;
         rule.kind = EFault::kLateCopy;
         rule.reply = r.lateReply;
         rule.nth = r.lateNth;
         rule.delayMicroseconds = r.lateMilliseconds * 1000;
         return std::vector{rule};
     }},
    {"late copy of the previous file's packet", [](const CJobRow& r) { return LateOfPrevious(r.previousPacket); },
     &CJobRow::previousPacket},
    {"late end of data of the previous transfer", [](const CJobRow& r) { return LateOfPrevious(r.previousEnd); },
     &CJobRow::previousEnd},
};

struct CCell
{
    CJobOutcome outcome;
    std::string nextJob;
    bool skipped = false; // the column is not for this job
    bool Passed() const { return skipped || (outcome.problems.empty() && nextJob.empty()); }
};

CCell RunCell(const CJobRow& row, const std::vector<CFaultRule>& rules, bool afterPrevious = false)
{
    CCardJobRun run;
    for (const CFaultRule& rule : rules)
        run.Console().AddFault(rule);
    CCell cell;
    if (afterPrevious && !run.RunPreviousTransfer(row.job)) {
        cell.outcome.problems.push_back("the previous transfer did not end well");
        return cell;
    }
    if (!run.Start(row.job)) {
        cell.outcome.problems.push_back("refused to start");
        return cell;
    }
    cell.outcome = run.Finish(row.boundMilliseconds);
    cell.nextJob = run.NextJobProblem();
    return cell;
}

// The table of jobs and faults with each end text; failing cells marked, and
// their problems listed below it.
std::string Matrix(const std::vector<std::vector<CCell>>& cells, const std::vector<const CJobRow*>& rows,
                   const std::vector<const CFaultColumn*>& columns)
{
    std::ostringstream out;
    std::ostringstream details;
    out << "\n";
    for (std::size_t r = 0; r < cells.size(); ++r) {
        out << rows[r]->name << "\n";
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const CCell& cell = cells[r][c];
            if (cell.skipped)
                continue;
            out << "    " << (cell.Passed() ? "   " : "XX ") << columns[c]->name << ": " << cell.outcome.text << " ("
                << cell.outcome.milliseconds << " ms)\n";
            if (cell.Passed())
                continue;
            details << rows[r]->name << " x " << columns[c]->name << ":";
            for (const std::string& problem : cell.outcome.problems)
                details << " " << problem << ";";
            if (!cell.nextJob.empty())
                details << " " << cell.nextJob << ";";
            details << "\n";
        }
    }
    return out.str() + details.str();
}

} // namespace

TEST(CardJobs, EveryJobEndsCleanlyUnderEveryFault)
{
    std::vector<const CFaultColumn*> columns;
    for (const CFaultColumn& column : kFaults)
        columns.push_back(&column);
    std::vector<const CJobRow*> rows;
    std::vector<std::vector<CCell>> cells;
    bool allPassed = true;
    for (const CJobRow& row : kJobs) {
        rows.push_back(&row);
        cells.emplace_back();
        for (const CFaultColumn* column : columns) {
            if (column->previous && (row.*(column->previous)).reply == 0) {
                cells.back().push_back({{}, {}, true});
                continue;
            }
            cells.back().push_back(RunCell(row, column->rules(row), column->previous != nullptr));
            allPassed = allPassed && cells.back().back().Passed();
        }
    }
    EXPECT_TRUE(allPassed) << Matrix(cells, rows, columns);
}

// Without faults every job does what it was asked.
TEST(CardJobs, EveryJobSucceedsWithoutFaults)
{
    const std::map<ECardJob, std::string> expected = {
        {ECardJob::kCardInformation, "GotAllCFInfo"},
        {ECardJob::kBackupOfTwo, "Backup Project completed."},
        {ECardJob::kRestoreOver, "Restore Project completed."},
        {ECardJob::kRestoreAsNewName, "Restore Project completed."},
        {ECardJob::kDeleteOne, "Gamma deleted"},
        {ECardJob::kDeleteMany, "Delete project completed"},
        {ECardJob::kRename, "renamed, GotAllCFInfo"},
        {ECardJob::kDownload, "done"},
        {ECardJob::kUpload, "done"},
    };
    for (const CJobRow& row : kJobs) {
        SCOPED_TRACE(row.name);
        const CCell cell = RunCell(row, {});
        EXPECT_EQ(cell.outcome.text, expected.at(row.job));
        EXPECT_TRUE(cell.Passed()) << Matrix({{cell}}, {&row}, {&kFaults[0]});
    }
}

// The console's "operation ended" notice in the middle of a job ends that
// job through its own end, and the next job starts.
TEST(CardJobs, OperationEndedNoticeEndsTheRunningJob)
{
    const std::map<ECardJob, std::string> expected = {
        {ECardJob::kBackupOfTwo, "Backup error\nStopped at \"A\": the project after it was not backed up."},
        {ECardJob::kRestoreOver, "Restore error: operation ended on the mixer\nRemoved and not restored: A"},
        {ECardJob::kRestoreAsNewName, "Restore error: operation ended on the mixer"},
        {ECardJob::kDeleteMany, "Delete error: operation ended on the mixer"},
        {ECardJob::kDownload, "The mixer ended the operation."},
        {ECardJob::kUpload, "The mixer ended the operation."},
    };
    for (const CJobRow& row : kJobs) {
        if (!expected.count(row.job))
            continue;
        SCOPED_TRACE(row.name);
        const CCell cell = RunCell(row, {Rule(EFault::kOperationEnded, row)});
        EXPECT_EQ(cell.outcome.text, expected.at(row.job));
        EXPECT_TRUE(cell.outcome.problems.empty()) << Matrix({{cell}}, {&row}, {&kFaults[8]});
        EXPECT_EQ(cell.nextJob, "");
    }
}

// While a job runs, no other starts: nothing is asked, posted or sent.
TEST(CardJobs, NoJobStartsOverAnother)
{
    const struct
    {
        const char* name;
        std::function<void(CCardJobRun&)> start;
        int state;
    } running[] = {
        {"MemoDownload",
         [](CCardJobRun& run) {
             run.Console().AddFault({EFault::kSilent, 'T', 1});
             run.Start(ECardJob::kDownload);
         },
         CProjectManagerData::kDownload},
        {"CardReload",
         [](CCardJobRun& run) {
             run.Console().AddFault({EFault::kSilent, 'B', 1});
             run.Start(ECardJob::kCardInformation);
         },
         CProjectManagerData::kCardInfo},
    };
    const struct
    {
        const char* name;
        std::function<void(CCardJobRun&)> call;
    } entries[] = {
        {"Backup", [](CCardJobRun& r) { r.Manager().BackupProjects(r.Token(), {"A"}, r.Folder()); }},
        {"Restore", [](CCardJobRun& r) { r.Manager().RestoreProjects(r.Token(), {r.Scratch("NEW.opi")}); }},
        {"DeleteMany", [](CCardJobRun& r) { EXPECT_FALSE(r.Manager().DeleteProjects(r.Token(), {"Beta"})); }},
        {"DeleteOne", [](CCardJobRun& r) { r.Manager().DeleteProject(r.Token(), "Gamma"); }},
        {"Rename", [](CCardJobRun& r) { EXPECT_FALSE(r.Manager().RenameProject(r.Token(), "Beta", "Bravo")); }},
        {"Download",
         [](CCardJobRun& r) { r.Manager().DownloadFile(r.Token(), CCardJobRun::kMemoPath, r.Scratch("other.txt")); }},
        {"Upload",
         [](CCardJobRun& r) { r.Manager().UploadFile(r.Token(), CCardJobRun::kMemoPath, r.Scratch("upload.txt")); }},
    };
    for (const auto& job : running) {
        for (const auto& entry : entries) {
            SCOPED_TRACE(std::string(entry.name) + " during " + job.name);
            CCardJobRun run;
            job.start(run);
            ASSERT_EQ(run.Data().State(), job.state);
            run.Console().ClearLog();
            run.Projects().Host().prompt.Clear();
            run.Projects().Host().prompt.AnswerAsk(CPrompt::EButton::kOk);
            run.Projects().Host().prompt.AnswerConfirmList(1);
            const std::size_t meterCalls = run.Projects().Host().MeterStreamCalls().size();
            entry.call(run);
            run.Projects().Pump();
            EXPECT_TRUE(run.Console().Log().empty());
            EXPECT_TRUE(run.Projects().Host().prompt.Requests().empty());
            EXPECT_TRUE(run.MainWidget().Events().empty());
            EXPECT_EQ(run.Projects().Host().MeterStreamCalls().size(), meterCalls);
            EXPECT_EQ(run.Data().State(), job.state);
            EXPECT_TRUE(run.Data().IsBusy());
        }
    }
}

// The console's answer to the upload's write request comes twice: the copy
// lands while the console's 'R' is awaited and starts nothing. The packets
// go out after 'R', numbered from 0, and the card gets the computer's file.
TEST(CardJobs, UploadSendsItsFirstPacketOnlyAfterTheConsoleIsReady)
{
    const CJobRow& upload = RowOf(ECardJob::kUpload);
    CCardJobRun run;
    run.Console().AddFault({EFault::kRepeat, 'S', 1});
    ASSERT_TRUE(run.Start(ECardJob::kUpload));
    const CCell cell{run.Finish(upload.boundMilliseconds), run.NextJobProblem()};
    EXPECT_EQ(cell.outcome.text, "done");
    EXPECT_TRUE(cell.Passed()) << Matrix({{cell}}, {&upload}, {&kFaults[2]});
    constexpr std::size_t kPacketNumberOffset = 7;
    std::vector<int> numbers;
    for (const Bytes& frame : run.Console().FramesOf(0x00, 0x54))
        numbers.push_back(frame.at(kPacketNumberOffset));
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(run.Console().FileReceiver().WrongNumbers(), 0);
}

// A download of A's memo after a job whose last file, on the same sequence,
// is A's project file, one packet longer: that file's last packet and then
// its end of data come again late, as the memo's own end is due (the replies
// paced 20 ms apart). The late packet lands behind the memo's whole member
// and the late end carries the number awaited next: the download fails as
// incomplete, and no file is reported done that is not the card's. The
// project file's last packet is the 7th of the download before, and the 16th
// of the backup (after the folder's member of 3 packets and the memo's 6).
TEST(CardJobs, LateTailOfThePreviousFileFailsTheDownloadAsIncomplete)
{
    const struct
    {
        const char* name;
        std::function<bool(CCardJobRun&)> previous;
        CLateOfPrevious packet;
        CLateOfPrevious end;
    } cases[] = {
        {"after a download", [](CCardJobRun& run) { return run.DownloadToEnd(CCardJobRun::kProjectFilePathA); },
         {'T', 7, 850, 'T'}, {'U', 1, 800, 'U'}},
        {"after a backup", [](CCardJobRun& run) { return run.BackUpToEnd({"A"}); }, {'T', 16, 850, 'T'},
         {'U', 3, 800, 'U'}},
    };
    const CJobRow& download = RowOf(ECardJob::kDownload);
    const CFaultColumn column{"late last packet and end of data of the previous file", {}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCardJobRun run;
        for (const CLateOfPrevious& late : {c.packet, c.end})
            for (const CFaultRule& rule : LateOfPrevious(late))
                run.Console().AddFault(rule);
        ASSERT_TRUE(c.previous(run));
        ASSERT_TRUE(run.Start(ECardJob::kDownload));
        const CCell cell{run.Finish(download.boundMilliseconds), run.NextJobProblem()};
        EXPECT_EQ(cell.outcome.text, "The file from the mixer is incomplete.");
        EXPECT_TRUE(cell.Passed()) << Matrix({{cell}}, {&download}, {&column});
    }
}
