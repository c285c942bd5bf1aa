#pragma once

#include <alsa/asoundlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One rawmidi device of a card: its input and output subdevices by name.
struct FakeRawMidiDevice
{
    int number = 0;
    std::string name;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
};

// One sound card. A card that does not open is listed by snd_card_next but
// refuses its control device. With socketPath set, opening a subdevice
// connects to that Unix stream socket (both directions share the connection)
// instead of making a socket pair whose far end a test drives.
struct FakeRawMidiCard
{
    int number = 0;
    std::vector<FakeRawMidiDevice> devices;
    bool opens = true;
    std::string socketPath;
};

// The device's side of one open substream: what the test sends is what the
// driver reads; what the driver writes, the test takes.
class FakeRawMidiFarEnd
{
public:
    explicit FakeRawMidiFarEnd(int fd) : m_fd(fd) {}
    ~FakeRawMidiFarEnd();
    FakeRawMidiFarEnd(const FakeRawMidiFarEnd&) = delete;
    FakeRawMidiFarEnd& operator=(const FakeRawMidiFarEnd&) = delete;

    // Bytes from the device to the driver.
    bool Send(const std::vector<std::uint8_t>& bytes);
    // Takes count bytes the driver wrote; returns what came before the deadline.
    std::vector<std::uint8_t> Take(std::size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // Whether the driver has read everything sent.
    bool AllReadByDriver() const;
    // Bytes the driver wrote that nobody took yet.
    std::size_t Untaken() const;
    // Throws away what the driver wrote and nobody took (the kernel's drop).
    void Discard();
    // The device goes away: the driver's end reads as unplugged.
    void Close();

private:
    mutable std::mutex m_mutex;
    int m_fd;
};

// The kernel's rawmidi cards as the alsa-lib calls of the ALSA driver see
// them, process-wide. Tests set the cards, then drive each opened substream
// through its far end. Preloaded in front of alsa-lib, the cards come from
// the folder FAKE_RAWMIDI_SOCKETS names: every socket there, in name order,
// is one card with one device of that name and one input and one output.
class FakeRawMidiCards
{
public:
    static FakeRawMidiCards& Get();

    // Replaces the cards; forgets every substream and call count.
    void SetCards(std::vector<FakeRawMidiCard> cards);
    // The far end of an open substream ("hw:0,0,1"), waiting for the open up to
    // the deadline; null when it was not opened by then.
    std::shared_ptr<FakeRawMidiFarEnd> FarEnd(const std::string& name, snd_rawmidi_stream_t stream,
                                              std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // The subdevice goes away in both directions: opens fail, open ones read as
    // unplugged. With hangUpUnseen, poll shows an open input only as readable,
    // as when the device goes between the poll and the read: the read fails.
    void Unplug(const std::string& name, bool hangUpUnseen = false);
    // How often the driver called the alsa-lib function of that name.
    int CallCount(const std::string& function);
    // Waits until the driver has called that function at least count times; false after the deadline.
    bool WaitForCalls(const std::string& function, int count,
                      std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // Bytes the kernel's output buffer holds, as snd_rawmidi_params reports it.
    static constexpr int kOutputBufferSize = 4096;

    // The alsa-lib side, for the calls themselves.
    struct Opened
    {
        int fd = -1;
        int card = 0;
        std::string key;  // "hw:C,D,S" and the stream
        bool output = false;
    };
    void Count(const char* function);
    int NextCard(int card);
    int OpenControl(int card);
    int NextDevice(int card, int device);
    // Fills the name, subdevice name and count; a negative error for none.
    int Info(int card, int device, snd_rawmidi_stream_t stream, unsigned subdevice, std::string& name,
             std::string& subdeviceName, unsigned& count);
    int Open(const std::string& name, snd_rawmidi_stream_t stream, Opened& opened);
    void Close(const Opened& opened);
    void Drop(const Opened& opened);
    // Whether poll shows the hang-up of that substream.
    bool ShowsHangUp(const Opened& opened);

private:
    struct Substream
    {
        bool open = false;
        bool gone = false;
        bool hangUpUnseen = false;
        int driverFd = -1;  // while open, not owned
        std::shared_ptr<FakeRawMidiFarEnd> far;
    };

    void LoadFromEnvironment();
    const FakeRawMidiCard* FindCard(int card) const;
    const FakeRawMidiDevice* FindDevice(int card, int device) const;
    int Connect(const FakeRawMidiCard& card, int sharedFd);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_loaded = false;
    std::vector<FakeRawMidiCard> m_cards;
    std::map<std::string, Substream> m_substreams;
    std::map<std::string, int> m_calls;
};
