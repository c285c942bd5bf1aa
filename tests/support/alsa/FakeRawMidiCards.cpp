/*
 * Stands in for the kernel's rawmidi cards through one process-wide instance: the cards come from
 * SetCards or, at the first enumeration or open, from the sockets in the folder
 * FAKE_RAWMIDI_SOCKETS names. Opening a substream hands the driver one end of a Unix stream
 * socket: either a socket pair whose other end becomes a FakeRawMidiFarEnd for the test, or a
 * connection to the card's socket path. Substream state is kept per name-and-stream key under one
 * mutex. The condition variable wakes waiters whenever a call is counted or a substream opens.
 */
#include "tests/support/alsa/FakeRawMidiCards.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The name is kept as given, e.g. "hw:0,0,1" output becomes "hw:0,0,1 out", so "hw:0,0" and
// "hw:0,0,0" are different keys even though both parse to subdevice 0.
std::string Key(const std::string& name, snd_rawmidi_stream_t stream)
{
    return name + (stream == SND_RAWMIDI_STREAM_OUTPUT ? " out" : " in");
}

// "hw:C,D,S" (the subdevice may be left out: 0).
bool ParseName(const std::string& name, int& card, int& device, int& subdevice)
{
    // Reset first because sscanf leaves it untouched when only two fields match: "hw:1,2" gives
    // card 1, device 2, subdevice 0, while "hw:1" is refused.
    subdevice = 0;
    const int fields = std::sscanf(name.c_str(), "hw:%d,%d,%d", &card, &device, &subdevice);
    return fields >= 2;
}

void SetNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

FakeRawMidiFarEnd::~FakeRawMidiFarEnd() { Close(); }

// Loops over partial sends; the far end stays blocking, so a send waits while the driver's receive
// buffer is full. False on any error other than EINTR, or when Close ran first and the loop ends
// with bytes unsent.
bool FakeRawMidiFarEnd::Send(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard lock(m_mutex);
    std::size_t sent = 0;
    while (m_fd >= 0 && sent < bytes.size()) {
        const ssize_t count = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        sent += static_cast<std::size_t>(count);
    }
    return sent == bytes.size();
}

std::vector<std::uint8_t> FakeRawMidiFarEnd::Take(std::size_t count, std::chrono::milliseconds deadline)
{
    std::lock_guard lock(m_mutex);
    std::vector<std::uint8_t> taken;
    // Each poll waits what is left of the deadline, rounded up so a sub-millisecond rest still
    // waits 1 ms. A poll timeout or EINTR loops back to check the deadline, and a zero read
    // (driver end closed) stops early, so fewer than count bytes may come back.
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::uint8_t chunk[4096];
    while (m_fd >= 0 && taken.size() < count) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd fd{m_fd, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        // Reads no more than is still wanted, so bytes past count stay queued for the next Take or
        // for Untaken.
        const ssize_t got = ::recv(m_fd, chunk, std::min(sizeof chunk, count - taken.size()), MSG_DONTWAIT);
        if (got == 0)
            break;
        if (got > 0)
            taken.insert(taken.end(), chunk, chunk + got);
    }
    return taken;
}

bool FakeRawMidiFarEnd::AllReadByDriver() const
{
    std::lock_guard lock(m_mutex);
    int queued = 0;
    // What this end sent stays charged to it until the driver's end reads it.
    return m_fd < 0 || (::ioctl(m_fd, SIOCOUTQ, &queued) == 0 && queued == 0);
}

std::size_t FakeRawMidiFarEnd::Untaken() const
{
    std::lock_guard lock(m_mutex);
    int pending = 0;
    // SIOCINQ counts the driver's bytes waiting in this end's receive queue; 0 when the end is
    // closed or the ioctl fails.
    if (m_fd < 0 || ::ioctl(m_fd, SIOCINQ, &pending) != 0)
        return 0;
    return static_cast<std::size_t>(pending);
}

void FakeRawMidiFarEnd::Discard()
{
    std::lock_guard lock(m_mutex);
    std::uint8_t chunk[4096];
    // MSG_DONTWAIT makes recv fail once the queue is empty, which ends the drain.
    while (m_fd >= 0 && ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT) > 0) {
    }
}

