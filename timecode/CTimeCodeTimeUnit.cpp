/*
 * A timecode label with hours, minutes, seconds, frames, subframes (100 per frame), a sign and a
 * rate code. Every read copies the fields through Snapshot, and every write happens inside a
 * CLocked section. Assign is the one place that carries over-range or negative fields into the
 * next field and drops whole days. Add and Subtract turn subtraction into addition of a day's
 * complement. The drop-frame conversions add or remove the labels that drop-frame counting skips,
 * counted with DroppedBefore.
 */
#include "timecode/CTimeCodeTimeUnit.h"

#include <cstdlib>

namespace
{
constexpr int kSubframesPerFrame = 100;
constexpr int kDropFrameFps = 30;
// Labels that drop-frame counting skips in one whole hour.
constexpr int kDroppedPerHour = 108;

// Floor division, so that a negative value borrows from the next field.
std::int64_t FloorDiv(std::int64_t value, std::int64_t base)
{
    // Example: FloorDiv(-5, 60) is -1, not 0, so FloorMod(-5, 60) is 55.
    std::int64_t quotient = value / base;
    if (value % base != 0 && (value < 0) != (base < 0))
        --quotient;
    return quotient;
}

std::int64_t FloorMod(std::int64_t value, std::int64_t base)
{
    return value - FloorDiv(value, base) * base;
}

// Labels skipped before the given hour and minute of a drop-frame hour.
int DroppedBefore(int hours, int minutes)
{
    // Two labels are skipped in each minute but every tenth one. Example: minute 13 of hour 0
    // gives 2 * (13 - 1) = 24.
    return kDroppedPerHour * hours + 2 * (minutes - minutes / 10);
}

int DigitValue(char16_t c)
{
    // Anything that is not a digit reads as 0.
    return c >= u'0' && c <= u'9' ? c - u'0' : 0;
}

void AppendTwoDigits(char16_t*& out, int value)
{
    *out++ = static_cast<char16_t>(u'0' + value / 10 % 10);
    *out++ = static_cast<char16_t>(u'0' + value % 10);
}
}

int IntegerFrameRate(std::uint8_t rate)
{
    switch (rate)
    {
    case TimeCodeRate::k25: return 25;
    case TimeCodeRate::k24: return 24;
    case TimeCodeRate::k75: return 75;
    // Every rate not listed, the 29.97 and drop-frame rates included, counts 30 frames a second.
    default: return 30;
    }
}

double RealFrameRate(std::uint8_t rate)
{
    switch (rate)
    {
    case TimeCodeRate::k30:
    case TimeCodeRate::k30Drop: return 30.0;
    case TimeCodeRate::k25: return 25.0;
    case TimeCodeRate::k24: return 24.0;
    case TimeCodeRate::k2997:
    case TimeCodeRate::k2997Drop: return 29.97;
    case TimeCodeRate::k75: return 75.0;
    default: return 0.0;
    }
}

bool IsDropFrameRate(std::uint8_t rate)
{
    return rate == TimeCodeRate::k30Drop || rate == TimeCodeRate::k2997Drop;
}

double DayLengthSeconds(std::uint8_t rate)
{
    constexpr double kDay = 86400.0;
    switch (rate)
    {
    // 24 hours of 108 skipped labels at 30 a second: 86400 - 86.4 = 86313.6 s.
    case TimeCodeRate::k30Drop: return kDay - 24.0 * kDroppedPerHour / 30.0;
    case TimeCodeRate::k2997: return kDay * 30.0 / 29.97;
    default: return kDay;
    }
}

CTimeCodeTimeUnit::CTimeCodeTimeUnit(std::uint8_t rate)
{
    m_fields.rate = rate;
}

CTimeCodeTimeUnit::CTimeCodeTimeUnit(std::uint8_t rate, int hours, int minutes, int seconds,
                                     int frames, int subframes, bool negative)
{
    m_fields.rate = rate;
    // The rate is stored first, so kKeep makes Set carry frames at this rate's frame count.
    Set(hours, minutes, seconds, frames, subframes, negative, TimeCodeRate::kKeep);
}

CTimeCodeTimeUnit::CTimeCodeTimeUnit(const CTimeCodeTimeUnit& other)
    : m_fields(other.Snapshot())
{
}

