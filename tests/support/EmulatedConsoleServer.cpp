/*
 * Serves the emulated console to one connection at a time: Start spawns a thread whose Run loop
 * polls the listener, and Serve handles each accepted connection until it ends. Serve feeds the
 * received bytes through a MIDI parser into CSink, which records each complete system-exclusive
 * message and each real-time byte and hands it to the console. It then sends the replies the
 * console has made due. The console is touched only under m_consoleMutex, which Serve releases
 * around each poll and each send so that accessors on other threads can read the card; the record
 * has its own m_mutex.
 */
#include "tests/support/EmulatedConsoleServer.h"

#include "platform/midi/CMidiParser.h"

#include <cerrno>
#include <chrono>

#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Loops because send may write only part of the buffer. MSG_NOSIGNAL makes a closed peer return an
// error instead of raising SIGPIPE. Returns false on an error or a zero return, leaving the rest
// unsent.
bool SendAll(int connection, const Bytes& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

class CEmulatedConsoleServer::CSink : public CMidiParser::CSink
{
public:
    CSink(CEmulatedConsoleServer& server, CEmulatedConsole& console) : m_server(server), m_console(console) {}
    void OnShortMessage(std::uint32_t message) override
    {
        // Only messages whose low byte is a real-time status (0xF8..0xFF) are recorded and passed
        // on; any other short message is dropped.
        if ((message & 0xFF) >= 0xF8) {
            m_server.Record(Bytes{static_cast<std::uint8_t>(message & 0xFF)});
            m_console.ReceiveRealTime(static_cast<std::uint8_t>(message & 0xFF), NowMicroseconds());
        }
    }
    void OnSysExData(const std::uint8_t* bytes, std::size_t length) override
    {
        // A system-exclusive message can arrive in several pieces, which accumulate here until
        // OnSysExEnd.
        m_message.insert(m_message.end(), bytes, bytes + length);
    }
    void OnSysExEnd(bool complete) override
    {
        // An incomplete message is neither recorded nor delivered. The buffer is cleared either
        // way, so the next message starts empty.
        if (complete) {
            m_server.Record(m_message);
            m_console.Receive(m_message, NowMicroseconds());
        }
        m_message.clear();
    }

private:
    CEmulatedConsoleServer& m_server;
    CEmulatedConsole& m_console;
    Bytes m_message;
};

std::uint64_t CEmulatedConsoleServer::NowMicroseconds()
{
    using namespace std::chrono;
    // Uses the steady clock, so times never go backwards; the epoch is arbitrary, so only
    // differences between values mean anything.
    return static_cast<std::uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

CEmulatedConsoleServer::CEmulatedConsoleServer(std::string path, CEmulatedConsoleConfig config,
                                               std::vector<CFaultRule> faults)
    : m_path(std::move(path))
    , m_console(std::move(config))
    , m_listener(m_path, 1)
{
    for (const CFaultRule& rule : faults)
        m_console.AddFault(rule);
}

CEmulatedConsoleServer::~CEmulatedConsoleServer()
{
    Stop();
}

void CEmulatedConsoleServer::Start()
{
    // Does nothing when the listener failed or a thread already runs. After Stop, a new thread
    // would exit at once, because m_stop is never reset.
    if (IsListening() && !m_thread.joinable())
        m_thread = std::thread([this] { Run(); });
}

void CEmulatedConsoleServer::Stop()
{
    // Run and Serve see the flag after their current poll (20 ms or 5 ms), unless a send is still
    // blocking.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<CEmulatedConsoleServer::CReceived> CEmulatedConsoleServer::Received() const
{
    std::lock_guard lock(m_mutex);
    return {m_received.begin(), m_received.end()};
}

std::vector<CEmulatedConsoleServer::CReceived> CEmulatedConsoleServer::ReceivedSince(std::size_t& next) const
{
    std::lock_guard lock(m_mutex);
    // `next` counts over every message ever recorded, and m_firstRecorded is the number dropped.
    // Example: 10 dropped, 5 held, next 3 gives from = max(3, 10) - 10 = 0, so all 5 held are
    // returned and next becomes 15.
    const std::size_t from = std::max(next, m_firstRecorded) - m_firstRecorded;
    next = m_firstRecorded + m_received.size();
    if (from >= m_received.size())
        return {};
    return {m_received.begin() + static_cast<std::ptrdiff_t>(from), m_received.end()};
}

std::size_t CEmulatedConsoleServer::ReceivedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_firstRecorded + m_received.size();
}

void CEmulatedConsoleServer::Record(Bytes message)
{
    std::lock_guard lock(m_mutex);
    m_recordedBytes += message.size();
    m_received.push_back({NowMicroseconds(), std::move(message)});
    // Drops the oldest messages until the kept bytes fit the limit, but keeps the newest, so one
    // message larger than the limit is still held.
    while (m_recordedBytes > m_recordLimit && m_received.size() > 1) {
        m_recordedBytes -= m_received.front().message.size();
        m_received.pop_front();
        ++m_firstRecorded;
    }
}

void CEmulatedConsoleServer::Run()
{
    // Named, so that a benchmark can leave the console's time out of the host's.
    pthread_setname_np(pthread_self(), kThreadName);
    while (!m_stop) {
        pollfd fd{m_listener.Descriptor(), POLLIN, 0};
        // The 20 ms timeout keeps m_stop checked; a timeout or a poll error just loops.
        if (::poll(&fd, 1, 20) <= 0)
            continue;
        // Another console's probe of the path is no connection of the program.
        const int connection = m_listener.Accept();
        if (connection < 0)
            continue;
        ++m_connections;
        // Blocks until this connection ends, so a later connection is not served until then.
        Serve(connection);
        ::close(connection);
    }
}

void CEmulatedConsoleServer::Serve(int connection)
{
    CEmulatedConsole& console = m_console;
    std::unique_lock hold(m_consoleMutex);
    // What was on its way to the program before stays unsent, as a
    // console's output while unplugged goes nowhere.
    console.DropPendingReplies();
    CSink sink(*this, console);
    CMidiParser parser;
    const int stopReadingAfter = console.Config().stopReadingAfter;
    while (!m_stop && !console.HasVanished()) {
        // A positive stopReadingAfter stops reading once that many console frames have been
        // counted. The count runs over all connections and is never reset. Zero or less keeps
        // reading.
        const bool reading =
            stopReadingAfter <= 0 || m_consoleFrames < static_cast<std::size_t>(stopReadingAfter);
        // Not reading, it still notices the host hanging up.
        pollfd fd{connection, static_cast<short>(reading ? POLLIN : 0), 0};
        // Unlocked while waiting, so accessors can take the lock; the 5 ms timeout keeps timed
        // replies and m_stop checked.
        hold.unlock();
        const int ready = ::poll(&fd, 1, 5);
        hold.lock();
        if (ready < 0 && errno != EINTR)
            break;
        // With no events requested, poll still reports a hang-up or error in revents, so a
        // connection that is not being read still ends when the host closes it.
        if (ready > 0 && !reading && (fd.revents & (POLLHUP | POLLERR)))
            break;
        if (ready > 0 && reading) {
            std::uint8_t buffer[4096];
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            // Zero means the host closed the connection.
            if (n <= 0)
                break;
            parser.Feed(buffer, static_cast<std::size_t>(n), sink);
            // Runs after every feed, so the console's log is emptied before it grows.
            KeepWhatWasLogged();
        }
        // Taken on every turn, even when nothing was read, so replies timed for later still go
        // out. The sending is done unlocked so a slow host does not hold accessors up.
        const std::vector<Bytes> replies = console.TakeReplies(NowMicroseconds());
        hold.unlock();
        bool sent = true;
        // The first failed send ends the connection, and the rest of this batch is lost.
        for (const Bytes& reply : replies)
            if (!(sent = SendAll(connection, reply)))
                break;
        hold.lock();
        if (!sent)
            break;
    }
    // A restored project whose end of data was answered is stored all the same.
    console.FinishStoring(NowMicroseconds());
}

void CEmulatedConsoleServer::KeepWhatWasLogged()
{
    // The log is cleared each time, so each call adds only the frames since the last call.
    m_consoleFrames += m_console.Log().size();
    m_badFrames += static_cast<int>(m_console.BadFrames().size());
    m_console.ClearLog();
    const CEmulatedFirmwareSide& firmware = m_console.Firmware();
    // Set only by a transfer that burned and finished; otherwise the value from an earlier
    // connection stays.
    if (firmware.HasBurned() && firmware.FinishCount() > 0)
        m_flashed = {firmware.AnnouncedVersionText(), firmware.Flash().size()};
}

std::map<std::string, Bytes> CEmulatedConsoleServer::RestoredArchives() const
{
    std::lock_guard hold(m_consoleMutex);
    return m_console.RestoredArchives();
}

CEmulatedConsoleServer::CFlashed CEmulatedConsoleServer::Flashed() const
{
    std::lock_guard hold(m_consoleMutex);
    return m_flashed;
}

CEmulatedConsoleConfig CEmulatedConsoleServer::LastCard() const
{
    std::lock_guard hold(m_consoleMutex);
    return m_console.Config();
}

void CEmulatedConsoleServer::ReadConsole(const std::function<void(const CEmulatedConsole&)>& read) const
{
    std::lock_guard hold(m_consoleMutex);
    // `read` runs with m_consoleMutex held, so it must not call this server's other locking
    // accessors: std::mutex is not recursive.
    read(m_console);
}

std::map<std::string, Bytes> CEmulatedConsoleServer::LastUploads() const
{
    std::lock_guard hold(m_consoleMutex);
    return m_console.UploadedFiles();
}
