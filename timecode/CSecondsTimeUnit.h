#pragma once

#include <cstdint>

#include "timecode/CTimeCodeTimeUnit.h"

// Samples per second for a sample-rate index: 0 = 44100, 1 = 48000,
// 2 = 88200, 3 = 96000; any other index gives 1.
int SampleRateFromIndex(int index);

// A time in seconds (negative allowed) and its conversions to and from
// timecode and sample counts.
class CSecondsTimeUnit
{
public:
    explicit CSecondsTimeUnit(double seconds = 0.0) : m_seconds(seconds) {}
    CSecondsTimeUnit(std::int64_t samples, int sampleRateIndex);
    explicit CSecondsTimeUnit(const CTimeCodeTimeUnit& timeCode);

    double Seconds() const { return m_seconds; }
    void SetSeconds(double seconds) { m_seconds = seconds; }

    // Rounded to the nearest sample; 0 when the time has no sample count
    // (not finite, or beyond a 64-bit count).
    std::int64_t ToSamples(int sampleRateIndex) const;

    // The real time of a timecode label at its rate (drop-frame labels first
    // become plain frame counts); 0 for rate codes without a real frame rate.
    void SetFromTimeCode(const CTimeCodeTimeUnit& timeCode);

    // Brings the time into one day of labels of the rate: [0, D) when
    // nonNegative, else (-D, D). A time that is not finite becomes 0.
    void WrapToDay(std::uint8_t rate, bool nonNegative);

    // The label of this time at the rate, wrapped to a day.
    CTimeCodeTimeUnit ToTimeCode(std::uint8_t rate) const;

private:
    double m_seconds;
};