CTimeCodeTimeUnit& CTimeCodeTimeUnit::operator=(const CTimeCodeTimeUnit& other)
{
    // The other unit's lock is released before this one is taken, so no two locks are held at
    // once.
    const SFields fields = other.Snapshot();
    CLocked locked(*this);
    m_fields = fields;
    return *this;
}

CTimeCodeTimeUnit::SFields CTimeCodeTimeUnit::Snapshot() const
{
    CLocked locked(*this);
    return m_fields;
}

bool CTimeCodeTimeUnit::FromString(const std::u16string& text)
{
    constexpr std::size_t kMinimumLength = 8;
    constexpr std::size_t kFullLength = 15;
    // Text without a colon, or shorter than eight characters, leaves the unit unchanged.
    if (text.size() < kMinimumLength || text.find(u':') == std::u16string::npos)
        return false;

    std::u16string padded = text.substr(0, kFullLength);
    // Missing fields read as zero. Example: "01:02:03:04" pads to "01:02:03:040000", so the
    // subframes read 00. The separators are never checked.
    padded.resize(kFullLength, u'0');
    const bool negative = padded[0] == u'-';
    const std::size_t shift = negative ? 1 : 0;
    auto pairAt = [&](std::size_t position) {
        return DigitValue(padded[position + shift]) * 10 + DigitValue(padded[position + shift + 1]);
    };
    Set(pairAt(0), pairAt(3), pairAt(6), pairAt(9), pairAt(12), negative, TimeCodeRate::kKeep);
    return true;
}

void CTimeCodeTimeUnit::Set(int hours, int minutes, int seconds, int frames, int subframes,
                            bool negative, std::uint8_t rate)
{
    CLocked locked(*this);
    // Any rate from kKeep upwards leaves the stored rate as it is.
    if (rate < TimeCodeRate::kKeep)
        m_fields.rate = rate;
    m_fields.negative = negative ? 1 : 0;
    // Magnitudes are taken before storing, so large values carry instead of
    // being cut to the 16-bit fields.
    Assign(std::llabs(hours), std::llabs(minutes), std::llabs(seconds), std::llabs(frames),
           std::llabs(subframes), IntegerFrameRate(m_fields.rate));
    MoveOffDroppedLabel();
}

void CTimeCodeTimeUnit::CopyTo(CTimeCodeTimeUnit& other) const
{
    const SFields f = Snapshot();
    // Going through Set, so the copy is carried and moved off dropped labels at the copied rate.
    other.Set(f.hours, f.minutes, f.seconds, f.frames, f.subframes, f.negative != 0, f.rate);
}

void CTimeCodeTimeUnit::Get(std::int16_t& hours, std::int16_t& minutes, std::int16_t& seconds,
                            std::int16_t& frames, std::int16_t& subframes, bool& negative,
                            std::uint8_t& rate) const
{
    const SFields f = Snapshot();
    hours = f.hours;
    minutes = f.minutes;
    seconds = f.seconds;
    frames = f.frames;
    subframes = f.subframes;
    negative = f.negative != 0;
    rate = f.rate;
}

void CTimeCodeTimeUnit::SetFrom(const CTimeCodeTimeUnit& other)
{
    other.CopyTo(*this);
}

std::u16string CTimeCodeTimeUnit::ToString(bool withSubframes) const
{
    std::int16_t hours, minutes, seconds, frames, subframes;
    bool negative;
    std::uint8_t rate;
    Get(hours, minutes, seconds, frames, subframes, negative, rate);

    char16_t buffer[16];
    char16_t* out = buffer;
    if (negative)
        *out++ = u'-';
    AppendTwoDigits(out, hours);
    *out++ = u':';
    AppendTwoDigits(out, minutes);
    *out++ = u':';
    AppendTwoDigits(out, seconds);
    *out++ = u':';
    AppendTwoDigits(out, frames);
    if (withSubframes)
    {
        *out++ = u'.';
        AppendTwoDigits(out, subframes);
    }
    return std::u16string(buffer, out);
}

std::int64_t CTimeCodeTimeUnit::TotalSubframes(const SFields& f)
{
    const std::int64_t labelSeconds = f.hours * 3600LL + f.minutes * 60LL + f.seconds;
    // Example: 00:00:01:05.10 at 25 fps gives (25 + 5) * 100 + 10 = 3010.
    return (labelSeconds * IntegerFrameRate(f.rate) + f.frames) * kSubframesPerFrame + f.subframes;
}

