/*
 * Provides MIDI input and output devices over ALSA rawmidi. RefreshDevices lists every subdevice
 * of every card as an "hw:card,device,sub" name, swapping the lists in under a mutex so lookups by
 * index see one consistent list. Opening a device yields a non-blocking rawmidi handle wrapped in
 * a device object. An input device runs its own reader thread; it polls the handle and a wake
 * pipe, and hands bytes to the base class's Receive. When no buffer has room, it waits on a second
 * pipe signalled by OnBufferQueued. An output device writes with polling under a deadline, and on
 * close drains the kernel buffer for up to a second before closing.
 */
#include "platform/midi/CAlsaMidiDriver.h"
#include "platform/midi/CWakePipe.h"
#include "platform/midi/RawMidiDrain.h"
#include "platform/midi/LogExceptions.h"

#include <alsa/asoundlib.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// Poll set of a rawmidi handle plus the wake pipe, last.
std::vector<pollfd> PollSet(snd_rawmidi_t* handle, const CWakePipe& wake)
{
    // The rawmidi descriptors come first and the wake pipe entry is always last, so callers find
    // it at fds.back().
    const int count = snd_rawmidi_poll_descriptors_count(handle);
    std::vector<pollfd> fds(static_cast<std::size_t>(count > 0 ? count : 0) + 1);
    if (count > 0)
        snd_rawmidi_poll_descriptors(handle, fds.data(), static_cast<unsigned>(count));
    fds.back() = {wake.ReadEnd(), POLLIN, 0};
    return fds;
}

class CAlsaInputDevice : public CMidiInputDevice
{
public:
    CAlsaInputDevice(snd_rawmidi_t* handle, CMidiInputListener& listener)
        : CMidiInputDevice(listener), m_handle(handle)
    {
        // The thread starts in the body, after every member it reads (handle, pipes, flag) is
        // constructed.
        m_thread = std::thread([this] { CallLoggingExceptions("ALSA MIDI input", [this] { ReadLoop(); }); });
    }

    ~CAlsaInputDevice() override
    {
        // Only a device the owner left open is reset and closed here.
        if (!IsClosed()) {
            Reset();
            Close();
        }
    }

private:
    void CloseDevice() override
    {
        // Waking the pipe ends the reader's poll in ReadLoop or WaitForBuffer. The join comes
        // before snd_rawmidi_close, so the thread never reads a closed handle.
        m_wake.Wake();
        if (m_thread.joinable())
            m_thread.join();
        snd_rawmidi_close(m_handle);
    }

    // A buffer queued costs a wake-up through the pipe only while the reader
    // waits for one.
    void OnBufferQueued() override
    {
        // The exchange clears the flag, so only one wake-up is written per wait however many
        // buffers are queued.
        if (m_waitingForBuffer.exchange(false))
            m_bufferQueued.Wake();
    }

