#pragma once

#include <cstdint>
#include <string>

// Frame-rate codes of a timecode.
namespace TimeCodeRate
{
constexpr std::uint8_t k30 = 0;
constexpr std::uint8_t k30Drop = 1;
constexpr std::uint8_t k25 = 2;
constexpr std::uint8_t k24 = 3;
constexpr std::uint8_t k2997 = 4;
constexpr std::uint8_t k2997Drop = 5;
// Given to Set: keep the current rate.
constexpr std::uint8_t kKeep = 8;
// Only a constructor can give this rate: Set keeps the current rate for codes 8 and above.
constexpr std::uint8_t k75 = 9;
}

// Frames per second used to count frame labels (30 for codes without a rate of their own).
int IntegerFrameRate(std::uint8_t rate);
// Frames per real second; 0 for the codes that name no rate.
double RealFrameRate(std::uint8_t rate);
bool IsDropFrameRate(std::uint8_t rate);
// Seconds that one day of frame labels (00:00:00:00 to 23:59:59:last) lasts.
double DayLengthSeconds(std::uint8_t rate);

// An SMPTE-style timecode: a magnitude in hours, minutes, seconds, frames and
// hundredths of a frame, a sign and a frame-rate code. Every operation that
// touches the fields brackets its work with Lock/Unlock, which do nothing here;
// a subclass with a real (re-entrant) lock can therefore be shared between threads.
class CTimeCodeTimeUnit
{
public:
    CTimeCodeTimeUnit() = default;
    explicit CTimeCodeTimeUnit(std::uint8_t rate);
    // Any rate code is taken as it is, 9 included; the fields are normalised.
    CTimeCodeTimeUnit(std::uint8_t rate, int hours, int minutes, int seconds, int frames,
                      int subframes, bool negative);
    // Copies read the source under its lock.
    CTimeCodeTimeUnit(const CTimeCodeTimeUnit& other);
    CTimeCodeTimeUnit& operator=(const CTimeCodeTimeUnit& other);
    virtual ~CTimeCodeTimeUnit() = default;

    // Parses "[-]hh:mm:ss:ff[.cc]" leniently; keeps the rate. False when the
    // text is shorter than 8 characters or holds no ':'.
    virtual bool FromString(const std::u16string& text);
    // Stores the fields (their magnitudes) and normalises them. A rate code
    // below 8 replaces the rate; 8 and above keep it.
    virtual void Set(int hours, int minutes, int seconds, int frames, int subframes,
                     bool negative, std::uint8_t rate);
    // Set of the other unit with every field of this one, rate included.
    virtual void CopyTo(CTimeCodeTimeUnit& other) const;
    virtual void Get(std::int16_t& hours, std::int16_t& minutes, std::int16_t& seconds,
                     std::int16_t& frames, std::int16_t& subframes, bool& negative,
                     std::uint8_t& rate) const;

    // Set of this unit with every field of the other, rate included.
    void SetFrom(const CTimeCodeTimeUnit& other);

    // "-hh:mm:ss:ff" (sign only when negative), with ".cc" when subframes are wanted.
    std::u16string ToString(bool withSubframes) const;

    std::int64_t TotalSubframes() const;
    bool EqualsIgnoringSubframes(const CTimeCodeTimeUnit& other) const;
    bool operator==(const CTimeCodeTimeUnit& other) const;
    bool operator<(const CTimeCodeTimeUnit& other) const;

    // Arithmetic on the magnitude, modulo 24 hours at this unit's integer rate;
    // the sign of this unit never changes.
    void Add(const CTimeCodeTimeUnit& other);
    void Subtract(const CTimeCodeTimeUnit& other);
    // Adds the other's magnitude field by field with carries at fps frames,
    // hours modulo 24.
    void AddWithCarry(const CTimeCodeTimeUnit& other, int fps);
    // Becomes 24:00:00:00.00 minus itself (zero stays zero).
    void ComplementDay(int fps);
    // Carries every field into range; at drop-frame rates moves a label that
    // drop-frame counting never shows to the next one shown.
    void Normalise();

    // Between a drop-frame label and the label of the same frame counted
    // plainly at 30 frames per second; the rate code stays.
    void DropFrameToNonDrop();
    void NonDropToDropFrame();

    std::uint8_t Rate() const;
    bool IsNegative() const;

protected:
    virtual void Lock() const {}
    virtual void Unlock() const {}

private:
    friend class CMTCTimeUnit;
    friend class CSecondsTimeUnit;

    // Holds this unit's lock for a scope.
    class CLocked
    {
    public:
        explicit CLocked(const CTimeCodeTimeUnit& unit) : m_unit(unit) { m_unit.Lock(); }
        ~CLocked() { m_unit.Unlock(); }
        CLocked(const CLocked&) = delete;
        CLocked& operator=(const CLocked&) = delete;

    private:
        const CTimeCodeTimeUnit& m_unit;
    };

    struct SFields
    {
        std::int16_t hours = 0;
        std::int16_t minutes = 0;
        std::int16_t seconds = 0;
        std::int16_t frames = 0;
        std::int16_t subframes = 0;
        std::uint8_t negative = 0;
        std::uint8_t rate = 0;
    };

    SFields Snapshot() const;
    static std::int64_t TotalSubframes(const SFields& fields);
    // Carries the given values into range and stores them; sign and rate stay.
    void Assign(std::int64_t hours, std::int64_t minutes, std::int64_t seconds,
                std::int64_t frames, std::int64_t subframes, int fps);
    void MoveOffDroppedLabel();
    void AddFrames30(int frames);

    SFields m_fields;
};
