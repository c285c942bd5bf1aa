/*
 * Tests CProgress and CSubProgress against RecordingProgress, which logs each call it receives and
 * keeps the resulting state. Kinds reduces the log to the sequence of call kinds, so tests can
 * compare exact order. CallEverything drives each operation once through a CSubProgress. The log
 * on its target then shows which calls that sub-progress's flags forward and how its percentage is
 * rescaled into its sub-range.
 */
#include <gtest/gtest.h>

#include "core/CProgress.h"
#include "tests/support/RecordingProgress.h"

using ECall = RecordingProgress::ECall;

namespace {

std::vector<ECall> Kinds(const RecordingProgress& progress)
{
    std::vector<ECall> kinds;
    for (const auto& call : progress.Calls())
        kinds.push_back(call.call);
    return kinds;
}

// Drives every operation once.
void CallEverything(CProgress& progress)
{
    progress.Reset();
    progress.Show(true);
    progress.SetCaption("Backup Project");
    progress.SetProgress(50);
    progress.SetLabel("Song 1");
    progress.SetButtonText("Cancel");
    progress.EnableCancel(true);
    progress.IsCancelled();
}

} // namespace

TEST(CProgress, ResetRunsFiveVirtualCallsInOrderAndLeavesTheButtonText)
{
    RecordingProgress progress;
    progress.SetButtonText("Stop");
    progress.Show(true);
    // Clearing the log before Reset leaves only the calls Reset itself makes.
    progress.Clear();
    progress.Reset();
    // Reset logs itself, then five virtual calls; SetButtonText is not among them, so the button
    // keeps "Stop".
    const std::vector<ECall> expected = {ECall::Reset, ECall::Show, ECall::SetCaption, ECall::SetProgress,
                                         ECall::SetLabel, ECall::EnableCancel};
    EXPECT_EQ(Kinds(progress), expected);
    EXPECT_FALSE(progress.IsVisible());
    EXPECT_EQ(progress.Caption(), " ");
    EXPECT_EQ(progress.Label(), " ");
    EXPECT_EQ(progress.Percent(), 0.0f);
    EXPECT_FALSE(progress.IsCancelEnabled());
    EXPECT_EQ(progress.ButtonText(), "Stop");
}

TEST(CSubProgress, MapsItsPercentageOntoTheSubRange)
{
    struct Case {
        float minimum, maximum, percent, expected;
    };
    const Case cases[] = {
        {40, 100, 50, 70}, {40, 100, 0, 40}, {40, 100, 100, 100}, {0, 50, 50, 25}, {25.5f, 75.5f, 10, 30.5f},
    };
    for (const Case& c : cases) {
        RecordingProgress target;
        CSubProgress sub(&target, c.minimum, c.maximum, CSubProgress::kProgress, 0);
        sub.SetProgress(c.percent);
        // Exactly one SetProgress must reach the target for each SetProgress on the sub-progress.
        ASSERT_EQ(target.Percentages().size(), 1u);
        EXPECT_FLOAT_EQ(target.Percent(), c.expected) << c.minimum << ".." << c.maximum << " at " << c.percent;
    }
}

TEST(CSubProgress, ZeroOrNegativeSpanNeverReachesTheTarget)
{
    for (const float maximum : {100.0f, 90.0f}) {
        RecordingProgress target;
        CSubProgress sub(&target, 100, maximum, CSubProgress::kProgress, 0);
        // With a span of 0 (100..100) or below (100..90), the constructor drops kProgress from the
        // flags, so nothing is forwarded.
        EXPECT_EQ(sub.GetFlags() & CSubProgress::kProgress, 0u);
        sub.SetProgress(50);
        EXPECT_TRUE(target.Calls().empty());
    }
}

TEST(CSubProgress, ForwardsOnlyTheCallsItsFlagsSelect)
{
    struct Case {
        std::uint32_t flags;
        std::vector<ECall> forwarded;
    };
    const std::vector<ECall> resetSequence = {ECall::Reset, ECall::Show, ECall::SetCaption, ECall::SetProgress,
                                              ECall::SetLabel, ECall::EnableCancel};
    std::vector<ECall> everything = resetSequence;
    // The all-ones case sees the target's six Reset calls, then the seven remaining calls from
    // CallEverything in their order.
    everything.insert(everything.end(), {ECall::Show, ECall::SetCaption, ECall::SetProgress, ECall::SetLabel,
                                         ECall::SetButtonText, ECall::EnableCancel, ECall::IsCancelled});
    const Case cases[] = {
        {0, {}},
        {CSubProgress::kCaption, {ECall::SetCaption}},
        {CSubProgress::kProgress, {ECall::SetProgress}},
        {CSubProgress::kLabel, {ECall::SetLabel, ECall::SetButtonText}},
        {CSubProgress::kReset, resetSequence}, // the target's own Reset, not the inherited five calls
        {CSubProgress::kShow, {ECall::Show}},
        {CSubProgress::kEnableCancel, {ECall::EnableCancel}},
        {CSubProgress::kIsCancelled, {ECall::IsCancelled}},
        {CSubProgress::kJobFlags,
         {ECall::Show, ECall::SetProgress, ECall::SetLabel, ECall::SetButtonText, ECall::EnableCancel,
          ECall::IsCancelled}},
        {0xFFFFFFFF, everything},
    };
    for (const Case& c : cases) {
        RecordingProgress target;
        CSubProgress sub(&target, 0, 100, c.flags);
        CallEverything(sub);
        EXPECT_EQ(Kinds(target), c.forwarded) << std::hex << "flags 0x" << c.flags;
    }
}

TEST(CSubProgress, TheTwoFlagArgumentsAreCombined)
{
    RecordingProgress target;
    // The two flag arguments are ORed, and the forwarded calls keep CallEverything's order: Show,
    // then SetCaption.
    CSubProgress sub(&target, 0, 100, CSubProgress::kCaption, CSubProgress::kShow);
    CallEverything(sub);
    EXPECT_EQ(Kinds(target), (std::vector<ECall>{ECall::Show, ECall::SetCaption}));
}

TEST(CSubProgress, CancelledOnlyWithItsFlag)
{
    RecordingProgress target;
    target.SetCancelled(true);
    // Without kIsCancelled, the answer is false even though the target is cancelled.
    EXPECT_FALSE(CSubProgress(&target, 0, 100, CSubProgress::kJobFlags & ~CSubProgress::kIsCancelled).IsCancelled());
    EXPECT_TRUE(CSubProgress(&target, 0, 100, CSubProgress::kIsCancelled).IsCancelled());
    target.SetCancelled(false);
    EXPECT_FALSE(CSubProgress(&target, 0, 100, CSubProgress::kIsCancelled).IsCancelled());
}

TEST(CSubProgress, NestedSubRangesCompose)
{
    RecordingProgress target;
    CSubProgress outer(&target, 50, 100, CSubProgress::kProgress);
    // The inner sub-progress targets the outer one, so each maps in turn: 100 becomes 50 on the
    // outer, and 50 + 0.5 × 50 = 75.
    CSubProgress inner(&outer, 0, 50, CSubProgress::kProgress);
    inner.SetProgress(100); // half of the outer range: 75 on the target
    EXPECT_FLOAT_EQ(target.Percent(), 75.0f);
}
