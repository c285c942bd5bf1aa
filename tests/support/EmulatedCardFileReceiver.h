#pragma once

// The console's side of the host's data packets (a restore, host command
// 0x12, or a single-file upload): the request is answered with 'R' carrying
// its sequence; each 'T' (its number checked against the expected one,
// 0 to 127 and round again) and the closing 'U' are answered with 'S' of
// their number. The unpacked bytes are kept in order and handed on when the
// 'U' has arrived, or handed on packet by packet as they come. The receiver builds the reply data (from byte 6 on); the
// console frames and sends it. The thread that owns the console calls it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The bytes of one reception that keeps them (an upload). They are kept in
// blocks of a fixed size as they arrive, so that a stream of any length is
// never moved or copied as it grows and each packet costs the same; they are
// put together in one piece only when something reads them whole. Copies
// share the bytes. Appended to only by the receiver whose session it is.
class CEmulatedReceivedBytes
{
public:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

    CEmulatedReceivedBytes();

    void Append(const std::uint8_t* bytes, std::size_t count);
    std::size_t Size() const { return m_store->size; }
    // The bytes in one piece (put together on the first call).
    const Bytes& Whole() const;
    operator const Bytes&() const { return Whole(); }

    friend bool operator==(const CEmulatedReceivedBytes& received, const Bytes& bytes)
    {
        return received.Size() == bytes.size() && received.Whole() == bytes;
    }
    // For test failures: the bytes as a vector would print.
    friend void PrintTo(const CEmulatedReceivedBytes& received, std::ostream* out);

private:
    struct CStore
    {
        std::vector<Bytes> blocks; // each of kBlockBytes capacity, all but the last full
        Bytes whole;               // once put together; later bytes are appended here
        std::size_t size = 0;
    };
    std::shared_ptr<CStore> m_store;
};

// A fault of the reception, at the n-th 'T' or 'U' of the session (from 1,
// counting every frame that arrives, resends included).
struct CFileReceiveFault
{
    enum class EKind {
        kStatusInstead, // status `code` in place of the ack: 1 asks for a resend, 2 says busy (the ack
                        // follows by itself, delayMicroseconds later), others end the reception
        kWrongNumber,   // the ack carries the number plus one
        kNoAnswer,      // the frame is taken but not answered
    };
    EKind kind = EKind::kStatusInstead;
    int nth = 1;
    int code = 0;
    std::uint64_t delayMicroseconds = 1'000'000;
};

class CEmulatedCardFileReceiver
{
public:
    // One reply: its letter, the data from byte 6 on, and how long after the
    // frame it is due.
    struct CReply
    {
        std::uint8_t letter = 0;
        Bytes data;
        std::uint64_t delayMicroseconds = 0;
    };

    // Called with everything received when a 'U' ends the session.
    std::function<void(const CEmulatedReceivedBytes&)> onReceived;
    // When set, each packet's bytes are handed on as they are taken and
    // not kept: onReceived then gets an empty stream.
    std::function<void(const std::uint8_t*, std::size_t)> onData;

    void SetFaults(std::vector<CFileReceiveFault> faults) { m_faults = std::move(faults); }

    // Host command 0x12 (or an upload request): a new session; its 'R'.
    CReply Start(std::uint8_t sequence, std::uint32_t readyValue = 0);
    // A host 'T' or 'U' frame, whole (F0 .. F7); the replies to send.
    std::vector<CReply> OnDataPacket(const Bytes& frame);
    std::vector<CReply> OnEndOfData(const Bytes& frame);

    bool Active() const { return m_active; }
    // 'T' frames taken in the sessions so far, resends included.
    int PacketsReceived() const { return m_packetsReceived; }
    // Numbers that arrived other than expected.
    int WrongNumbers() const { return m_wrongNumbers; }
    // The bytes of the session under way, or of the last one (none that
    // handed them on).
    const Bytes& Received() const { return m_received.Whole(); }
    const CEmulatedReceivedBytes& ReceivedBytes() const { return m_received; }

private:
    CReply Status(std::uint8_t packet, std::uint8_t code, std::uint64_t delay = 0) const;
    // The ack of a frame whose number is checked; `take` keeps its content.
    std::vector<CReply> Acknowledge(std::uint8_t number, const CFileReceiveFault* fault,
                                    const std::function<void()>& take);
    // The fault that applies to this frame, if any.
    const CFileReceiveFault* FaultForFrame();

    std::uint8_t m_sequence = 0;
    std::uint8_t m_expected = 0;
    bool m_active = false;
    int m_framesSeen = 0;
    int m_packetsReceived = 0;
    int m_wrongNumbers = 0;
    CEmulatedReceivedBytes m_received;
    std::vector<CFileReceiveFault> m_faults;
};

// How the console ends a restored archive: its notice 'A'
// CardNotice::kNoticeRestoreStepDone follows the 'U''s status after a delay,
// or comes first, or not at all.
struct CEmulatedRestoreSettings
{
    std::uint64_t noticeDelayMicroseconds = 200'000;
    bool noticeBeforeStatus = false;
    bool sendNotice = true;
};

// How the console takes a single-file upload (0x13, then 0x12 and the
// packets): the request is answered with 'S' 0, or with the refusal code
// when it is not 0. Tests that play the console's side of an upload
// themselves turn the reception off: the request is then only answered.
struct CEmulatedUploadSettings
{
    bool receives = true;
    std::int8_t refusal = 0;
};
