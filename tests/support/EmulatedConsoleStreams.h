#pragma once

// The console's side of its streams, for tests: meter frames while the host
// has the meter stream on (on the test's call, or free-running at a set rate),
// the meter points the host last sent, the transport commands and status, and
// MIDI time code when asked. Stream messages carry device byte 0x7F.

#include <cstdint>
#include <deque>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct CEmulatedStreamsConfig
{
    // Free-running meter frames this far apart while the stream is on; 0 sends
    // frames only when a test asks.
    std::uint64_t meterIntervalMicroseconds = 0;
    // Meters per frame: 74 (small frame) or 102 (large); 0 takes the model's.
    int metersPerFrame = 0;
    // Free-running frames move every level from frame to frame.
    bool movingLevels = false;
    std::uint8_t transportStatus = 0;
    // A console whose transport does not obey: commands are logged, the status stays.
    bool ignoreTransportCommands = false;
    // Free-running full-frame time code of this time (hh, mm, ss, ff), this
    // far apart; 0 sends time code only when a test asks.
    std::uint64_t timecodeIntervalMicroseconds = 0;
    int timecode[4] = {0, 0, 0, 0};
};

class CEmulatedConsoleStreams
{
public:
    static constexpr int kSmallFrameMeters = 74;
    static constexpr int kLargeFrameMeters = 102;
    static constexpr std::uint8_t kMeterPointCommand = 0x18;
    static constexpr std::uint8_t kMeterStreamCommand = 0x19;
    static constexpr std::uint8_t kTransportCommand = 0x1A;
    static constexpr std::uint8_t kTransportStatusCommand = 0x1B;
    static constexpr std::uint8_t kReportTransportStatus = 0x1F;

    CEmulatedConsoleStreams(const CEmulatedStreamsConfig& config, bool largeModel);

    // One stream command (group 0x21, sub-group 0x01) from the host, its
    // checksum already checked.
    void Receive(const Bytes& frame, std::uint64_t now);
    // What the streams send by `now`, in order, with the time each was due.
    void TakeDue(std::uint64_t now, std::deque<std::pair<Bytes, std::uint64_t>>& out);

    bool MeterStreamOn() const { return m_meterStreamOn; }
    void SetMeterInterval(std::uint64_t microseconds) { m_config.meterIntervalMicroseconds = microseconds; }
    void SetMetersPerFrame(int meters) { m_config.metersPerFrame = meters; }
    int MetersPerFrame() const;
    // Raw levels 0..255 of the next frames.
    void SetLevel(int meter, std::uint8_t level);
    void SetAllLevels(std::uint8_t level);
    // The meter points the frames report: full, simple, master.
    void SetMeterPoints(std::uint8_t full, std::uint8_t simple, std::uint8_t master);
    const std::uint8_t* MeterPoints() const { return m_meterPoints; }
    // Sends one meter frame now when the stream is on; false when it is off.
    bool SendMeterFrame();
    // The frame of the current levels and meter points, of the given size
    // (or the configured one).
    Bytes MeterFrame(int meters = 0) const;

    // Every transport command code the host sent.
    const std::vector<std::uint8_t>& TransportCommands() const { return m_transportCommands; }
    std::uint8_t TransportStatus() const { return m_transportStatus; }
    // Changes the status as the console's own controls would: reported when it changes.
    void SetTransportStatus(std::uint8_t status);
    void SetIgnoresTransportCommands(bool ignore) { m_config.ignoreTransportCommands = ignore; }
    Bytes TransportStatusFrame() const;

    // MIDI time code: the full-frame message, or the eight quarter frames of
    // one time (rate bits 0 = 24, 1 = 25, 2 = 30 drop, 3 = 30 frames).
    void SendFullFrame(int hours, int minutes, int seconds, int frames);
    void SendQuarterFrames(int hours, int minutes, int seconds, int frames, int rateBits = 1);
    // Any bytes towards the host (short messages or a malformed frame).
    void SendRaw(Bytes bytes) { m_outgoing.push_back({std::move(bytes), 0}); }

private:
    void Send(Bytes bytes, std::uint64_t due = 0) { m_outgoing.push_back({std::move(bytes), due}); }
    void ApplyTransportCommand(std::uint8_t code);
    void MoveLevels();

    CEmulatedStreamsConfig m_config;
    bool m_largeModel;
    bool m_meterStreamOn = false;
    std::uint64_t m_nextFrameDue = 0;
    std::uint64_t m_nextTimecodeDue = 0;
    std::uint8_t m_levels[kLargeFrameMeters] = {};
    std::uint8_t m_meterPoints[3] = {0, 0, 0};
    unsigned m_frameCount = 0;
    std::uint8_t m_transportStatus;
    std::vector<std::uint8_t> m_transportCommands;
    std::deque<std::pair<Bytes, std::uint64_t>> m_outgoing;
};