void FakeRawMidiFarEnd::Close()
{
    // Taking the lock lets a Send or Take running on another thread finish before the descriptor
    // goes; -1 turns later calls into no-ops and a second Close harmless.
    std::lock_guard lock(m_mutex);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

FakeRawMidiCards& FakeRawMidiCards::Get()
{
    // A function-local static: made on first use by whichever entry point or test comes first.
    static FakeRawMidiCards cards;
    return cards;
}

void FakeRawMidiCards::SetCards(std::vector<FakeRawMidiCard> cards)
{
    std::lock_guard lock(m_mutex);
    // Marking the cards loaded keeps LoadFromEnvironment from adding socket cards to these.
    // Sorting keeps NextCard's first-greater scan ascending.
    m_loaded = true;
    std::sort(cards.begin(), cards.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    m_cards = std::move(cards);
    m_substreams.clear();
    m_calls.clear();
}

std::shared_ptr<FakeRawMidiFarEnd> FakeRawMidiCards::FarEnd(const std::string& name, snd_rawmidi_stream_t stream,
                                                           std::chrono::milliseconds deadline)
{
    std::unique_lock lock(m_mutex);
    const std::string key = Key(name, stream);
    // The predicate rechecks after each wake. A card on a socket path never gets a far end, so for
    // it FarEnd returns null only after the whole deadline. Close leaves far in place, so a far
    // end from an earlier open comes back at once.
    m_changed.wait_for(lock, deadline, [&] {
        const auto found = m_substreams.find(key);
        return found != m_substreams.end() && found->second.far;
    });
    const auto found = m_substreams.find(key);
    return found == m_substreams.end() ? nullptr : found->second.far;
}

void FakeRawMidiCards::Unplug(const std::string& name, bool hangUpUnseen)
{
    std::lock_guard lock(m_mutex);
    for (const auto stream : {SND_RAWMIDI_STREAM_INPUT, SND_RAWMIDI_STREAM_OUTPUT}) {
        // operator[] makes the entry even for a substream never opened, so a later open of that
        // name fails with -ENODEV.
        Substream& substream = m_substreams[Key(name, stream)];
        substream.gone = true;
        substream.hangUpUnseen = hangUpUnseen;
        if (substream.far)
            substream.far->Close();
    }
}

int FakeRawMidiCards::CallCount(const std::string& function)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_calls.find(function);
    return found == m_calls.end() ? 0 : found->second;
}

bool FakeRawMidiCards::WaitForCalls(const std::string& function, int count, std::chrono::milliseconds deadline)
{
    std::unique_lock lock(m_mutex);
    // m_calls[function] adds a zero entry for a name not yet called, which CallCount reads as 0
    // anyway. Each Count wakes this wait.
    return m_changed.wait_for(lock, deadline, [&] { return m_calls[function] >= count; });
}

void FakeRawMidiCards::Count(const char* function)
{
    {
        std::lock_guard lock(m_mutex);
        ++m_calls[function];
    }
    // Notified after the lock is released, so a woken waiter can take it at once.
    m_changed.notify_all();
}

void FakeRawMidiCards::LoadFromEnvironment()
{
    // Runs once, with the caller holding m_mutex. With the variable unset or empty there are no
    // cards. The error_code overloads keep iteration errors from throwing: the list is then empty
    // or partial.
    if (m_loaded)
        return;
    m_loaded = true;
    const char* folder = std::getenv("FAKE_RAWMIDI_SOCKETS");
    if (!folder || !*folder)
        return;
    std::vector<std::filesystem::path> sockets;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_socket(error))
            sockets.push_back(entry.path());
    // Sorting by path makes numbering stable: with sockets "a" and "b", card 0 is "a" and card 1
    // is "b", each with device 0 named after its file.
    std::sort(sockets.begin(), sockets.end());
    for (const auto& path : sockets) {
        const std::string name = path.filename().string();
        FakeRawMidiCard card;
        card.number = static_cast<int>(m_cards.size());
        card.devices.push_back({0, name, {name}, {name}});
        card.socketPath = path.string();
        m_cards.push_back(std::move(card));
    }
}

const FakeRawMidiCard* FakeRawMidiCards::FindCard(int card) const
{
    for (const auto& entry : m_cards)
        if (entry.number == card)
            return &entry;
    return nullptr;
}

const FakeRawMidiDevice* FakeRawMidiCards::FindDevice(int card, int device) const
{
    const FakeRawMidiCard* entry = FindCard(card);
    if (!entry)
        return nullptr;
    for (const auto& candidate : entry->devices)
        if (candidate.number == device)
            return &candidate;
    return nullptr;
}

// The scan runs in stored order, which SetCards and loading keep ascending, so starting from -1
// gives the lowest card.
int FakeRawMidiCards::NextCard(int card)
{
    std::lock_guard lock(m_mutex);
    LoadFromEnvironment();
    for (const auto& entry : m_cards)
        if (entry.number > card)
            return entry.number;
    return -1;
}

int FakeRawMidiCards::OpenControl(int card)
{
    std::lock_guard lock(m_mutex);
    LoadFromEnvironment();
    const FakeRawMidiCard* entry = FindCard(card);
    if (!entry)
        return -ENOENT;
    return entry->opens ? 0 : -EACCES;
}

int FakeRawMidiCards::NextDevice(int card, int device)
{
    std::lock_guard lock(m_mutex);
    const FakeRawMidiCard* entry = FindCard(card);
    if (!entry)
        return -1;
    int next = -1;
    // Devices need not be stored in order: the smallest number above device is chosen.
    for (const auto& candidate : entry->devices)
        if (candidate.number > device && (next < 0 || candidate.number < next))
            next = candidate.number;
    return next;
}

