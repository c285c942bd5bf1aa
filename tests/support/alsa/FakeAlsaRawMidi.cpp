// The alsa-lib calls of the ALSA MIDI driver, with alsa-lib's own
// signatures, answered by FakeRawMidiCards instead of the kernel. Linked into
// a test binary in place of alsa-lib, or preloaded in front of it.

#include "tests/support/alsa/FakeRawMidiCards.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// Only the card number parsed from "hw:N" is kept; every later control call passes it back to the
// cards.
struct _snd_ctl
{
    int card = 0;
};

struct _snd_rawmidi
{
    // Filled by FakeRawMidiCards::Open; snd_rawmidi_close hands it back to FakeRawMidiCards::Close
    // before freeing the handle.
    FakeRawMidiCards::Opened opened;
};

// Carries the query in (device, subdevice, stream, from the setters) and the answer out (names and
// subdevice count, from snd_ctl_rawmidi_info).
struct _snd_rawmidi_info
{
    unsigned device = 0;
    unsigned subdevice = 0;
    snd_rawmidi_stream_t stream = SND_RAWMIDI_STREAM_OUTPUT;
    unsigned subdevices = 0;
    std::string name;
    std::string subdeviceName;
};

struct _snd_rawmidi_params
{
    std::size_t bufferSize = 0;
};

struct _snd_rawmidi_status
{
    std::size_t avail = 0;
};

namespace {

// Every entry point goes through here, so each call is counted under its function's name for
// CallCount and WaitForCalls: a test can wait for "snd_rawmidi_read" to reach 2.
FakeRawMidiCards& Cards(const char* function)
{
    FakeRawMidiCards& cards = FakeRawMidiCards::Get();
    cards.Count(function);
    return cards;
}

// Nothrow new lets a failed allocation come back as -ENOMEM instead of an exception crossing the C
// interface.
template <typename T>
int Allocate(T** object)
{
    *object = new (std::nothrow) T;
    return *object ? 0 : -ENOMEM;
}

// The driver's end of a socket: bytes, -EAGAIN, or -ENODEV once the device is gone.
ssize_t Transferred(ssize_t count)
{
    if (count >= 0)
        return count;
    // -EINTR is passed through with -EAGAIN. Any other errno, such as EPIPE or ECONNRESET after
    // the far end closed, becomes -ENODEV.
    if (errno == EAGAIN || errno == EINTR)
        return -errno;
    return -ENODEV;
}

} // namespace

