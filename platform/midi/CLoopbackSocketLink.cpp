/*
 * Connects to a listening Unix stream socket and joins it to a loopback MIDI pair. Bytes the pair
 * sends to the far end go through handlers installed on the pair, which write to the non-blocking
 * socket. A reader thread polls the socket and forwards incoming bytes to the pair. The Connection
 * is shared by the link and by every handler lambda, so its fd stays open until the last copy is
 * released. A write failure or the far end closing makes the pair vanish. A timeout is reported
 * instead, and a cancelled write is ignored.
 */
#include "platform/midi/CLoopbackSocketLink.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/midi/CLoopbackMidiPair.h"
#include "platform/midi/CWakePipe.h"
#include "platform/midi/LogExceptions.h"

// The socket, a pipe that wakes the reader when the link goes away and one
// that cancels a write. The host-bytes handler holds it too, so a write in
// progress never meets a closed fd. The socket is non-blocking: a far end that
// stops reading leaves the writer in poll, where a cancel reaches it.
struct CLoopbackSocketLink::Connection
{
    // kCancelled comes from the flag or from the cancel pipe; kTimedOut comes only when the socket
    // would block past the deadline.
    enum class EWrite { kDone, kFailed, kCancelled, kTimedOut };

    int socket = -1;
    CWakePipe readerWake;
    CWakePipe writeCancel;
    std::atomic<bool> cancelled{false};

    ~Connection()
    {
        if (socket >= 0)
            ::close(socket);
    }

    // Every byte within the output's write deadline, or kTimedOut.
    EWrite WriteAll(const std::uint8_t* bytes, std::size_t length) const
    {
        // One deadline covers the whole message, so a far end that takes a few bytes at a time
        // still ends at kWriteDeadline after the call.
        const auto deadline = std::chrono::steady_clock::now() + CMidiOutputDevice::kWriteDeadline;
        while (length > 0) {
            if (cancelled)
                return EWrite::kCancelled;
            const ssize_t written = ::send(socket, bytes, length, MSG_NOSIGNAL);
            if (written > 0) {
                bytes += written;
                length -= static_cast<std::size_t>(written);
                continue;
            }
            if (written < 0 && errno == EINTR)
                continue;
            // A zero-byte send with bytes left, or any error other than would-block, ends the
            // write as a failure.
            if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                return EWrite::kFailed;
            // Rounding up turns, say, 0.4 ms left into a 1 ms poll instead of a 0 ms one;
            // kTimedOut needs nothing left at all.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return EWrite::kTimedOut;
            pollfd fds[2] = {{socket, POLLOUT, 0}, {writeCancel.ReadEnd(), POLLIN, 0}};
            // An interrupted poll falls through and the loop retries the send.
            if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR)
                return EWrite::kFailed;
            // Any event on the cancel pipe, error included, counts as a cancel.
            if (fds[1].revents)
                return EWrite::kCancelled;
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
                return EWrite::kFailed;
        }
        return EWrite::kDone;
    }

    // What the socket takes without waiting; none on any failure, which
    // WriteAll then meets.
    std::size_t WriteNow(const std::uint8_t* bytes, std::size_t length) const
    {
        if (cancelled)
            return 0;
        // MSG_DONTWAIT never blocks; of 10 bytes with room for 3, it returns 3.
        const ssize_t written = ::send(socket, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        return written > 0 ? static_cast<std::size_t>(written) : 0;
    }

    void Cancel(bool cancel)
    {
        // Clearing drains the pipe so the next WriteAll's poll does not meet a stale wake.
        cancelled = cancel;
        if (cancel)
            writeCancel.Wake();
        else
            writeCancel.Drain();
    }
};

CLoopbackSocketLink::CLoopbackSocketLink(const std::string& path, std::shared_ptr<CLoopbackMidiPair> pair)
    : m_pair(std::move(pair))
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating NUL; on failure m_connection stays null and
    // IsConnected is false.
    if (path.size() >= sizeof(address.sun_path))
        return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    auto connection = std::make_shared<Connection>();
    connection->socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // On any failure the local Connection is destroyed, which closes the socket.
    if (connection->socket < 0 || !connection->readerWake.IsOk() || !connection->writeCancel.IsOk())
        return;
    if (::connect(connection->socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return;
    // connect runs on a blocking socket; only later sends and receives are non-blocking.
    const int flags = ::fcntl(connection->socket, F_GETFL);
    if (flags < 0 || ::fcntl(connection->socket, F_SETFL, flags | O_NONBLOCK) != 0)
        return;
    // Stored only once fully set up, so IsConnected means a connected, non-blocking socket.
    m_connection = std::move(connection);

    // The handler holds the pair only weakly; once the pair is gone, lock fails and a failed write
    // reports nothing.
    std::weak_ptr<CLoopbackMidiPair> weakPair = m_pair;
    m_pair->SetHostBytesHandler([connection = m_connection, weakPair](const std::uint8_t* bytes, std::size_t length) {
        // A cancelled write is our own close, not a lost device.
        const Connection::EWrite result = connection->WriteAll(bytes, length);
        if (result == Connection::EWrite::kFailed) {
            if (auto pair = weakPair.lock())
                pair->Vanish();
        } else if (result == Connection::EWrite::kTimedOut) {
            if (auto pair = weakPair.lock())
                pair->ReportWriteTimedOut();
        }
    });
    m_pair->SetHostBytesNowHandler([connection = m_connection](const std::uint8_t* bytes, std::size_t length) {
        return connection->WriteNow(bytes, length);
    });
    m_pair->SetWriteCancelHandler([connection = m_connection](bool cancel) { connection->Cancel(cancel); });
    // Started last, after the handlers are set; it uses this, so the destructor must join it.
    m_reader = std::thread([this] {
        pthread_setname_np(pthread_self(), kReaderThreadName);
        CallLoggingExceptions("MIDI socket link", [this] { ReadLoop(); });
    });
}

CLoopbackSocketLink::~CLoopbackSocketLink()
{
    if (m_reader.joinable()) {
        // Waking the pipe ends ReadLoop's unbounded poll even when the far end is silent.
        m_connection->readerWake.Wake();
        m_reader.join();
    }
    if (m_connection) {
        // Handlers are cleared after the join; a lambda still running keeps the Connection alive,
        // and shutdown makes its sends fail rather than block.
        m_pair->SetHostBytesHandler(nullptr);
        m_pair->SetHostBytesNowHandler(nullptr);
        m_pair->SetWriteCancelHandler(nullptr);
        ::shutdown(m_connection->socket, SHUT_RDWR);
    }
}

void CLoopbackSocketLink::ReadLoop()
{
    std::uint8_t buffer[4096];
    for (;;) {
        // The timeout is infinite: only data, a hangup or the wake pipe end the wait.
        pollfd fds[2] = {{m_connection->socket, POLLIN, 0}, {m_connection->readerWake.ReadEnd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Checked before recv, so a wake wins even when data is waiting too.
        if (fds[1].revents)
            return;  // the link is going away; the pair is not lost because of that
        const ssize_t count = ::recv(m_connection->socket, buffer, sizeof(buffer), 0);
        // A would-block after readiness is retried.
        if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        // Zero is the far end closing in order; that, like a read error, ends in Vanish.
        if (count <= 0)
            break;
        m_pair->SendToHostAtOnce(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(count)));
    }
    // Reached on a poll or read error or on the far end closing, never on a wake.
    m_pair->Vanish();
}
