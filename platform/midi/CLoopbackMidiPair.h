#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/midi/CMidiDriver.h"

class CLoopbackInputDevice;
class CLoopbackOutputDevice;

// One loopback device pair: an input and an output device of the same index,
// both wired to a far end (an emulated console) that lives in this process.
// The far end sees every buffer the host sends, raw, and sends raw MIDI bytes
// towards the host.
//
// Threaded mode: the far end's handler runs on the output's writer thread, and
// bytes sent to the host reach its input on the input's own thread, as with
// a real driver. Manual mode: nothing moves until DeliverToFarEnd /
// DeliverToHost (or CLoopbackMidiDriver::PumpAll) is called.
class CLoopbackMidiPair
{
public:
    using HostBytesHandler = std::function<void(const std::uint8_t* bytes, std::size_t length)>;
    // Writes what the far end takes at once, never waiting; returns how many bytes.
    using HostBytesNowHandler = std::function<std::size_t(const std::uint8_t* bytes, std::size_t length)>;
    // Called with true when the host closes its output, so a handler that may
    // block (a far end that stopped reading) gives up the write in progress
    // and every later one; with false when an output opens again.
    using WriteCancelHandler = std::function<void(bool cancel)>;

    explicit CLoopbackMidiPair(std::string name, bool threaded);
    ~CLoopbackMidiPair();

    CLoopbackMidiPair(const CLoopbackMidiPair&) = delete;
    CLoopbackMidiPair& operator=(const CLoopbackMidiPair&) = delete;

    const std::string& GetName() const { return m_name; }
    bool IsThreaded() const { return m_threaded; }

    // Called with the bytes of every buffer the host sends, one call per buffer.
    // Without a handler the bytes go nowhere. The handler may call SendToHost.
    void SetHostBytesHandler(HostBytesHandler handler);
    // Optional: a far end that can take bytes without waiting (a socket) takes
    // a buffer sent while none waits on the sending thread; the host-bytes
    // handler gets what it did not take. Without it every buffer goes to the
    // writer thread.
    void SetHostBytesNowHandler(HostBytesNowHandler handler);
    // From the handler: the far end took none of the bytes by the write's
    // deadline (a socket nobody reads). The host's output stalls.
    void ReportWriteTimedOut();
    void SetWriteCancelHandler(WriteCancelHandler handler);

    // From any thread: raw bytes towards the host's input. They are dropped
    // while the host has the input closed (or not started), like on a cable.
    void SendToHost(std::span<const std::uint8_t> bytes);
    void SendToHost(std::initializer_list<std::uint8_t> bytes);
    // From a far end's own reader thread (a socket's): the bytes go into the
    // host's input on the calling thread, as a real driver's reader hands
    // them over, when nothing waits before them; otherwise they queue behind
    // what does, as SendToHost.
    void SendToHostAtOnce(std::span<const std::uint8_t> bytes);

    // The device is lost: open host ports get their close notice (after the
    // bytes already on the way), later opens fail, and it leaves the device
    // list at the next refresh.
    void Vanish();
    bool IsLost() const;

    bool IsHostInputOpen() const;
    bool IsHostOutputOpen() const;

    // Manual mode hops (they do nothing in threaded mode, where the threads do them). DeliverToFarEnd hands one
    // sent buffer to the far end and gives its done notice, or gives the close
    // notice of a lost output; DeliverToHost feeds every pending byte into the
    // host's input, or gives the close notice of a lost input. Each returns
    // false when there was nothing to do.
    bool DeliverToFarEnd();
    bool DeliverToHost();

    // Bytes on their way to the host that its input has not taken yet: sent
    // and not delivered, or held back while no input buffer had room.
    std::size_t GetPendingToHost() const;

private:
    friend class CLoopbackInputDevice;
    friend class CLoopbackOutputDevice;
    friend class CLoopbackMidiDriver;

    int AttachInput(CLoopbackInputDevice* device);
    void DetachInput(CLoopbackInputDevice* device);
    int AttachOutput(CLoopbackOutputDevice* device);
    void DetachOutput(CLoopbackOutputDevice* device);
    // The input thread's wait: true when there is something to deliver, false when asked to stop.
    bool WaitForHostWork(const bool& stop);
    void WakeInput();
    // The host queued an input buffer: bytes held back may go on.
    void OnHostBufferQueued();
    // Under m_mutex: bytes are waiting and the input may take some.
    bool CanDeliverBytes() const;
    // Under m_mutex: a lost device's notice goes once every byte before it has gone.
    bool LossDue() const;
    bool DeliverPendingToHost();
    // kGone when the bytes did not all go because the pair is lost or the
    // write was cancelled; kTimedOut when the handler reported its deadline passed.
    CMidiOutputDevice::EWrite WriteToFarEnd(const std::uint8_t* bytes, std::size_t length);
    std::size_t WriteToFarEndNow(const std::uint8_t* bytes, std::size_t length);
    // Under m_mutex: what an input did not take of a delivery waits, first, for a buffer.
    void HoldBackLocked(std::span<const std::uint8_t> rest, std::uint64_t queuedBefore);
    void CancelWrites(bool cancel);

    const std::string m_name;
    const bool m_threaded;

    mutable std::mutex m_mutex;
    std::condition_variable m_hostWork;
    std::vector<std::uint8_t> m_toHost;
    // The input took only part of a delivery: the rest waits at the front of
    // m_toHost until a buffer is queued after m_blockedAt buffers had been.
    bool m_inputBlocked = false;
    std::uint64_t m_buffersQueued = 0;
    std::uint64_t m_blockedAt = 0;
    bool m_lost = false;
    bool m_lossDelivered = false;
    CLoopbackInputDevice* m_input = nullptr;
    CLoopbackOutputDevice* m_output = nullptr;
    std::shared_ptr<const HostBytesHandler> m_handler;
    std::shared_ptr<const HostBytesNowHandler> m_nowHandler;
    std::shared_ptr<const WriteCancelHandler> m_cancelHandler;
    std::atomic<bool> m_writesCancelled{false};
    std::atomic<bool> m_writeTimedOut{false};  // the handler's write in progress missed its deadline

    std::mutex m_deliveryMutex;  // one delivery into the host's input at a time
    std::vector<std::uint8_t> m_delivering;
};

// The devices the loopback driver opens on a pair.
class CLoopbackInputDevice : public CMidiInputDevice
{
public:
    CLoopbackInputDevice(std::shared_ptr<CLoopbackMidiPair> pair, CMidiInputListener& listener);
    ~CLoopbackInputDevice() override;

private:
    friend class CLoopbackMidiPair;
    void CloseDevice() override;
    std::size_t Deliver(const std::uint8_t* bytes, std::size_t length) { return Receive(bytes, length); }
    void OnBufferQueued() override { m_pair->OnHostBufferQueued(); }
    void Lose() { ReportLost(); }

    std::shared_ptr<CLoopbackMidiPair> m_pair;
    std::thread m_thread;
    bool m_stop = false;  // under the pair's lock
};

class CLoopbackOutputDevice : public CMidiOutputDevice
{
public:
    CLoopbackOutputDevice(std::shared_ptr<CLoopbackMidiPair> pair, CMidiOutputListener& listener);
    ~CLoopbackOutputDevice() override;

private:
    friend class CLoopbackMidiPair;
    EWrite WriteBytes(const std::uint8_t* bytes, std::size_t length) override;
    std::size_t WriteBytesNow(const std::uint8_t* bytes, std::size_t length) override;
    void CancelWrite() override;
    void CloseDevice() override;
    void Lose() { MarkLost(); }

    std::shared_ptr<CLoopbackMidiPair> m_pair;
};
