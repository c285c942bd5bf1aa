/*
 * Plays the far end of a loopback socket device in a test. It owns a Unix-socket listener and at
 * most one accepted connection. Accept must succeed before Send or Receive are useful, and Close,
 * also run by the destructor, ends both the connection and the listener.
 */
#include "tests/support/LoopbackSocketServer.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackSocketServer::LoopbackSocketServer(const std::string& folder, const std::string& name)
    : m_listener(folder + "/" + name, 4)
{
}

LoopbackSocketServer::~LoopbackSocketServer()
{
    Close();
}

bool LoopbackSocketServer::Accept(std::chrono::milliseconds deadline)
{
    if (!m_listener.IsListening())
        return false;
    pollfd fd{m_listener.Descriptor(), POLLIN, 0};
    // Zero means the deadline passed and a negative value means poll failed; both give false with
    // nothing accepted.
    if (::poll(&fd, 1, static_cast<int>(deadline.count())) <= 0)
        return false;
    m_connection = ::accept4(m_listener.Descriptor(), nullptr, nullptr, SOCK_CLOEXEC);
    return m_connection >= 0;
}

bool LoopbackSocketServer::Send(const std::vector<std::uint8_t>& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return rather than SIGPIPE. A partial
        // send loops on the rest, and EINTR retries.
        const ssize_t n = ::send(m_connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::vector<std::uint8_t> LoopbackSocketServer::Receive(std::size_t count, std::chrono::milliseconds deadline)
{
    std::vector<std::uint8_t> bytes;
    // One deadline covers the whole read; each wait gets only what is left of it.
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (bytes.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd fd{m_connection, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            break;
        std::uint8_t buffer[64 * 1024];
        // Reads at most what is still wanted, so bytes beyond count stay in the socket. Timeout,
        // end of stream or an error returns what came so far.
        const ssize_t n = ::recv(m_connection, buffer, std::min(sizeof(buffer), count - bytes.size()), 0);
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

void LoopbackSocketServer::Close()
{
    // Resetting to -1 lets Close run again from the destructor without closing twice.
    if (m_connection >= 0) {
        ::close(m_connection);
        m_connection = -1;
    }
    m_listener.Close();
}