std::int64_t CTimeCodeTimeUnit::TotalSubframes() const
{
    return TotalSubframes(Snapshot());
}

bool CTimeCodeTimeUnit::EqualsIgnoringSubframes(const CTimeCodeTimeUnit& other) const
{
    const SFields a = Snapshot();
    const SFields b = other.Snapshot();
    // The rate is not compared either.
    return a.hours == b.hours && a.minutes == b.minutes && a.seconds == b.seconds
        && a.frames == b.frames && a.negative == b.negative;
}

bool CTimeCodeTimeUnit::operator==(const CTimeCodeTimeUnit& other) const
{
    const SFields a = Snapshot();
    const SFields b = other.Snapshot();
    return a.hours == b.hours && a.minutes == b.minutes && a.seconds == b.seconds
        && a.frames == b.frames && a.subframes == b.subframes && a.negative == b.negative
        && a.rate == b.rate;
}

bool CTimeCodeTimeUnit::operator<(const CTimeCodeTimeUnit& other) const
{
    const SFields a = Snapshot();
    const SFields b = other.Snapshot();
    // Any negative time sorts before any non-negative one.
    if (a.negative != b.negative)
        return a.negative != 0;
    const std::int64_t left = TotalSubframes(a);
    const std::int64_t right = TotalSubframes(b);
    // Between two negative times, the larger magnitude is the smaller time.
    return a.negative ? right < left : left < right;
}

void CTimeCodeTimeUnit::Assign(std::int64_t hours, std::int64_t minutes, std::int64_t seconds,
                               std::int64_t frames, std::int64_t subframes, int fps)
{
    auto carryInto = [](std::int64_t& value, std::int64_t base) {
        const std::int64_t carry = FloorDiv(value, base);
        value -= carry * base;
        return carry;
    };
    // Carries run from subframes upwards. Example: at 25 fps, frames 27 and seconds 59 become
    // frames 2 and seconds 0, with one minute carried on.
    frames += carryInto(subframes, kSubframesPerFrame);
    seconds += carryInto(frames, fps);
    minutes += carryInto(seconds, 60);
    hours += carryInto(minutes, 60);
    // The carry out of the hours is dropped, so the label wraps within one day.
    carryInto(hours, 24);

    CLocked locked(*this);
    m_fields.hours = static_cast<std::int16_t>(hours);
    m_fields.minutes = static_cast<std::int16_t>(minutes);
    m_fields.seconds = static_cast<std::int16_t>(seconds);
    m_fields.frames = static_cast<std::int16_t>(frames);
    m_fields.subframes = static_cast<std::int16_t>(subframes);
}

void CTimeCodeTimeUnit::AddWithCarry(const CTimeCodeTimeUnit& other, int fps)
{
    const SFields o = other.Snapshot();
    CLocked locked(*this);
    const SFields& f = m_fields;
    Assign(std::int64_t{f.hours} + o.hours, std::int64_t{f.minutes} + o.minutes,
           std::int64_t{f.seconds} + o.seconds, std::int64_t{f.frames} + o.frames,
           std::int64_t{f.subframes} + o.subframes, fps);
}

void CTimeCodeTimeUnit::ComplementDay(int fps)
{
    CLocked locked(*this);
    std::int64_t borrow = 0;
    // Fields are taken from the bottom up, as in a subtraction of the label from one day. Zero
    // fields below the first non-zero one stay zero, so a zero label stays zero.
    auto complement = [&borrow](std::int16_t& field, std::int64_t base) {
        if (field == 0 && borrow == 0)
            return;
        std::int64_t value = base - field - borrow;
        const std::int64_t wraps = FloorDiv(value, base);
        value -= wraps * base;
        field = static_cast<std::int16_t>(value);
        // A field that was out of range borrows more than one.
        borrow = 1 - wraps;
    };
    complement(m_fields.subframes, kSubframesPerFrame);
    complement(m_fields.frames, fps);
    complement(m_fields.seconds, 60);
    complement(m_fields.minutes, 60);
    // Example at 25 fps: 0.25 frame becomes 23:59:59:24.75. Adding that to a label then takes a
    // quarter frame off it, modulo a day.
    complement(m_fields.hours, 24);
}

