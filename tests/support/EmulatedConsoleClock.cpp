/*
 * Builds the clock and diagnostics frames the emulated console sends on its own, and schedules
 * them after a search request. ClockFrame lays down the six header bytes, the body, a checksum
 * slot and the end byte, and then StoreFrameChecksum fills the slot. DiagnosticsMessage packs its
 * data into 7-bit form behind a length byte. ScheduleClockMessages drops any such frames still
 * waiting in the outbox and queues fresh ones timed from the new search.
 */
#include "tests/support/EmulatedConsoleClock.h"

#include <algorithm>

#include "link/ConsoleClock.h"
#include "link/FrameCodec.h"
#include "tests/support/EmulatedConsole.h"

namespace {

Bytes ClockFrame(std::uint8_t command, const Bytes& body)
{
    Bytes m;
    m.reserve(body.size() + 8);
    for (const std::uint8_t b : {FrameByte::kSysExStart, FrameByte::kManufacturer, FrameByte::kAnyDevice,
                                 FrameByte::kGroupConsole, FrameByte::kSubGroupStream, command})
        m.push_back(b);
    for (const std::uint8_t b : body)
        m.push_back(b);
    // The zero keeps the checksum's place, which StoreFrameChecksum fills once the frame is
    // complete.
    m.push_back(0);
    m.push_back(FrameByte::kSysExEnd);
    StoreFrameChecksum(m.data(), static_cast<int>(m.size()));
    return m;
}

} // namespace

Bytes DateTimeRequestMessage() { return ClockFrame(ClockCommand::kDateTimeRequest, {}); }

Bytes DiagnosticsMessage(const Bytes& data)
{
    // The buffer is first sized for the worst case, then cut to the length Pack7Bit reports.
    Bytes packed(static_cast<std::size_t>(Packed7BitSize(static_cast<int>(data.size()))));
    const int length = Pack7Bit(data.data(), packed.data(), static_cast<int>(data.size()));
    packed.resize(static_cast<std::size_t>(length));
    // The shortest message the host takes carries two bytes after L.
    while (packed.size() < 2)
        packed.push_back(0);
    // The length is masked to 7 bits so it stays a valid data byte.
    Bytes body{static_cast<std::uint8_t>(packed.size() & 0x7F)};
    body.insert(body.end(), packed.begin(), packed.end());
    return ClockFrame(ClockCommand::kDiagnostics, body);
}

void CEmulatedConsole::ScheduleClockMessages(std::uint64_t searchTime)
{
    const CEmulatedClockConfig& clock = m_config.clock;
    if (clock.dateTimeRequestAfterSearchMicroseconds == 0 && clock.diagnosticsAfterSearchMicroseconds == 0)
        return;
    const Bytes request = DateTimeRequestMessage();
    const Bytes diagnostics = DiagnosticsMessage(clock.diagnosticsData);
    // Pending copies are removed by content first, so a later search moves them instead of
    // doubling them; a delay of 0 leaves that message unsent.
    std::erase_if(m_outbox, [&](const CPending& p) { return p.bytes == request || p.bytes == diagnostics; });
    if (clock.dateTimeRequestAfterSearchMicroseconds != 0)
        m_outbox.push_back({request, searchTime + clock.dateTimeRequestAfterSearchMicroseconds});
    if (clock.diagnosticsAfterSearchMicroseconds != 0)
        m_outbox.push_back({diagnostics, searchTime + clock.diagnosticsAfterSearchMicroseconds});
}
