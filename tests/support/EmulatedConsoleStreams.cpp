/*
 * Emulates the console's stream traffic towards the host. Receive acts on the host's meter-stream,
 * meter-point and transport commands. Every outgoing message goes through Send into m_outgoing,
 * with the time it was due (0 for at once). TakeDue is the only way messages leave: it first
 * queues the free-running meter frames and time code that are due by `now`, then moves the whole
 * queue, in order, into the caller's deque. Meter and transport-status frames get their checksum
 * from StoreFrameChecksum.
 */
#include "tests/support/EmulatedConsoleStreams.h"

#include <algorithm>

#include "link/FrameCodec.h"

namespace {

// The meter frame's command byte tells the host which of the two frame sizes follows.
constexpr std::uint8_t kSmallFrameCommand = 0x10;
constexpr std::uint8_t kLargeFrameCommand = 0x11;
constexpr std::uint8_t kQuarterFrameStatus = 0xF1;

// Status bits: record 0, play 1, stop 2, fast forward 3, rewind 4.
constexpr std::uint8_t kStatusRecord = 0x01;
constexpr std::uint8_t kStatusPlay = 0x02;
constexpr std::uint8_t kStatusStop = 0x04;
constexpr std::uint8_t kStatusForward = 0x08;
constexpr std::uint8_t kStatusRewind = 0x10;

} // namespace

CEmulatedConsoleStreams::CEmulatedConsoleStreams(const CEmulatedStreamsConfig& config, bool largeModel)
    : m_config(config)
    , m_largeModel(largeModel)
    , m_transportStatus(config.transportStatus)
{
}

int CEmulatedConsoleStreams::MetersPerFrame() const
{
    // Only the two valid sizes are honoured. Any other configured value, 0 included, falls back to
    // the model's: 102 for a large model, 74 otherwise.
    if (m_config.metersPerFrame == kSmallFrameMeters || m_config.metersPerFrame == kLargeFrameMeters)
        return m_config.metersPerFrame;
    return m_largeModel ? kLargeFrameMeters : kSmallFrameMeters;
}

void CEmulatedConsoleStreams::Receive(const Bytes& frame, std::uint64_t now)
{
    const std::size_t n = frame.size();
    // The command is at byte 5. Each command is acted on only at its exact frame length; any other
    // length or command is ignored without a reply.
    switch (frame[5]) {
    case kMeterStreamCommand:
        if (n == 9) {
            const bool on = frame[6] != 0;
            // Switching the stream on from off schedules the first free-running frame one interval
            // later, not at once. An "on" while already on keeps the current schedule.
            if (on && !m_meterStreamOn)
                m_nextFrameDue = now + m_config.meterIntervalMicroseconds;
            m_meterStreamOn = on;
        }
        break;
    case kMeterPointCommand:
        // Bytes 6..8 are taken as the full, simple and master points.
        if (n == 11)
            std::copy(frame.begin() + 6, frame.begin() + 9, m_meterPoints);
        break;
    case kTransportCommand:
        if (n == 9) {
            m_transportCommands.push_back(frame[6]);
            // The report request is answered even when transport commands are ignored, and every
            // code is logged first.
            if (frame[6] == kReportTransportStatus)
                Send(TransportStatusFrame());
            else if (!m_config.ignoreTransportCommands)
                ApplyTransportCommand(frame[6]);
        }
        break;
    default:
        break;
    }
}

void CEmulatedConsoleStreams::ApplyTransportCommand(std::uint8_t code)
{
    switch (code) {
    // Codes not listed here leave the status unchanged.
    case 0x20: SetTransportStatus(kStatusRewind); break;
    case 0x21: SetTransportStatus(kStatusForward); break;
    case 0x22: SetTransportStatus(kStatusStop); break;
    case 0x23: SetTransportStatus(kStatusPlay); break;
    case 0x24: SetTransportStatus(kStatusPlay | kStatusRecord); break;
    case 0x68: SetTransportStatus(kStatusStop); break; // back at zero, stopped
    default: break;
    }
}

void CEmulatedConsoleStreams::SetTransportStatus(std::uint8_t status)
{
    // An unchanged status sends nothing, so a repeated command yields one status frame.
    if (status == m_transportStatus)
        return;
    m_transportStatus = status;
    Send(TransportStatusFrame());
}

Bytes CEmulatedConsoleStreams::TransportStatusFrame() const
{
    Bytes frame{FrameByte::kSysExStart,    FrameByte::kManufacturer,   FrameByte::kAnyDevice,
                FrameByte::kGroupConsole,  FrameByte::kSubGroupStream, kTransportStatusCommand,
                m_transportStatus,         0,                          FrameByte::kSysExEnd};
    StoreFrameChecksum(frame.data(), static_cast<int>(frame.size()));
    return frame;
}

