/*
 * Builds the console clock messages in fixed-size frames and sends them on each console's output
 * device. SendCurrentDateTime reads the time through the injected source, turns the year into the
 * console's one byte and hands everything to SendDateTime. SendDateTime checks the fields and the
 * zone, fills a zeroed frame and passes it to SendToEveryConsole. BroadcastDateTime instead builds
 * a fresh time-stamp frame for each console and masks each field to 7 bits. Both message kinds
 * share the header and trailer helpers.
 */
#include "link/ConsoleClock.h"

#include <QDate>
#include <QTime>

#include <array>
#include <cstdlib>

#include "link/CMidiAccess.h"
#include "link/FrameCodec.h"

namespace {

constexpr int kFirstTwoDigitYear = 2005;
constexpr char kClockZone[] = "PST";
constexpr int kSevenBits = 0x7F;

// Writes the six header bytes; the field bytes start at index 6.
template <std::size_t N>
void BeginClockFrame(std::array<std::uint8_t, N>& frame, std::uint8_t command)
{
    frame[0] = FrameByte::kSysExStart;
    frame[1] = FrameByte::kManufacturer;
    frame[2] = FrameByte::kAnyDevice;
    frame[3] = FrameByte::kGroupConsole;
    frame[4] = FrameByte::kSubGroupStream;
    frame[5] = command;
}

template <std::size_t N>
void FinishClockFrame(std::array<std::uint8_t, N>& frame)
{
    // The end byte always goes in the array's last slot, so N must equal the message length.
    frame[N - 1] = FrameByte::kSysExEnd;
    // The checksum is stored only after the end byte is in place, because it is computed over the
    // finished frame.
    StoreFrameChecksum(frame.data(), static_cast<int>(N));
}

std::uint8_t SevenBits(int value) { return static_cast<std::uint8_t>(value & kSevenBits); }

bool IsClockTime(int month, int day, int hour, int minute, int second)
{
    // Day is checked against 1-31 whatever the month, so February 31 passes.
    const auto within = [](int value, int first, int last) { return value >= first && value <= last; };
    return within(month, 1, 12) && within(day, 1, 31) && within(hour, 0, 23) && within(minute, 0, 59)
           && within(second, 0, 59);
}

} // namespace

CLocalDateTime CurrentLocalDateTime()
{
    const QDate date = QDate::currentDate();
    const QTime time = QTime::currentTime();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

int StandardRandom() { return std::rand(); }

void SendToEveryConsole(CMixerRegistry& registry, const std::uint8_t* message, int length)
{
    CMidiAccess& midi = registry.GetMidiAccess();
    // Consoles with no output device (negative) are skipped rather than failing the whole send.
    for (const tToken token : registry.GetMixerTokens()) {
        const int device = registry.OutputDeviceOf(token);
        if (device >= 0)
            midi.SendSysEx(device, message, length);
    }
}

void SendDateTime(int year, int month, int day, int hour, int minute, int second, const std::string& zone,
                  CMixerRegistry& registry)
{
    // An offline registry sends nothing at all, even to consoles that still have a device.
    if (zone.size() > static_cast<std::size_t>(kMaxZoneLength) || registry.GetSearchState() == kSearchStateOffline)
        return;
    // A field past its range would put a status byte into the message (hour
    // 200 a program change, month -1 a system reset): such a time is no time.
    if (!IsClockTime(month, day, hour, minute, second))
        return;
    // For example, a year byte of 3 or 200 goes out as 5.
    if (year < kFallbackYear || year > kSevenBits)
        year = kFallbackYear;
    // The frame starts zeroed, so a zone shorter than five characters leaves zero bytes after its
    // text.
    std::array<std::uint8_t, kSetDateTimeLength> frame{};
    BeginClockFrame(frame, ClockCommand::kSetDateTime);
    const int fields[] = {year, month, day, hour, minute, second};
    std::size_t at = 6;
    for (const int field : fields)
        frame[at++] = static_cast<std::uint8_t>(field);
    // Latin-1 bytes of 0x80 and above would end the message early.
    for (const char c : zone) {
        const auto byte = static_cast<std::uint8_t>(c);
        frame[at++] = byte > kSevenBits ? '?' : byte;
    }
    FinishClockFrame(frame);
    SendToEveryConsole(registry, frame.data(), kSetDateTimeLength);
}

void SendCurrentDateTime(CMixerRegistry& registry, const tDateTimeSource& now)
{
    const CLocalDateTime time = now();
    // The year minus 2000, as the console's one byte holds it.
    const int year = time.year >= kFirstTwoDigitYear ? (time.year + 48) % 256 : kFallbackYear;
    SendDateTime(year, time.month, time.day, time.hour, time.minute, time.second, kClockZone, registry);
}

void BroadcastDateTime(CMixerRegistry& registry, const tDateTimeSource& now, const tRandomSource& random)
{
    CMidiAccess& midi = registry.GetMidiAccess();
    for (const tToken token : registry.GetMixerTokens()) {
        const int device = registry.OutputDeviceOf(token);
        if (device < 0)
            continue;
        // The time and the random byte are read anew inside the loop, so consoles may get stamps a
        // second apart.
        const CLocalDateTime time = now();
        std::array<std::uint8_t, kTimeStampLength> frame{};
        BeginClockFrame(frame, ClockCommand::kTimeStamp);
        // Unlike SendDateTime, no range check or fallback applies here. The year 2007 becomes 2055
        // & 0x7F = 7, and a random 300 is sent as 44.
        const int fields[] = {time.year + 48, time.month, time.day, time.hour, time.minute, time.second, random()};
        std::size_t at = 6;
        for (const int field : fields)
            frame[at++] = SevenBits(field);
        FinishClockFrame(frame);
        midi.SendSysEx(device, frame.data(), kTimeStampLength);
    }
}