    void ReadLoop()
    {
        std::vector<pollfd> fds = PollSet(m_handle, m_wake);
        // The count of rawmidi descriptors, without the wake pipe entry.
        const unsigned count = static_cast<unsigned>(fds.size() - 1);
        std::uint8_t buffer[1024];
        std::size_t held = 0;  // bytes read that the input has not taken yet, from heldAt
        std::size_t heldAt = 0;
        for (;;) {
            // While bytes are held, nothing more is read; they stay in the kernel until the input
            // takes these.
            if (held > 0) {
                if (!DeliverHeld(buffer, heldAt, held))
                    return;
                continue;
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            // A readable wake pipe means the device is closing, so the loop returns without
            // reporting a loss.
            if (fds.back().revents)
                return;  // we are closing it
            unsigned short revents = 0;
            snd_rawmidi_poll_descriptors_revents(m_handle, fds.data(), count, &revents);
            // An error or hang-up on the handle, like a failed poll or read, leaves the loop and
            // reports the device lost.
            if (revents & (POLLERR | POLLHUP | POLLNVAL))
                break;
            if (!(revents & POLLIN))
                continue;
            const ssize_t read = snd_rawmidi_read(m_handle, buffer, sizeof(buffer));
            if (read == -EAGAIN || read == -EINTR)
                continue;
            if (read < 0)
                break;
            held = static_cast<std::size_t>(read);
            heldAt = 0;
        }
        ReportLost();
    }

    // Hands the bytes read to the input. While no buffer has room for them,
    // reads nothing more (the kernel keeps the bytes) and waits until one is
    // queued. False when the device is being closed.
    bool DeliverHeld(const std::uint8_t* buffer, std::size_t& heldAt, std::size_t& held)
    {
        auto offer = [&] {
            const std::size_t taken = Receive(buffer + heldAt, held);
            heldAt += taken;
            held -= taken;
            return held == 0;
        };
        while (!offer()) {
            // From here on a queued buffer wakes the pipe; one queued just
            // before is found by the second offer.
            m_waitingForBuffer = true;
            if (offer()) {
                m_waitingForBuffer = false;
                break;
            }
            // False only when the wake pipe fired, meaning the device is closing.
            if (!WaitForBuffer())
                return false;
            // Emptying the pipe makes the next wait block until another buffer is queued.
            m_bufferQueued.Drain();
        }
        return true;
    }

    // False when the device is being closed.
    bool WaitForBuffer()
    {
        pollfd fds[2] = {{m_wake.ReadEnd(), POLLIN, 0}, {m_bufferQueued.ReadEnd(), POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0)
            if (errno != EINTR)
                return false;
        // The wake pipe wins when both are readable; a failed poll other than EINTR also counts as
        // closing.
        return !fds[0].revents;
    }

    snd_rawmidi_t* m_handle;
    CWakePipe m_wake;
    CWakePipe m_bufferQueued;
    std::atomic<bool> m_waitingForBuffer{false};
    std::thread m_thread;
};

class CAlsaOutputDevice : public CMidiOutputDevice
{
public:
    CAlsaOutputDevice(snd_rawmidi_t* handle, CMidiOutputListener& listener)
        : CMidiOutputDevice(listener), m_handle(handle)
    {
        StartWriterThread();
    }

    ~CAlsaOutputDevice() override
    {
        if (!IsClosed())
            Close();
    }

private:
    // The handle is non-blocking: a write takes what the kernel's buffer has room for.
    std::size_t WriteBytesNow(const std::uint8_t* bytes, std::size_t length) override
    {
        const ssize_t written = snd_rawmidi_write(m_handle, bytes, length);
        // Both an error and a full kernel buffer report 0 bytes taken.
        return written > 0 ? static_cast<std::size_t>(written) : 0;
    }

    EWrite WriteBytes(const std::uint8_t* bytes, std::size_t length) override
    {
        // The rawmidi descriptors wait for room to write, and the wake pipe keeps POLLIN so
        // CancelWrite can end the wait.
        std::vector<pollfd> fds = PollSet(m_handle, m_wake);
        const unsigned count = static_cast<unsigned>(fds.size() - 1);
        for (auto& fd : fds)
            if (fd.fd != m_wake.ReadEnd())
                fd.events = POLLOUT;
        while (length > 0) {
            const ssize_t written = snd_rawmidi_write(m_handle, bytes, length);
            if (written > 0) {
                bytes += written;
                length -= static_cast<std::size_t>(written);
                continue;
            }
            // A return of 0, EAGAIN or EINTR means there is no room yet, so the loop waits; any
            // other error means the device is gone.
            if (written != -EAGAIN && written != -EINTR && written != 0)
                return EWrite::kGone;
            // Rounding up keeps a remainder under a millisecond from ending the wait early, so
            // only a passed deadline gives 0 or less.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(WriteDeadline() - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return EWrite::kTimedOut;  // the device takes no more: we do not wait for ever
            if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0 && errno != EINTR)
                return EWrite::kGone;
            // A cancelled or closing write gives up with kGone, even if room appeared.
            if (fds.back().revents || IsClosing())
                return EWrite::kGone;
            unsigned short revents = 0;
            snd_rawmidi_poll_descriptors_revents(m_handle, fds.data(), count, &revents);
            if (revents & (POLLERR | POLLHUP | POLLNVAL))
                return EWrite::kGone;
        }
        return EWrite::kWritten;
    }

    void CancelWrite() override { m_wake.Wake(); }

    void CloseDevice() override
    {
        // Dropping at once would throw away bytes still in the kernel's buffer,
        // often the last frame sent; a device that stopped taking them is
        // given up after the bound.
        DrainRawMidiOutput(DrainCalls(), kDrainBoundMicroseconds);
        snd_rawmidi_close(m_handle);
    }

    CRawMidiDrainCalls DrainCalls()
    {
        CRawMidiDrainCalls calls;
        // The drain loop gets the kernel's pending count, a bounded sleep, a drop and a monotonic
        // clock through these calls.
        calls.pendingBytes = [this] { return PendingBytes(); };
        calls.wait = [this](std::uint64_t microseconds) { WaitForEmpty(microseconds); };
        calls.drop = [this] { snd_rawmidi_drop(m_handle); };
        calls.nowMicroseconds = [] {
            using namespace std::chrono;
            return static_cast<std::uint64_t>(
                duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
        };
        return calls;
    }

    long PendingBytes()
    {
        snd_rawmidi_params_t* params = nullptr;
        snd_rawmidi_status_t* status = nullptr;
        long pending = -1;
        if (snd_rawmidi_params_malloc(&params) == 0 && snd_rawmidi_status_malloc(&status) == 0 &&
            snd_rawmidi_params_current(m_handle, params) == 0 && snd_rawmidi_status(m_handle, status) == 0) {
            const std::size_t size = snd_rawmidi_params_get_buffer_size(params);
            const std::size_t room = snd_rawmidi_status_get_avail(status);
            // E.g. a buffer of 4096 with 4000 available leaves 96 pending. If any query fails, the
            // result stays -1.
            pending = room < size ? static_cast<long>(size - room) : 0;
        }
        snd_rawmidi_status_free(status);
        snd_rawmidi_params_free(params);
        return pending;
    }

    // The kernel raises no event for an empty buffer, so the state is read
    // again after a short pause.
    static void WaitForEmpty(std::uint64_t microseconds)
    {
        // Each pause lasts at most kDrainPollMicroseconds, so the drain sees the buffer empty
        // within about 2 ms of it happening.
        std::this_thread::sleep_for(std::chrono::microseconds(std::min<std::uint64_t>(microseconds, kDrainPollMicroseconds)));
    }

    // Draining gives up after one second, checking every 2 ms.
    static constexpr std::uint64_t kDrainBoundMicroseconds = 1'000'000;
    static constexpr std::uint64_t kDrainPollMicroseconds = 2'000;

    snd_rawmidi_t* m_handle;
    CWakePipe m_wake;
};

// Appends every subdevice of one direction of a rawmidi device.
void ListSubdevices(snd_ctl_t* control, int card, int device, snd_rawmidi_stream_t stream,
                    std::vector<CAlsaMidiDriver::Device>& list)
{
    snd_rawmidi_info_t* info = nullptr;
    if (snd_rawmidi_info_malloc(&info) < 0)
        return;
    snd_rawmidi_info_set_device(info, static_cast<unsigned>(device));
    snd_rawmidi_info_set_stream(info, stream);
    // Subdevice 0 is queried first to learn how many subdevices there are.
    snd_rawmidi_info_set_subdevice(info, 0);
    if (snd_ctl_rawmidi_info(control, info) >= 0) {
        const unsigned subdevices = snd_rawmidi_info_get_subdevices_count(info);
        for (unsigned sub = 0; sub < subdevices; ++sub) {
            snd_rawmidi_info_set_subdevice(info, sub);
            if (snd_ctl_rawmidi_info(control, info) < 0)
                continue;
            // The subdevice's own name is used only when there are several; an empty one falls
            // back to the device name.
            std::string name = subdevices > 1 ? snd_rawmidi_info_get_subdevice_name(info) : "";
            if (name.empty())
                name = snd_rawmidi_info_get_name(info);
            // E.g. card 1, device 0, subdevice 0 becomes "hw:1,0,0", the name later passed to
            // snd_rawmidi_open.
            list.push_back({"hw:" + std::to_string(card) + "," + std::to_string(device) + "," + std::to_string(sub),
                            name});
        }
    }
    snd_rawmidi_info_free(info);
}

} // namespace

int MidiResultFromAlsaError(int error)
{
    // ALSA returns negative error codes, so both signs map the same way; e.g. -EBUSY gives
    // kMidiAllocated.
    switch (error < 0 ? -error : error) {
    case 0: return kMidiOk;
    case EBUSY: return kMidiAllocated;
    case ENOMEM: return kMidiNoMemory;
    case ENODEV:
    case ENXIO:
    case ENOENT: return kMidiNoDriver;
    case EINVAL: return kMidiInvalidParam;
    case EAGAIN: return kMidiNotReady;
    default: return kMidiError;
    }
}

CAlsaMidiDriver::CAlsaMidiDriver() = default;
CAlsaMidiDriver::~CAlsaMidiDriver() = default;

void CAlsaMidiDriver::RefreshDevices()
{
    std::vector<Device> inputs;
    std::vector<Device> outputs;
    int card = -1;
    // A card whose control interface fails to open is skipped and the search goes on.
    while (snd_card_next(&card) >= 0 && card >= 0) {
        snd_ctl_t* control = nullptr;
        if (snd_ctl_open(&control, ("hw:" + std::to_string(card)).c_str(), 0) < 0)
            continue;
        int device = -1;
        while (snd_ctl_rawmidi_next_device(control, &device) >= 0 && device >= 0) {
            ListSubdevices(control, card, device, SND_RAWMIDI_STREAM_INPUT, inputs);
            ListSubdevices(control, card, device, SND_RAWMIDI_STREAM_OUTPUT, outputs);
        }
        snd_ctl_close(control);
    }
    // The lists are built without the lock and swapped in whole, so a reader never sees a
    // half-built list.
    std::lock_guard lock(m_mutex);
    m_inputs = std::move(inputs);
    m_outputs = std::move(outputs);
}

int CAlsaMidiDriver::GetInputDeviceCount()
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_inputs.size());
}

