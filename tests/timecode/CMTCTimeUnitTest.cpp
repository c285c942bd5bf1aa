/*
 * Tests the MIDI time code decoder. Quarter-frame pieces built by Pieces are fed forward or
 * backward, and the running time, the completed time and the rate are checked after each byte.
 * Further cases cover full-frame messages and their rejected near misses, how a full frame or a
 * broken sequence restarts a run, and a reader thread copying the time while the decoder writes.
 * Expected strings read hours:minutes:seconds:frames.subframes.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "timecode/CMTCTimeUnit.h"
#include "tests/timecode/TimeCodeText.h"

namespace R = TimeCodeRate;

namespace
{
// Rate bits of MIDI time code.
constexpr int kMtc24 = 0;
constexpr int kMtc25 = 1;
constexpr int kMtc30Drop = 2;
constexpr int kMtc30 = 3;

using Bytes = std::vector<std::uint8_t>;

// The eight quarter-frame data bytes of a time, pieces 0 to 7.
std::array<std::uint8_t, 8> Pieces(int h, int m, int s, int f, int rateBits)
{
    // Each byte holds its piece number in the high nibble and four data bits in the low one.
    // Frames, seconds and minutes are split into the low nibble then the high bits, and piece 7
    // carries the two rate bits above hour bit 4: Pieces(23, 59, 59, 28, kMtc30) gives 0x67 for
    // piece 6 and 0x77 for piece 7.
    return {static_cast<std::uint8_t>(0x00 | (f & 0x0F)),
            static_cast<std::uint8_t>(0x10 | (f >> 4 & 0x01)),
            static_cast<std::uint8_t>(0x20 | (s & 0x0F)),
            static_cast<std::uint8_t>(0x30 | (s >> 4 & 0x03)),
            static_cast<std::uint8_t>(0x40 | (m & 0x0F)),
            static_cast<std::uint8_t>(0x50 | (m >> 4 & 0x03)),
            static_cast<std::uint8_t>(0x60 | (h & 0x0F)),
            static_cast<std::uint8_t>(0x70 | rateBits << 1 | (h >> 4 & 0x01))};
}

Bytes Forward(const std::array<std::uint8_t, 8>& pieces)
{
    return Bytes(pieces.begin(), pieces.end());
}

// The same pieces in the order time code runs backward, 7 down to 0.
Bytes Backward(const std::array<std::uint8_t, 8>& pieces)
{
    return Bytes(pieces.rbegin(), pieces.rend());
}

struct SStep
{
    std::uint8_t data;
    std::string expected;
};

// Feeds each byte and checks the running time after it.
void Expect(CMTCTimeUnit& mtc, const std::vector<SStep>& steps)
{
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        mtc.DecodeQuarterFrame(steps[i].data);
        EXPECT_EQ(Text(mtc), steps[i].expected) << "after byte " << i << " (0x" << std::hex
                                                << int(steps[i].data) << ")";
    }
}

// Feeds bytes with no checks, to prime a decoder or bring it to a state.
void Feed(CMTCTimeUnit& mtc, const Bytes& bytes)
{
    for (std::uint8_t data : bytes)
        mtc.DecodeQuarterFrame(data);
}
}

TEST(MTCTimeUnit, RateBitsMapToRateCodes)
{
    // Rate bits 0 to 3 map to 24, 25, 29.97 drop and 30; any other value gives kKeep.
    EXPECT_EQ(MTCRateToRateCode(kMtc24), R::k24);
    EXPECT_EQ(MTCRateToRateCode(kMtc25), R::k25);
    EXPECT_EQ(MTCRateToRateCode(kMtc30Drop), R::k2997Drop);
    EXPECT_EQ(MTCRateToRateCode(kMtc30), R::k30);
    EXPECT_EQ(MTCRateToRateCode(4), R::kKeep);
}

TEST(MTCTimeUnit, FirstPieceOnlyStartsTheSequence)
{
    CMTCTimeUnit mtc;
    // A lone piece 7 counts nothing: the time stays zero and the rate stays at the fresh decoder's
    // k30.
    mtc.DecodeQuarterFrame(Pieces(1, 2, 3, 4, kMtc25)[7]);
    EXPECT_EQ(Text(mtc), "00:00:00:00.00");
    EXPECT_EQ(mtc.Rate(), R::k30);
}

TEST(MTCTimeUnit, ForwardRunsStepByQuarterFramesAndCompleteAtPieceSeven)
{
    CMTCTimeUnit mtc;
    const auto first = Pieces(1, 2, 3, 4, kMtc25);
    const auto second = Pieces(1, 2, 3, 6, kMtc25);
    // Piece 7 of a run before begins the sequence, so the following pieces step the time.
    mtc.DecodeQuarterFrame(first[7]);
    // Pieces 0 to 6 each add a quarter frame. Piece 7 completes the run with the sent 01:02:03:04
    // plus the 1.75 frames that passed since piece 0, giving 05.75.
    Expect(mtc, {{first[0], "00:00:00:00.25"}, {first[1], "00:00:00:00.50"},
                 {first[2], "00:00:00:00.75"}, {first[3], "00:00:00:01.00"},
                 {first[4], "00:00:00:01.25"}, {first[5], "00:00:00:01.50"},
                 {first[6], "00:00:00:01.75"}, {first[7], "01:02:03:05.75"}});
    // The rate is taken from piece 7's bits once the run completes.
    EXPECT_EQ(mtc.Rate(), R::k25);
    // The next run moves on smoothly and completes on its own piece 7.
    Expect(mtc, {{second[0], "01:02:03:06.00"}, {second[1], "01:02:03:06.25"},
                 {second[2], "01:02:03:06.50"}, {second[3], "01:02:03:06.75"},
                 {second[4], "01:02:03:07.00"}, {second[5], "01:02:03:07.25"},
                 {second[6], "01:02:03:07.50"}, {second[7], "01:02:03:07.75"}});
}

TEST(MTCTimeUnit, BackwardRunsCompleteAtPieceZero)
{
    CMTCTimeUnit mtc;
    const auto first = Pieces(10, 20, 30, 12, kMtc30);
    const auto second = Pieces(10, 20, 30, 10, kMtc30);
    // Piece 0 starts a backward sequence, so the piece 7 after it steps down.
    mtc.DecodeQuarterFrame(first[0]);
    // Backward quarter steps from zero wrap below midnight.
    Expect(mtc, {{first[7], "23:59:59:29.75"}, {first[6], "23:59:59:29.50"},
                 {first[5], "23:59:59:29.25"}, {first[4], "23:59:59:29.00"},
                 {first[3], "23:59:59:28.75"}, {first[2], "23:59:59:28.50"},
                 {first[1], "23:59:59:28.25"}, {first[0], "10:20:30:11.75"}});
    // A backward run completes on piece 0 with the sent time minus a quarter frame: the sent 10
    // gives 09.75, as the first run's 12 gave 11.75.
    Expect(mtc, {{second[7], "10:20:30:11.50"}, {second[6], "10:20:30:11.25"},
                 {second[5], "10:20:30:11.00"}, {second[4], "10:20:30:10.75"},
                 {second[3], "10:20:30:10.50"}, {second[2], "10:20:30:10.25"},
                 {second[1], "10:20:30:10.00"}, {second[0], "10:20:30:09.75"}});
}

TEST(MTCTimeUnit, CompletedRunsTakeEveryFieldAndTheRate)
{
    struct SCase
    {
        int h, m, s, f, rateBits;
        std::string forward, backward;
        std::uint8_t rate;
    } const cases[] = {
        {0, 0, 0, 0, kMtc24, "00:00:00:01.75", "23:59:59:23.75", R::k24},
        {23, 59, 59, 20, kMtc24, "23:59:59:21.75", "23:59:59:19.75", R::k24},
        {17, 48, 33, 29, kMtc30, "17:48:34:00.75", "17:48:33:28.75", R::k30},
        {16, 32, 16, 16, kMtc25, "16:32:16:17.75", "16:32:16:15.75", R::k25},
        {9, 9, 9, 9, kMtc30Drop, "09:09:09:10.75", "09:09:09:08.75", R::k2997Drop},
        // Landing on a label that drop-frame counting skips moves on to frame 02.
        {0, 0, 59, 29, kMtc30Drop, "00:01:00:02.75", "00:00:59:28.75", R::k2997Drop},
    };
    // Many bits of the previous time are set, so bits that a piece fails to
    // replace would show.
    const auto allBits = Pieces(23, 59, 59, 28, kMtc30);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.forward);
        const auto pieces = Pieces(c.h, c.m, c.s, c.f, c.rateBits);
        CMTCTimeUnit forward;
        // Each decoder first completes a run of allBits in its direction, then a run of the case's
        // pieces. Forward results are the sent time plus 1.75 frames and backward ones the sent
        // time minus 0.25, wrapping at the rate: 00:00:00:00 at 24 fps gives 01.75 forward and
        // 23:59:59:23.75 backward.
        forward.DecodeQuarterFrame(allBits[7]);
        Feed(forward, Forward(allBits));
        Feed(forward, Forward(pieces));
        EXPECT_EQ(Text(forward), c.forward);
        EXPECT_EQ(forward.Rate(), c.rate);

        CMTCTimeUnit backward;
        // Piece 0 starts the backward sequence, the mirror of the forward case.
        backward.DecodeQuarterFrame(allBits[0]);
        Feed(backward, Backward(allBits));
        Feed(backward, Backward(pieces));
        EXPECT_EQ(Text(backward), c.backward);
        EXPECT_EQ(backward.Rate(), c.rate);
    }
}

TEST(MTCTimeUnit, BrokenSequencesLeaveTheTimeAndNeedAFullRunAgain)
{
    const auto p = Pieces(1, 2, 3, 4, kMtc25);
    {
        SCOPED_TRACE("a gap: pieces 2 then 5");
        CMTCTimeUnit mtc;
        mtc.DecodeQuarterFrame(p[7]);
        // After piece 2, piece 5 is not the next piece, so the time does not move and the run
        // restarts there. Pieces 6 and 7 then only step, and completing needs pieces 0 to 7 again.
        Expect(mtc, {{p[0], "00:00:00:00.25"}, {p[1], "00:00:00:00.50"}, {p[2], "00:00:00:00.75"},
                     {p[5], "00:00:00:00.75"}, {p[6], "00:00:00:01.00"},
                     // Not a completion: the run restarted after the gap.
                     {p[7], "00:00:00:01.25"}, {p[0], "00:00:00:01.50"}, {p[1], "00:00:00:01.75"},
                     {p[2], "00:00:00:02.00"}, {p[3], "00:00:00:02.25"}, {p[4], "00:00:00:02.50"},
                     {p[5], "00:00:00:02.75"}, {p[6], "00:00:00:03.00"}, {p[7], "01:02:03:05.75"}});
    }
    {
        SCOPED_TRACE("a repeated piece");
        CMTCTimeUnit mtc;
        mtc.DecodeQuarterFrame(p[7]);
        // Repeating piece 1 leaves the time as it was, and the run goes on with piece 2.
        Expect(mtc, {{p[0], "00:00:00:00.25"}, {p[1], "00:00:00:00.50"}, {p[1], "00:00:00:00.50"},
                     {p[2], "00:00:00:00.75"}});
    }
    {
        SCOPED_TRACE("a reversal in the middle of a run");
        CMTCTimeUnit mtc;
        mtc.DecodeQuarterFrame(p[7]);
        // A full forward run comes first, so the reversal starts from a completed time.
        Feed(mtc, Forward(p));
        ASSERT_EQ(Text(mtc), "01:02:03:05.75");
        // Piece 1 after piece 2 steps back a quarter frame instead of forward. The backward run
        // that follows completes on piece 0 at the sent 04 minus a quarter frame, 03.75.
        Expect(mtc, {{p[0], "01:02:03:06.00"}, {p[1], "01:02:03:06.25"}, {p[2], "01:02:03:06.50"},
                     {p[1], "01:02:03:06.25"}, {p[0], "01:02:03:06.00"}, {p[7], "01:02:03:05.75"},
                     {p[6], "01:02:03:05.50"}, {p[5], "01:02:03:05.25"}, {p[4], "01:02:03:05.00"},
                     {p[3], "01:02:03:04.75"}, {p[2], "01:02:03:04.50"}, {p[1], "01:02:03:04.25"},
                     {p[0], "01:02:03:03.75"}});
    }
}

TEST(MTCTimeUnit, FullFrameMessageAndItsNearMisses)
{
    // The rejected cases below each change this message's length or one of its header or end
    // bytes.
    const Bytes valid{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x61, 0x02, 0x03, 0x04, 0xF7};
    struct SCase
    {
        const char* what;
        Bytes bytes;
        bool accepted;
        std::string expected;
    } const cases[] = {
        {"rate bits ignored", valid, true, "01:02:03:04.00"},
        {"hours masked to five bits", {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x17, 0x3B, 0x3B, 0x18, 0xF7},
         true, "23:59:59:24.00"},
        {"frames carry at the kept rate", {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x00, 0x00, 0x00, 0x19, 0xF7},
         true, "00:00:01:00.00"},
        {"9 bytes", {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x61, 0x02, 0x03, 0xF7}, false, "02:03:04:06.75"},
        {"11 bytes", {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x61, 0x02, 0x03, 0x04, 0xF7, 0xF7}, false,
         "02:03:04:06.75"},
        {"empty", {}, false, "02:03:04:06.75"},
        {"not exclusive", {0xF1, 0x7F, 0x7F, 0x01, 0x01, 0x61, 0x02, 0x03, 0x04, 0xF7}, false,
         "02:03:04:06.75"},
        {"not universal real time", {0xF0, 0x7E, 0x7F, 0x01, 0x01, 0x61, 0x02, 0x03, 0x04, 0xF7},
         false, "02:03:04:06.75"},
        {"one device only", {0xF0, 0x7F, 0x10, 0x01, 0x01, 0x61, 0x02, 0x03, 0x04, 0xF7}, false,
         "02:03:04:06.75"},
        {"not time code", {0xF0, 0x7F, 0x7F, 0x06, 0x01, 0x61, 0x02, 0x03, 0x04, 0xF7}, false,
         "02:03:04:06.75"},
        {"user bits", {0xF0, 0x7F, 0x7F, 0x01, 0x02, 0x61, 0x02, 0x03, 0x04, 0xF7}, false,
         "02:03:04:06.75"},
        {"no end byte", {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x61, 0x02, 0x03, 0x04, 0x00}, false,
         "02:03:04:06.75"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CMTCTimeUnit mtc;
        // Every case starts from a completed run at 25 fps, 02:03:04:05 plus 1.75 frames. A
        // rejected message shows as that time left unchanged, and the rate stays k25 even when a
        // message is accepted.
        const auto p = Pieces(2, 3, 4, 5, kMtc25);
        mtc.DecodeQuarterFrame(p[7]);
        Feed(mtc, Forward(p));
        ASSERT_EQ(Text(mtc), "02:03:04:06.75");
        // An accepted message sets the time with zero subframes. Hours keep only their five low
        // bits, so 0x61 reads as 01, and 25 frames at the kept 25 fps carry into the next second.
        EXPECT_EQ(mtc.DecodeFullFrame(c.bytes.data(), c.bytes.size()), c.accepted);
        EXPECT_EQ(Text(mtc), c.expected);
        EXPECT_EQ(mtc.Rate(), R::k25);
    }
    CMTCTimeUnit mtc;
    // A null buffer is rejected even with a valid length.
    EXPECT_FALSE(mtc.DecodeFullFrame(nullptr, valid.size()));
}

TEST(MTCTimeUnit, FullFrameRestartsTheRun)
{
    CMTCTimeUnit mtc;
    const auto first = Pieces(1, 2, 3, 4, kMtc25);
    const auto next = Pieces(5, 6, 7, 10, kMtc25);
    mtc.DecodeQuarterFrame(first[7]);
    Feed(mtc, Forward(first));
    // Pieces 0 to 3 of a new run leave it half done when the full frame arrives.
    Feed(mtc, Bytes(first.begin(), first.begin() + 4));
    const Bytes fullFrame{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x05, 0x06, 0x07, 0x08, 0xF7};
    ASSERT_TRUE(mtc.DecodeFullFrame(fullFrame.data(), fullFrame.size()));
    EXPECT_EQ(Text(mtc), "05:06:07:08.00");
    // After the full frame the run starts afresh: pieces 4 to 7 only step, and the full 0 to 7 run
    // that follows completes at the sent 10 plus 1.75 frames, 11.75.
    Expect(mtc, {{next[4], "05:06:07:08.25"}, {next[5], "05:06:07:08.50"},
                 {next[6], "05:06:07:08.75"}, {next[7], "05:06:07:09.00"},
                 {next[0], "05:06:07:09.25"}, {next[1], "05:06:07:09.50"},
                 {next[2], "05:06:07:09.75"}, {next[3], "05:06:07:10.00"},
                 {next[4], "05:06:07:10.25"}, {next[5], "05:06:07:10.50"},
                 {next[6], "05:06:07:10.75"}, {next[7], "05:06:07:11.75"}});
}

TEST(MTCTimeUnit, ReaderThreadSeesWholeTimesWhileTheDecoderWrites)
{
    CMTCTimeUnit mtc;
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> faults{0};

    // The reader copies the whole time and counts a fault unless every field is in range, the rate
    // is k30 or k25, and the copy never steps back from the previous one.
    std::thread reader([&] {
        CTimeCodeTimeUnit previous;
        while (!done.load())
        {
            CTimeCodeTimeUnit now;
            mtc.CopyTo(now);
            std::int16_t h, m, s, f, sf;
            bool negative;
            std::uint8_t rate;
            now.Get(h, m, s, f, sf, negative, rate);
            const bool whole = h < 24 && m < 60 && s < 60 && f < IntegerFrameRate(rate) && sf < 100
                && !negative && (rate == R::k30 || rate == R::k25);
            // The decoder only moves forward here, so a torn read would show as a step back.
            if (!whole || now < previous || mtc.ToString(true).size() != 14)
                faults.fetch_add(1);
            (void)mtc.EqualsIgnoringSubframes(previous);
            // The EqualsIgnoringSubframes result above is discarded; the call only adds another
            // read while the decoder writes.
            previous = now;
            reads.fetch_add(1);
        }
    });

    // Writing starts only after the reader has made a copy, so reads overlap the writes.
    while (reads.load() == 0)
        std::this_thread::yield();
    mtc.DecodeQuarterFrame(Pieces(10, 0, 0, 0, kMtc25)[7]);
    // Frame count since midnight at 25 fps, starting at 10:00:00:00, which is 900000. Each 8-piece
    // run spans 2 frames, so the count advances 2 per run and consecutive runs join smoothly.
    int frame = 10 * 3600 * 25;
    for (int run = 0; run < 3000; ++run, frame += 2)
    {
        const int s = frame / 25;
        // The last run, frame 905998, splits into 10:03:59:23, which completes at 24.75.
        Feed(mtc, Forward(Pieces(s / 3600, s / 60 % 60, s % 60, frame % 25, kMtc25)));
    }
    // At least two reads in all must have happened before the reader is stopped.
    while (reads.load() < 2)
        std::this_thread::yield();
    done = true;
    reader.join();

    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(Text(mtc), "10:03:59:24.75");
}