extern "C" {

// Starting from *card (-1 at the first call), this yields the next higher card number, or -1 when
// none is left.
int snd_card_next(int* card)
{
    if (!card)
        return -EINVAL;
    *card = Cards(__func__).NextCard(*card);
    return 0;
}

// Only "hw:N" names are accepted. The card must exist (-ENOENT) and be set to open (-EACCES)
// before a handle is allocated.
int snd_ctl_open(snd_ctl_t** ctl, const char* name, int /*mode*/)
{
    int card = -1;
    if (!ctl || !name || std::sscanf(name, "hw:%d", &card) != 1)
        return -EINVAL;
    const int error = Cards(__func__).OpenControl(card);
    if (error < 0)
        return error;
    if (Allocate(ctl) < 0)
        return -ENOMEM;
    (*ctl)->card = card;
    return 0;
}

int snd_ctl_close(snd_ctl_t* ctl)
{
    Cards(__func__);
    delete ctl;
    return 0;
}

// Walks devices as snd_card_next walks cards: the next higher device number of ctl's card, -1 at
// the end.
int snd_ctl_rawmidi_next_device(snd_ctl_t* ctl, int* device)
{
    *device = Cards(__func__).NextDevice(ctl->card, *device);
    return 0;
}

int snd_ctl_rawmidi_info(snd_ctl_t* ctl, snd_rawmidi_info_t* info)
{
    return Cards(__func__).Info(ctl->card, static_cast<int>(info->device), info->stream, info->subdevice,
                                info->name, info->subdeviceName, info->subdevices);
}

int snd_rawmidi_info_malloc(snd_rawmidi_info_t** ptr) { return Allocate(ptr); }
void snd_rawmidi_info_free(snd_rawmidi_info_t* obj) { delete obj; }
void snd_rawmidi_info_set_device(snd_rawmidi_info_t* obj, unsigned int val) { obj->device = val; }
void snd_rawmidi_info_set_subdevice(snd_rawmidi_info_t* obj, unsigned int val) { obj->subdevice = val; }
void snd_rawmidi_info_set_stream(snd_rawmidi_info_t* obj, snd_rawmidi_stream_t val) { obj->stream = val; }
unsigned int snd_rawmidi_info_get_subdevices_count(const snd_rawmidi_info_t* obj) { return obj->subdevices; }
const char* snd_rawmidi_info_get_name(const snd_rawmidi_info_t* obj) { return obj->name.c_str(); }
const char* snd_rawmidi_info_get_subdevice_name(const snd_rawmidi_info_t* obj) { return obj->subdeviceName.c_str(); }

// Input is opened before output, and a failed output open closes the input again, so a failed call
// leaves neither substream open. Handles are allocated only after both opens succeed.
int snd_rawmidi_open(snd_rawmidi_t** in_rmidi, snd_rawmidi_t** out_rmidi, const char* name, int /*mode*/)
{
    if ((!in_rmidi && !out_rmidi) || !name)
        return -EINVAL;
    FakeRawMidiCards& cards = Cards(__func__);
    FakeRawMidiCards::Opened input;
    FakeRawMidiCards::Opened output;
    if (in_rmidi) {
        if (const int error = cards.Open(name, SND_RAWMIDI_STREAM_INPUT, input); error < 0)
            return error;
    }
    if (out_rmidi) {
        if (const int error = cards.Open(name, SND_RAWMIDI_STREAM_OUTPUT, output); error < 0) {
            if (in_rmidi)
                cards.Close(input);
            return error;
        }
    }
    if (in_rmidi)
        *in_rmidi = new _snd_rawmidi{input};
    if (out_rmidi)
        *out_rmidi = new _snd_rawmidi{output};
    return 0;
}

int snd_rawmidi_close(snd_rawmidi_t* rmidi)
{
    Cards(__func__).Close(rmidi->opened);
    delete rmidi;
    return 0;
}

int snd_rawmidi_poll_descriptors_count(snd_rawmidi_t* /*rmidi*/)
{
    Cards(__func__);
    return 1;
}

int snd_rawmidi_poll_descriptors(snd_rawmidi_t* rmidi, struct pollfd* pfds, unsigned int space)
{
    Cards(__func__);
    if (space < 1)
        return 0;
    // An output handle waits for room in the socket's send buffer, an input handle for bytes to
    // read.
    pfds[0] = {rmidi->opened.fd, static_cast<short>(rmidi->opened.output ? POLLOUT : POLLIN), 0};
    return 1;
}

int snd_rawmidi_poll_descriptors_revents(snd_rawmidi_t* rawmidi, struct pollfd* pfds, unsigned int nfds,
                                         unsigned short* revent)
{
    FakeRawMidiCards& cards = Cards(__func__);
    if (nfds < 1 || !revent)
        return -EINVAL;
    // Only the first descriptor counts, since snd_rawmidi_poll_descriptors hands out one.
    unsigned short events = static_cast<unsigned short>(pfds[0].revents);
    // A socket whose far end closed reads as an unplugged USB device does,
    // unless the device is to go unseen until the read.
    if (events & (POLLHUP | POLLRDHUP | POLLERR))
        events = cards.ShowsHangUp(rawmidi->opened) ? POLLERR | POLLHUP
                                                    : (rawmidi->opened.output ? POLLOUT : POLLIN);
    *revent = events;
    return 0;
}

ssize_t snd_rawmidi_read(snd_rawmidi_t* rmidi, void* buffer, size_t size)
{
    Cards(__func__);
    const ssize_t count = ::recv(rmidi->opened.fd, buffer, size, MSG_DONTWAIT);
    // A zero-byte recv for a nonzero size means the far end closed, which reads as an unplugged
    // device. A zero-size request simply returns 0, and an empty socket gives -EAGAIN.
    return count == 0 && size > 0 ? -ENODEV : Transferred(count);
}

ssize_t snd_rawmidi_write(snd_rawmidi_t* rmidi, const void* buffer, size_t size)
{
    Cards(__func__);
    // MSG_NOSIGNAL keeps a write to a closed far end from raising SIGPIPE. The write fails with
    // EPIPE and comes back as -ENODEV.
    return Transferred(::send(rmidi->opened.fd, buffer, size, MSG_DONTWAIT | MSG_NOSIGNAL));
}

int snd_rawmidi_drop(snd_rawmidi_t* rmidi)
{
    // Empties the far end's receive queue, so bytes the test had not yet taken are lost.
    Cards(__func__).Drop(rmidi->opened);
    return 0;
}

int snd_rawmidi_params_malloc(snd_rawmidi_params_t** ptr) { return Allocate(ptr); }
void snd_rawmidi_params_free(snd_rawmidi_params_t* obj) { delete obj; }

int snd_rawmidi_params_current(snd_rawmidi_t* /*rmidi*/, snd_rawmidi_params_t* params)
{
    Cards(__func__);
    // The same size is set as SO_SNDBUF on the driver's end of a socket pair.
    params->bufferSize = FakeRawMidiCards::kOutputBufferSize;
    return 0;
}

size_t snd_rawmidi_params_get_buffer_size(const snd_rawmidi_params_t* params) { return params->bufferSize; }

int snd_rawmidi_status_malloc(snd_rawmidi_status_t** ptr) { return Allocate(ptr); }
void snd_rawmidi_status_free(snd_rawmidi_status_t* obj) { delete obj; }

// Room in the output buffer: none while the device has not taken everything
// written (the socket charges unread bytes to the writer).
int snd_rawmidi_status(snd_rawmidi_t* rmidi, snd_rawmidi_status_t* status)
{
    Cards(__func__);
    int queued = 0;
    if (::ioctl(rmidi->opened.fd, SIOCOUTQ, &queued) != 0)
        return -ENODEV;
    const std::size_t size = FakeRawMidiCards::kOutputBufferSize;
    // The queue is clamped to the buffer size so avail never wraps: 100 queued bytes give 3996,
    // 5000 give 0, and none gives 4096.
    const std::size_t pending = queued > 0 ? std::min<std::size_t>(static_cast<std::size_t>(queued), size) : 0;
    status->avail = size - pending;
    return 0;
}

size_t snd_rawmidi_status_get_avail(const snd_rawmidi_status_t* obj) { return obj->avail; }

} // extern "C"
