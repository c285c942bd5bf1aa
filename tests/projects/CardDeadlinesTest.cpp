// How long each job bears the console's silence before it acts, measured on
// the fake clock in steps of a millisecond and held against the numbers the
// protocol fixes, written here as numbers. Every other test builds its
// timings from the deadlines' names, so this is the one that fails when a
// value moves.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "link/CVRCommunicator.h"
#include "link/FrameCodec.h"
#include "projects/CardStatus.h"
#include "tests/projects/CardJobFixture.h"

namespace {

using EFault = CFaultRule::EKind;

// The harness's tick is 100 ms: a deadline of 100 ms and one of 120 ms are
// both acted on at the second tick. So the clock moves a millisecond at a
// time near the time expected, and while the console paces its replies
// (each then arrives when due); a tick at a time otherwise.
constexpr std::uint64_t kFineStepMilliseconds = 1;
constexpr std::uint64_t kCoarseStepMilliseconds = CProjectHarness::kTickMilliseconds;

bool IsCardCommand(const Bytes& frame, std::uint8_t command)
{
    return frame.size() > 6 && frame[3] == FrameByte::kGroupConsole && frame[4] == FrameByte::kSubGroupCard
           && frame[5] == command;
}

// The host's status frame: sequence, packet number and code in bytes 6 to 8.
bool IsStatus(const Bytes& frame, int code)
{
    return IsCardCommand(frame, HostCommand::kStatus) && frame.size() > 9 && frame[8] == code;
}

struct CSilenceRow
{
    const char* name;
    ECardJob job;
    CFaultRule fault;                      // the reply that does not come (or says busy)
    std::function<bool(const Bytes&)> act; // what the host sends when it has waited
    std::uint64_t milliseconds;            // how long it waits, as the protocol fixes it
};

const CSilenceRow kSilences[] = {
    {"backup: a data packet lost, its resend asked for", ECardJob::kBackupOfTwo, {EFault::kDrop, 'T', 5},
     [](const Bytes& f) { return IsStatus(f, CardStatus::kResend); }, 100},
    {"backup: the end of a listing lost, the listing asked for again", ECardJob::kBackupOfTwo, {EFault::kDrop, 'Q', 1},
     [](const Bytes& f) { return IsCardCommand(f, HostCommand::kDirectory); }, 500},
    {"backup: the transfer mode unanswered, sent again", ECardJob::kBackupOfTwo, {EFault::kDrop, 'S', 1},
     [](const Bytes& f) { return IsCardCommand(f, HostCommand::kTransferMode); }, 500},
    {"card information: a project entry lost, asked for again", ECardJob::kCardInformation,
     {EFault::kDrop, 'D', 2}, [](const Bytes& f) { return IsCardCommand(f, HostCommand::kProjectEntry); }, 500},
    {"restore: a packet's status lost, timed out", ECardJob::kRestoreAsNewName, {EFault::kDrop, 'S', 3},
     [](const Bytes& f) { return IsStatus(f, CardStatus::kReceiveTimeout); }, 500},
    {"restore: the console busy, timed out", ECardJob::kRestoreAsNewName, {EFault::kBusy, 'S', 3},
     [](const Bytes& f) { return IsStatus(f, CardStatus::kReceiveTimeout); }, 5'000},
    {"upload: the console busy with a packet, the packet sent again", ECardJob::kUpload, {EFault::kBusy, 'S', 2},
     [](const Bytes& f) { return IsCardCommand(f, HostCommand::kDataPacket); }, 5'000},
    {"delete: a request unanswered, timed out", ECardJob::kDeleteMany, {EFault::kDrop, 'S', 2},
     [](const Bytes& f) { return IsStatus(f, CardStatus::kReceiveTimeout); }, 180'000},
};

// The silence, in microseconds, before the first frame of the job that
// `act` matches and that comes after a pause: from the last frame either
// way, the host's or the console's. None when the job did not act within
// twice the time expected.
std::optional<std::uint64_t> MeasureSilence(CCardJobRun& run, const CSilenceRow& row)
{
    CProjectHarness& projects = run.Projects();
    CEmulatedConsole& console = run.Console();
    const std::vector<CLoggedFrame>& log = console.Log();
    std::size_t looked = log.size();
    std::uint64_t lastFrame = projects.Link().Clock().Now();
    while (projects.Link().Clock().Now() - lastFrame <= 2 * row.milliseconds * 1000) {
        const std::uint64_t silence = (projects.Link().Clock().Now() - lastFrame) / 1000;
        const std::uint64_t due = console.HasPendingReplies() ? console.NextDueTime() : 0;
        // Replies the console paces go out on time.
        const bool fine = due != 0 || silence + 2 * kCoarseStepMilliseconds >= row.milliseconds;
        projects.Link().AdvanceMilliseconds(fine ? kFineStepMilliseconds : kCoarseStepMilliseconds);
        projects.Pump();
        const std::uint64_t now = projects.Link().Clock().Now();
        if (due != 0 && due <= now)
            lastFrame = now; // the reply that waited went out
        for (; looked < log.size(); ++looked) {
            if (log[looked].time > lastFrame && row.act(log[looked].bytes))
                return log[looked].time - lastFrame;
            lastFrame = log[looked].time;
        }
    }
    return std::nullopt;
}

} // namespace

TEST(CardDeadlines, EachJobActsOnTheConsolesSilenceWhenTheProtocolSays)
{
    for (const CSilenceRow& row : kSilences) {
        SCOPED_TRACE(row.name);
        CCardJobRun run;
        run.Console().AddFault(row.fault);
        run.Console().ClearLog();
        ASSERT_TRUE(run.Start(row.job));
        const std::optional<std::uint64_t> silence = MeasureSilence(run, row);
        if (!silence) {
            ADD_FAILURE() << "the job did not act";
            continue;
        }
        // Acted on at the first step past the deadline.
        EXPECT_GT(*silence, row.milliseconds * 1000);
        EXPECT_LE(*silence, (row.milliseconds + kFineStepMilliseconds) * 1000);
    }
}
