/*
 * Holds a time as a double count of seconds and converts it to and from sample counts and timecode
 * labels. Samples convert through the rate chosen by a sample-rate index. A label becomes a plain
 * frame count at its integer frame rate, and that count is divided by the real rate. The way back
 * first wraps the time to one day, then splits the frames into fields. Drop-frame rates take a
 * label conversion on each way.
 */
#include "timecode/CSecondsTimeUnit.h"

#include <cmath>

int SampleRateFromIndex(int index)
{
    switch (index)
    {
    case 0: return 44100;
    case 1: return 48000;
    case 2: return 88200;
    case 3: return 96000;
    // With the fallback rate of 1, a sample count is taken as seconds.
    default: return 1;
    }
}

CSecondsTimeUnit::CSecondsTimeUnit(std::int64_t samples, int sampleRateIndex)
    : m_seconds(static_cast<double>(samples) / SampleRateFromIndex(sampleRateIndex))
{
}

CSecondsTimeUnit::CSecondsTimeUnit(const CTimeCodeTimeUnit& timeCode)
    : m_seconds(0.0)
{
    SetFromTimeCode(timeCode);
}

std::int64_t CSecondsTimeUnit::ToSamples(int sampleRateIndex) const
{
    // Adding 0.5 before the cast rounds to the nearest sample for positive times. Example: 0.5 s
    // at index 1 gives 24000.5, which becomes 24000.
    const double samples = m_seconds * SampleRateFromIndex(sampleRateIndex) + 0.5;
    // 2^63: the first value that a signed 64-bit count cannot hold.
    constexpr double kLimit = 9223372036854775808.0;
    // Outside this range the cast to a 64-bit integer would be undefined, so such times give 0.
    if (!std::isfinite(samples) || samples >= kLimit || samples <= -kLimit)
        return 0;
    return static_cast<std::int64_t>(samples);
}

void CSecondsTimeUnit::SetFromTimeCode(const CTimeCodeTimeUnit& timeCode)
{
    // A copy, so the caller's unit keeps its drop-frame label.
    CTimeCodeTimeUnit label(timeCode);
    const std::uint8_t rate = label.Rate();
    const double realRate = RealFrameRate(rate);
    // Written as a negation so that a NaN rate also gives 0.
    if (!(realRate > 0.0))
    {
        m_seconds = 0.0;
        return;
    }
    if (IsDropFrameRate(rate))
        label.DropFrameToNonDrop();

    std::int16_t hours, minutes, seconds, frames, subframes;
    bool negative;
    std::uint8_t unused;
    label.Get(hours, minutes, seconds, frames, subframes, negative, unused);
    const double labelSeconds = hours * 3600.0 + minutes * 60.0 + seconds;
    // Example: a k2997 label 00:00:01:00 counts 30 frames at the integer rate 30, which is 30 /
    // 29.97, about 1.001 s.
    const double frameCount = IntegerFrameRate(rate) * labelSeconds + frames + subframes * 0.01;
    m_seconds = frameCount / realRate;
    if (negative)
        m_seconds = -m_seconds;
}

void CSecondsTimeUnit::WrapToDay(std::uint8_t rate, bool nonNegative)
{
    if (!std::isfinite(m_seconds))
    {
        m_seconds = 0.0;
        return;
    }
    // fmod in place of repeated subtraction: exact, and quick for any size.
    const double day = DayLengthSeconds(rate);
    // fmod keeps the sign of its first argument, so only the magnitude is reduced here.
    if (m_seconds >= day)
        m_seconds = std::fmod(m_seconds, day);
    if (nonNegative)
    {
        if (m_seconds < 0.0)
        {
            m_seconds = std::fmod(m_seconds, day);
            // Example: -10 s stays -10 under fmod, and adding a day of 86400 s gives 86390 s.
            if (m_seconds < 0.0)
                m_seconds += day;
        }
    }
    else if (m_seconds <= -day)
    {
        m_seconds = std::fmod(m_seconds, day);
    }
}

CTimeCodeTimeUnit CSecondsTimeUnit::ToTimeCode(std::uint8_t rate) const
{
    CSecondsTimeUnit wrapped(*this);
    wrapped.WrapToDay(rate, false);

    const bool negative = wrapped.m_seconds < 0.0;
    // The added 0.005 frame is half a subframe, so the truncation below rounds to the nearest
    // subframe. Example: 1.5 s at 25 gives n = 37.505, that is 37 frames and 50 subframes, the
    // label 00:00:01:12.50.
    const double n = RealFrameRate(rate) * std::fabs(wrapped.m_seconds) + 0.005;
    const double whole = std::trunc(n);
    const int fps = IntegerFrameRate(rate);
    const auto frameCount = static_cast<std::int64_t>(whole);
    const auto subframes = static_cast<std::int64_t>((n - whole) * 100.0);
    // Assign splits these seconds into hours, minutes and seconds and drops whole days.
    const std::int64_t labelSeconds = frameCount / fps;

    // The plain count is stored without the drop-frame rule: labels that
    // drop-frame counting skips are only skipped by the conversion below.
    CTimeCodeTimeUnit result(rate);
    result.m_fields.negative = negative ? 1 : 0;
    result.Assign(labelSeconds / 3600, labelSeconds % 3600 / 60, labelSeconds % 60,
                  frameCount % fps, subframes, fps);
    if (IsDropFrameRate(rate))
        result.NonDropToDropFrame();
    return result;
}
