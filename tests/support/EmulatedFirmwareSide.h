#pragma once

// The console's side of the firmware transfer (group 0x20), for tests: the
// boot loader's version reply, ready or start-again, every data packet checked
// (checksum, number, length) into a rebuilt span and acknowledged or asked
// again, the burn's CRC-16 compared with what arrived, burn progress, and the
// finish that runs the new main program. Replies carry device byte 0x7F. It
// hears the active-sensing byte (the host's ping) too.
//
// Its replies go out through the console's fault rules (a rule names them by
// kFirmwareReplyKey + the reply's command), so drops, delays, repeats,
// truncations, silence and vanishing apply to them as to any reply; faults of
// the transfer itself are CFirmwareFault entries in the configuration.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

class CEmulatedConsole;

// CFaultRule::reply of the firmware replies: this plus the reply's command.
inline constexpr int kFirmwareReplyKey = 0x200;

// The steps of a transfer as the console meets them.
enum class EFirmwareStep { kVersion, kStart, kPacket, kBurn };

struct CFirmwareFault
{
    enum class EKind {
        kSilentUntilPing, // the step's replies are held back until an FE arrives
        kError,           // the step is answered with error 0A carrying `code`
        kSendAgain,       // the packet is asked for again, `count` times, before it is taken
        kSendAgainOther,  // the packet is answered by a send-again that names the packet before it
        kStartAgain,      // the start is answered by start-again, `count` times, before ready
        kRepeatBurn,      // the burn reports `code` percent `count` times, `intervalMicroseconds` apart, then stops
    };
    EKind kind = EKind::kError;
    EFirmwareStep step = EFirmwareStep::kPacket;
    // The n-th time the step comes, from 1 (for packets: the n-th packet
    // received, repeats included); 0 = every time.
    int nth = 1;
    int count = 1;
    int code = 0;
    std::uint64_t intervalMicroseconds = 10'000'000;
    int seen = 0;   // the occurrence it last acted on
    int served = 0; // times it acted on that occurrence
};

struct CEmulatedFirmwareConfig
{
    std::uint32_t capacity = 16 * 1024 * 1024;
    std::uint32_t blockSize = 269;
    // Burn progress reports after a good burn request, all due at once.
    std::vector<int> burnPercents{0, 25, 50, 75, 100};
    std::vector<CFirmwareFault> faults;
};

class CEmulatedFirmwareSide
{
public:
    // A frame of group 0x20 that belongs to the transfer: true when it was one
    // (answered or not). Other version requests are the console's own.
    bool Receive(CEmulatedConsole& console, const Bytes& frame, std::uint64_t now);
    // A real-time byte from the host; FE releases replies held back for a ping.
    void ReceiveRealTime(CEmulatedConsole& console, std::uint8_t status, std::uint64_t now);

    // A data packet frame (F0 .. 20 05 ...), whose checksum the log checks.
    static bool IsDataPacket(const Bytes& frame);
    static bool HasValidPacketChecksum(const Bytes& frame);

    // What the last start announced and what its packets rebuilt.
    std::uint32_t StartAddress() const { return m_startAddress; }
    std::uint32_t AnnouncedSize() const { return m_size; }
    std::uint32_t AnnouncedBuildNumber() const { return m_buildNumber; }
    const std::string& AnnouncedVersionText() const { return m_versionText; }
    const Bytes& Span() const { return m_span; }
    std::uint32_t BytesReceived() const { return m_offset; }
    // The span of the last good burn, as the console's flash holds it.
    const Bytes& Flash() const { return m_flash; }
    bool HasBurned() const { return m_burned; }
    int PingCount() const { return m_pings; }
    int StartCount() const { return m_starts; }
    int FinishCount() const { return m_finishes; }
    int ErrorReportCount() const { return m_errorReports; }

    // Replies as this side sends them, for tests that feed them by hand (or
    // from another console).
    static Bytes FirmwareReply(std::uint8_t command, const Bytes& data = {});
    static Bytes ReadyReply(std::uint32_t capacity, std::uint32_t blockSize);
    static Bytes ErrorReply(int code);
    static Bytes BurnProgressReply(int percent);

private:
    void OnVersionRequest(CEmulatedConsole& console, const Bytes& frame, std::uint64_t now);
    void OnStart(CEmulatedConsole& console, const Bytes& frame, std::uint64_t now);
    void OnPacket(CEmulatedConsole& console, const Bytes& frame, std::uint64_t now);
    void OnBurn(CEmulatedConsole& console, const Bytes& frame, std::uint64_t now);
    void OnFinish(CEmulatedConsole& console);

    // Whether a fault of that kind acts on this occurrence of the step (and
    // counts it as served), or null.
    static CFirmwareFault* Acting(CEmulatedConsole& console, EFirmwareStep step, CFirmwareFault::EKind kind,
                                  int occurrence);
    // Queues a reply through the console's fault rules, or holds it for a ping.
    void Send(CEmulatedConsole& console, Bytes reply, std::uint64_t due);
    // Holds the replies of this arrival when the step is silent until a ping.
    void HoldIfSilent(CEmulatedConsole& console, EFirmwareStep step, int occurrence);

    std::vector<Bytes> m_heldForPing;
    bool m_holding = false;
    int m_versionArrivals = 0;
    int m_startOccurrence = 0;
    bool m_startAskedAgain = false;
    int m_burnArrivals = 0;

    bool m_transferring = false;
    std::uint32_t m_startAddress = 0;
    std::uint32_t m_size = 0;
    std::uint32_t m_buildNumber = 0;
    std::string m_versionText;
    Bytes m_span;
    std::uint32_t m_offset = 0;
    std::uint32_t m_expected = 0; // index of the next packet
    Bytes m_flash;
    bool m_burned = false;
    int m_pings = 0;
    int m_starts = 0;
    int m_finishes = 0;
    int m_errorReports = 0;
};