int CAlsaMidiDriver::GetOutputDeviceCount()
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_outputs.size());
}

bool CAlsaMidiDriver::DeviceAt(const std::vector<Device>& list, int index, Device& device) const
{
    // The entry is copied out under the lock, so it stays usable even if a refresh replaces the
    // list meanwhile.
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(list.size()))
        return false;
    device = list[static_cast<std::size_t>(index)];
    return true;
}

int CAlsaMidiDriver::GetInputDeviceName(int index, std::string& name)
{
    Device device;
    if (!DeviceAt(m_inputs, index, device))
        return kMidiBadDeviceId;
    name = device.productName;
    return kMidiOk;
}

int CAlsaMidiDriver::GetOutputDeviceName(int index, std::string& name)
{
    Device device;
    if (!DeviceAt(m_outputs, index, device))
        return kMidiBadDeviceId;
    name = device.productName;
    return kMidiOk;
}

int CAlsaMidiDriver::OpenInput(int index, CMidiInputListener& listener, std::unique_ptr<CMidiInputDevice>& device)
{
    Device entry;
    if (!DeviceAt(m_inputs, index, entry))
        return kMidiBadDeviceId;
    snd_rawmidi_t* handle = nullptr;
    // The kernel grants a rawmidi substream to one opener only, which makes the open exclusive.
    const int error = snd_rawmidi_open(&handle, nullptr, entry.hardwareName.c_str(), SND_RAWMIDI_NONBLOCK);
    if (error < 0)
        return MidiResultFromAlsaError(error);
    device = std::make_unique<CAlsaInputDevice>(handle, listener);
    return kMidiOk;
}

int CAlsaMidiDriver::OpenOutput(int index, CMidiOutputListener& listener, std::unique_ptr<CMidiOutputDevice>& device)
{
    Device entry;
    if (!DeviceAt(m_outputs, index, entry))
        return kMidiBadDeviceId;
    snd_rawmidi_t* handle = nullptr;
    // The null input handle opens the output direction only; non-blocking mode lets WriteBytes
    // poll for room instead of stalling.
    const int error = snd_rawmidi_open(nullptr, &handle, entry.hardwareName.c_str(), SND_RAWMIDI_NONBLOCK);
    if (error < 0)
        return MidiResultFromAlsaError(error);
    device = std::make_unique<CAlsaOutputDevice>(handle, listener);
    return kMidiOk;
}
