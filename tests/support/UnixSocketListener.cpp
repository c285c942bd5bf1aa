#include "tests/support/UnixSocketListener.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// False when the path does not fit a socket address.
bool AddressOf(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The abstract names (Linux: a socket name that begins with a NUL and has
// no file) that a probe binds its socket to: this, the process and a count.
constexpr char kProbeNamePrefix[] = "brevint-console-probe.";
constexpr std::size_t kProbeNamePrefixLength = sizeof(kProbeNamePrefix) - 1;

// Binds the socket to a probe's name, of its own in the system; false when
// it could not, and the probe then goes unmarked.
bool BindAsProbe(int socket)
{
    static std::atomic<unsigned> probes{0};
    const std::string name = kProbeNamePrefix + std::to_string(::getpid()) + "." + std::to_string(probes++);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (1 + name.size() > sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return ::bind(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

bool IsProbeName(const sockaddr_un& address, socklen_t length)
{
    return length >= offsetof(sockaddr_un, sun_path) + 1 + kProbeNamePrefixLength && address.sun_path[0] == '\0'
           && std::memcmp(address.sun_path + 1, kProbeNamePrefix, kProbeNamePrefixLength) == 0;
}

} // namespace

CUnixSocketListener::CUnixSocketListener(std::string path, int backlog)
    : m_path(std::move(path))
{
    if (Listen(backlog)) {
        m_state = EState::kListening;
        return;
    }
    if (errno != EADDRINUSE)
        return;
    switch (Probe()) {
    case EProbe::kListens:
        m_state = EState::kInUse;
        return;
    case EProbe::kNobody:
        // A socket left behind: nobody would ever answer on it.
        ::unlink(m_path.c_str());
        if (Listen(backlog))
            m_state = EState::kListening;
        return;
    case EProbe::kUnknown:
        return;
    }
}

CUnixSocketListener::~CUnixSocketListener()
{
    Close();
}

bool CUnixSocketListener::Listen(int backlog)
{
    sockaddr_un address;
    if (!AddressOf(m_path, address)) {
        errno = ENAMETOOLONG;
        return false;
    }
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    struct stat made{};
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        const int error = errno;
        ::close(socket);
        errno = error;
        return false;
    }
    if (::listen(socket, backlog) != 0 || ::lstat(m_path.c_str(), &made) != 0) {
        const int error = errno;
        ::close(socket);
        ::unlink(m_path.c_str());
        errno = error;
        return false;
    }
    m_socket = socket;
    m_device = made.st_dev;
    m_inode = made.st_ino;
    return true;
}

CUnixSocketListener::EProbe CUnixSocketListener::Probe() const
{
    struct stat file{};
    sockaddr_un address;
    if (::lstat(m_path.c_str(), &file) != 0 || !S_ISSOCK(file.st_mode) || !AddressOf(m_path, address))
        return EProbe::kUnknown;
    // Not blocking: a listener whose queue of connections is full is still one.
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0)
        return EProbe::kUnknown;
    BindAsProbe(probe);
    const int connected = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    const int error = errno;
    ::close(probe);
    if (connected == 0 || error == EAGAIN || error == EINPROGRESS)
        return EProbe::kListens;
    return error == ECONNREFUSED ? EProbe::kNobody : EProbe::kUnknown;
}

int CUnixSocketListener::Accept()
{
    sockaddr_un peer{};
    socklen_t length = sizeof(peer);
    const int connection = ::accept4(m_socket, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (connection >= 0 && IsProbeName(peer, length)) {
        ::close(connection);
        errno = EAGAIN;
        return -1;
    }
    return connection;
}

void CUnixSocketListener::Close()
{
    if (m_socket < 0)
        return;
    ::close(m_socket);
    m_socket = -1;
    struct stat file{};
    if (::lstat(m_path.c_str(), &file) == 0 && S_ISSOCK(file.st_mode) && file.st_dev == m_device
        && file.st_ino == m_inode)
        ::unlink(m_path.c_str());
}
