#include "platform/midi/CLoopbackSocketLink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/midi/CLoopbackMidiPair.h"

// The socket and a pipe that wakes the reader when the link goes away. The
// host-bytes handler holds it too, so a write in progress never meets a closed fd.
struct CLoopbackSocketLink::Connection
{
    int socket = -1;
    int wake[2] = {-1, -1};

    ~Connection()
    {
        for (int fd : {socket, wake[0], wake[1]})
            if (fd >= 0)
                ::close(fd);
    }

    bool WriteAll(const std::uint8_t* bytes, std::size_t length) const
    {
        while (length > 0) {
            const ssize_t written = ::send(socket, bytes, length, MSG_NOSIGNAL);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            bytes += written;
            length -= static_cast<std::size_t>(written);
        }
        return true;
    }
};

CLoopbackSocketLink::CLoopbackSocketLink(const std::string& path, std::shared_ptr<CLoopbackMidiPair> pair)
    : m_pair(std::move(pair))
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    auto connection = std::make_shared<Connection>();
    connection->socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection->socket < 0 || ::pipe2(connection->wake, O_CLOEXEC) != 0)
        return;
    if (::connect(connection->socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return;
    m_connection = std::move(connection);

    std::weak_ptr<CLoopbackMidiPair> weakPair = m_pair;
    m_pair->SetHostBytesHandler([connection = m_connection, weakPair](const std::uint8_t* bytes, std::size_t length) {
        if (!connection->WriteAll(bytes, length)) {
            if (auto pair = weakPair.lock())
                pair->Vanish();
        }
    });
    m_reader = std::thread([this] { ReadLoop(); });
}

CLoopbackSocketLink::~CLoopbackSocketLink()
{
    if (m_reader.joinable()) {
        const char byte = 0;
        [[maybe_unused]] ssize_t ignored = ::write(m_connection->wake[1], &byte, 1);
        m_reader.join();
    }
    if (m_connection) {
        m_pair->SetHostBytesHandler(nullptr);
        ::shutdown(m_connection->socket, SHUT_RDWR);
    }
}

void CLoopbackSocketLink::ReadLoop()
{
    std::uint8_t buffer[4096];
    for (;;) {
        pollfd fds[2] = {{m_connection->socket, POLLIN, 0}, {m_connection->wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents)
            return;  // the link is going away; the pair is not lost because of that
        const ssize_t count = ::recv(m_connection->socket, buffer, sizeof(buffer), 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        m_pair->SendToHost(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(count)));
    }
    m_pair->Vanish();
}