int FakeRawMidiCards::Info(int card, int device, snd_rawmidi_stream_t stream, unsigned subdevice,
                           std::string& name, std::string& subdeviceName, unsigned& count)
{
    std::lock_guard lock(m_mutex);
    const FakeRawMidiDevice* entry = FindDevice(card, device);
    if (!entry)
        return -ENXIO;
    // The count is the size of the chosen stream's list, e.g. inputs {"a","b"} give 2; an index
    // past the list is -ENXIO.
    const auto& subdevices = stream == SND_RAWMIDI_STREAM_OUTPUT ? entry->outputs : entry->inputs;
    if (subdevice >= subdevices.size())
        return -ENXIO;
    name = entry->name;
    subdeviceName = subdevices[subdevice];
    count = static_cast<unsigned>(subdevices.size());
    return 0;
}

int FakeRawMidiCards::Open(const std::string& name, snd_rawmidi_stream_t stream, Opened& opened)
{
    {
        std::lock_guard lock(m_mutex);
        LoadFromEnvironment();
        int card = 0;
        int device = 0;
        int subdevice = 0;
        if (!ParseName(name, card, device, subdevice))
            return -EINVAL;
        const FakeRawMidiDevice* entry = FindDevice(card, device);
        const auto* subdevices = entry ? (stream == SND_RAWMIDI_STREAM_OUTPUT ? &entry->outputs : &entry->inputs) : nullptr;
        // Checks run in this order: a malformed name gives -EINVAL, an unknown card, device or
        // subdevice -ENOENT, an unplugged one -ENODEV, and one already open under this key -EBUSY.
        if (!subdevices || subdevice < 0 || static_cast<std::size_t>(subdevice) >= subdevices->size())
            return -ENOENT;
        const std::string key = Key(name, stream);
        Substream& substream = m_substreams[key];
        if (substream.gone)
            return -ENODEV;
        if (substream.open)
            return -EBUSY;
        // Cannot be null here, since FindDevice found a device on this card.
        const FakeRawMidiCard& owner = *FindCard(card);
        if (owner.socketPath.empty()) {
            int fds[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
                return -errno;
            // Only the driver's end is made non-blocking; the far end stays blocking for Send and
            // Take.
            SetNonBlocking(fds[0]);
            // A small kernel buffer, so that a device which stops taking
            // bytes is met soon and long writes are taken in parts.
            const int size = kOutputBufferSize;
            ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
            opened.fd = fds[0];
            substream.far = std::make_shared<FakeRawMidiFarEnd>(fds[1]);
        } else {
            // When the other direction of this name is open on a socket card, its connection is
            // duplicated, so both directions share one stream to the listener.
            const Substream& other = m_substreams[Key(name, stream == SND_RAWMIDI_STREAM_OUTPUT
                                                                ? SND_RAWMIDI_STREAM_INPUT
                                                                : SND_RAWMIDI_STREAM_OUTPUT)];
            opened.fd = Connect(owner, other.open ? other.driverFd : -1);
            if (opened.fd < 0)
                return -ENODEV;
        }
        substream.open = true;
        // Recording the descriptor lets Close tell the current open from a stale handle.
        substream.driverFd = opened.fd;
        opened.card = card;
        opened.key = key;
        opened.output = stream == SND_RAWMIDI_STREAM_OUTPUT;
    }
    // FarEnd waiters are woken after the lock is released, and they recheck for the new far end.
    m_changed.notify_all();
    return 0;
}

// Both directions of a card on a socket share its one connection.
int FakeRawMidiCards::Connect(const FakeRawMidiCard& card, int sharedFd)
{
    // The duplicate is a separate descriptor on the same connection, so closing one direction
    // leaves the other's connection open. The two share status flags, which are already
    // non-blocking.
    if (sharedFd >= 0)
        return ::fcntl(sharedFd, F_DUPFD_CLOEXEC, 0);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for the terminating NUL in sun_path; the zeroed address supplies it
    // after copy.
    if (fd < 0 || card.socketPath.size() >= sizeof address.sun_path) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    card.socketPath.copy(address.sun_path, card.socketPath.size());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    SetNonBlocking(fd);
    return fd;
}

void FakeRawMidiCards::Close(const Opened& opened)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_substreams.find(opened.key);
    // State is cleared only when the descriptor matches the one recorded at open, but the
    // descriptor is closed either way.
    if (found != m_substreams.end() && found->second.driverFd == opened.fd) {
        found->second.open = false;
        found->second.driverFd = -1;
    }
    ::close(opened.fd);
}

void FakeRawMidiCards::Drop(const Opened& opened)
{
    // The shared_ptr is copied under the lock and drained outside it, so Discard's own mutex is
    // never taken while m_mutex is held. The far end also stays alive if SetCards clears the map
    // meanwhile.
    std::shared_ptr<FakeRawMidiFarEnd> far;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_substreams.find(opened.key);
        if (found != m_substreams.end())
            far = found->second.far;
    }
    // The kernel throws away what it still holds for the device.
    if (far)
        far->Discard();
}

bool FakeRawMidiCards::ShowsHangUp(const Opened& opened)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_substreams.find(opened.key);
    // An unknown substream shows its hang-up. Only Unplug with hangUpUnseen hides it.
    return found == m_substreams.end() || !found->second.hangUpUnseen;
}
