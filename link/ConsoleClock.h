#pragma once

// The console clock: setting a console's date and time from the computer's,
// and the time stamp that answers a console's diagnostics message. Each
// message is built in a buffer of its own and sent straight to the consoles'
// output devices, without the communicator's lock.

#include <cstdint>
#include <functional>
#include <string>

#include "link/CMixerRegistry.h"

// Commands of group 0x21, sub-group 0x01, of the clock and diagnostics.
namespace ClockCommand {
inline constexpr std::uint8_t kSetDateTime = 0x00;     // host to console
inline constexpr std::uint8_t kTimeStamp = 0x04;       // host to console
inline constexpr std::uint8_t kDateTimeRequest = 0x05; // console to host
inline constexpr std::uint8_t kDiagnostics = 0x30;     // console to host
inline constexpr std::uint8_t kDiagnosticsEcho = 0x31; // host to console
} // namespace ClockCommand

inline constexpr int kSetDateTimeLength = 19;
inline constexpr int kTimeStampLength = 15;
inline constexpr int kDateTimeRequestLength = 8;
inline constexpr int kMinDiagnosticsLength = 11;
inline constexpr int kMaxZoneLength = 5;
// What SendDateTime sends for a year byte out of its range.
inline constexpr int kFallbackYear = 5;

// A local date and time as the calendar shows it (year 2007, month 1-12, ...).
struct CLocalDateTime
{
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Where the clock messages take the time and the random byte from; tests
// replace them.
using tDateTimeSource = std::function<CLocalDateTime()>;
using tRandomSource = std::function<int()>;

// The computer's local date and time (QDate::currentDate, QTime::currentTime).
CLocalDateTime CurrentLocalDateTime();
// std::rand.
int StandardRandom();

// Sends the set-date-and-time message (0x00) to every console of the
// registry: Y M D h m s as given (a year byte below 5 or above 127 goes out as
// 5), then the zone text in five bytes, the rest zeros. Nothing is sent when
// the zone text is longer than five characters, the registry is offline, or
// a field is out of its range (month 1-12, day 1-31, hour 0-23, minute and
// second 0-59).
void SendDateTime(int year, int month, int day, int hour, int minute, int second, const std::string& zone,
                  CMixerRegistry& registry = GetMixerRegistry());

// SendDateTime with the local date and time, the year byte the year minus
// 2000 from 2005 on (5 before), and the zone "PST".
void SendCurrentDateTime(CMixerRegistry& registry = GetMixerRegistry(),
                         const tDateTimeSource& now = CurrentLocalDateTime);

// Sends every console of the registry the time stamp (0x04): the local date
// and time read anew for each, each field in 7 bits (the year minus 2000), and
// a random byte of its own.
void BroadcastDateTime(CMixerRegistry& registry = GetMixerRegistry(),
                       const tDateTimeSource& now = CurrentLocalDateTime,
                       const tRandomSource& random = StandardRandom);

// Sends the message to every console of the registry.
void SendToEveryConsole(CMixerRegistry& registry, const std::uint8_t* message, int length);