void CTimeCodeTimeUnit::Normalise()
{
    CLocked locked(*this);
    const SFields& f = m_fields;
    Assign(std::llabs(f.hours), std::llabs(f.minutes), std::llabs(f.seconds), std::llabs(f.frames),
           std::llabs(f.subframes), IntegerFrameRate(f.rate));
    MoveOffDroppedLabel();
}

void CTimeCodeTimeUnit::MoveOffDroppedLabel()
{
    CLocked locked(*this);
    // Drop-frame counting has no frames 0 and 1 at second 0 of a minute that is not a tenth one.
    // Example: 00:01:00:00 becomes 00:01:00:02.
    if (IsDropFrameRate(m_fields.rate) && m_fields.frames < 2 && m_fields.seconds == 0
        && m_fields.minutes % 10 != 0)
        m_fields.frames = 2;
}

void CTimeCodeTimeUnit::Add(const CTimeCodeTimeUnit& other)
{
    CTimeCodeTimeUnit step(other);
    CLocked locked(*this);
    const int fps = IntegerFrameRate(m_fields.rate);
    // Only the copy is complemented, so `other` is left unchanged. The frame count comes from this
    // unit's rate, not from the step's.
    if (step.m_fields.negative)
        step.ComplementDay(fps);
    AddWithCarry(step, fps);
}

void CTimeCodeTimeUnit::Subtract(const CTimeCodeTimeUnit& other)
{
    CTimeCodeTimeUnit step(other);
    CLocked locked(*this);
    const int fps = IntegerFrameRate(m_fields.rate);
    // A negative step is added as it stands, so subtracting a negative time adds its magnitude.
    if (!step.m_fields.negative)
        step.ComplementDay(fps);
    AddWithCarry(step, fps);
}

void CTimeCodeTimeUnit::AddFrames30(int frames)
{
    CLocked locked(*this);
    const SFields& f = m_fields;
    Assign(f.hours, f.minutes, f.seconds, std::int64_t{f.frames} + frames, f.subframes,
           kDropFrameFps);
}

void CTimeCodeTimeUnit::DropFrameToNonDrop()
{
    CLocked locked(*this);
    CTimeCodeTimeUnit dropped;
    dropped.Assign(0, 0, 0, DroppedBefore(m_fields.hours, m_fields.minutes), 0, kDropFrameFps);
    // Adding the complement takes the skipped labels off. Example: 00:13:00:02 loses 24 frames and
    // becomes 00:12:59:08.
    dropped.ComplementDay(kDropFrameFps);
    AddWithCarry(dropped, kDropFrameFps);
}

void CTimeCodeTimeUnit::NonDropToDropFrame()
{
    CLocked locked(*this);
    const int minutesBefore = m_fields.minutes;
    // Example: 00:12:59:08 gains DroppedBefore(0, 12) = 22 frames and becomes 00:13:00:00. One
    // boundary into minute 13 was crossed, so two more frames give 00:13:00:02.
    AddFrames30(DroppedBefore(m_fields.hours, minutesBefore));

    // Every minute boundary crossed by that addition drops two labels more,
    // unless it starts a tenth minute.
    const int minutesAfter = m_fields.minutes;
    const int crossed = static_cast<int>(FloorMod(minutesAfter - minutesBefore, 60));
    int groups = 0;
    if (crossed == 1)
        groups = minutesAfter % 10 == 0 ? 0 : 1;
    else if (crossed == 2)
        groups = minutesAfter % 10 <= 1 ? 1 : 2;
    else if (crossed >= 3)
        groups = crossed;
    if (groups == 0)
        return;

    const int minutesBeforeGroups = m_fields.minutes;
    AddFrames30(2 * groups);
    // When the extra frames cross one more minute that is not a tenth one, its two skipped labels
    // are added as well.
    if (m_fields.minutes != minutesBeforeGroups && m_fields.minutes % 10 != 0)
        AddFrames30(2);
}

std::uint8_t CTimeCodeTimeUnit::Rate() const
{
    return Snapshot().rate;
}

bool CTimeCodeTimeUnit::IsNegative() const
{
    return Snapshot().negative != 0;
}