void CEmulatedConsoleStreams::TakeDue(std::uint64_t now, std::deque<std::pair<Bytes, std::uint64_t>>& out)
{
    // Catches up on missed intervals: a turn three intervals late sends three frames, each stamped
    // with its own due time. The interval check keeps a zero interval from looping forever.
    while (m_meterStreamOn && m_config.meterIntervalMicroseconds > 0 && m_nextFrameDue <= now) {
        if (m_config.movingLevels)
            MoveLevels();
        Send(MeterFrame(), m_nextFrameDue);
        m_nextFrameDue += m_config.meterIntervalMicroseconds;
    }
    // One time code message per turn at most: a late turn sends no backlog.
    if (m_config.timecodeIntervalMicroseconds > 0 && m_nextTimecodeDue <= now) {
        const int* t = m_config.timecode;
        SendFullFrame(t[0], t[1], t[2], t[3]);
        // Rescheduled from `now`, not from the due time. Because m_nextTimecodeDue starts at 0,
        // the first message goes on the first turn.
        m_nextTimecodeDue = now + m_config.timecodeIntervalMicroseconds;
    }
    for (auto& message : m_outgoing)
        out.push_back(std::move(message));
    m_outgoing.clear();
}

void CEmulatedConsoleStreams::MoveLevels()
{
    ++m_frameCount;
    // All 102 levels move even for small frames. Example: frame 1, meter 2 gives (7 + 46) % 256 =
    // 53.
    for (int i = 0; i < kLargeFrameMeters; ++i)
        m_levels[i] = static_cast<std::uint8_t>((m_frameCount * 7u + static_cast<unsigned>(i) * 23u) % 256u);
}

void CEmulatedConsoleStreams::SetLevel(int meter, std::uint8_t level)
{
    // An out-of-range meter is ignored.
    if (meter >= 0 && meter < kLargeFrameMeters)
        m_levels[meter] = level;
}

void CEmulatedConsoleStreams::SetAllLevels(std::uint8_t level)
{
    std::fill(std::begin(m_levels), std::end(m_levels), level);
}

void CEmulatedConsoleStreams::SetMeterPoints(std::uint8_t full, std::uint8_t simple, std::uint8_t master)
{
    m_meterPoints[0] = full;
    m_meterPoints[1] = simple;
    m_meterPoints[2] = master;
}

bool CEmulatedConsoleStreams::SendMeterFrame()
{
    if (!m_meterStreamOn)
        return false;
    Send(MeterFrame());
    return true;
}

Bytes CEmulatedConsoleStreams::MeterFrame(int meters) const
{
    if (meters != kSmallFrameMeters && meters != kLargeFrameMeters)
        meters = MetersPerFrame();
    Bytes frame{FrameByte::kSysExStart,
                FrameByte::kManufacturer,
                FrameByte::kAnyDevice,
                FrameByte::kGroupConsole,
                FrameByte::kSubGroupStream,
                meters == kLargeFrameMeters ? kLargeFrameCommand : kSmallFrameCommand,
                m_meterPoints[0],
                m_meterPoints[1],
                m_meterPoints[2]};
    const std::size_t head = frame.size();
    // Makes room for the packed levels of the first `meters` levels, plus two bytes, the last of
    // which is set to end-of-exclusive.
    frame.resize(head + static_cast<std::size_t>(Packed7BitSize(meters)) + 2);
    Pack7Bit(m_levels, frame.data() + head, meters);
    frame.back() = FrameByte::kSysExEnd;
    StoreFrameChecksum(frame.data(), static_cast<int>(frame.size()));
    return frame;
}

void CEmulatedConsoleStreams::SendFullFrame(int hours, int minutes, int seconds, int frames)
{
    // The MIDI time code full-frame message, with the hours byte exactly as given and no rate bits
    // added.
    Send({0xF0, 0x7F, 0x7F, 0x01, 0x01, static_cast<std::uint8_t>(hours), static_cast<std::uint8_t>(minutes),
          static_cast<std::uint8_t>(seconds), static_cast<std::uint8_t>(frames), 0xF7});
}

void CEmulatedConsoleStreams::SendQuarterFrames(int hours, int minutes, int seconds, int frames, int rateBits)
{
    // Fields go from low to high, with the rate in bits 5..6 of the hours. Example: hours 1, rate
    // 1 gives 0x21, so piece 6 carries nibble 1 and piece 7 carries nibble 2.
    const int fields[4] = {frames, seconds, minutes, hours | (rateBits & 3) << 5};
    for (int piece = 0; piece < 8; ++piece) {
        const int field = fields[piece / 2];
        const int nibble = piece % 2 == 0 ? field & 0x0F : field >> 4 & 0x0F;
        // The data byte puts the piece number in its high nibble and the value in its low nibble.
        Send({kQuarterFrameStatus, static_cast<std::uint8_t>(piece << 4 | nibble)});
    }
}
