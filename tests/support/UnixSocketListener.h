#pragma once

#include <string>

#include <sys/types.h>

// A listening Unix stream socket at a path, as a console behind a
// BREVINT_MIDI_LOOPBACK folder makes it. It never takes a path over from a
// console that is listening there: it probes the socket it finds by
// connecting to it and replaces only one nobody listens on (left by a
// console that ended without removing it). The probe's socket is bound to
// an abstract name that marks it, so that the console it reaches takes it
// for no connection of the program. At its end it removes the path only
// while the path is still the socket it made, so a console that started
// there since keeps its socket.
class CUnixSocketListener
{
public:
    enum class EState {
        kListening,
        kInUse,  // another listens on the path; nothing was changed there
        kFailed, // no socket could be made (the path is too long, or not a socket's)
    };

    CUnixSocketListener(std::string path, int backlog);
    ~CUnixSocketListener();
    CUnixSocketListener(const CUnixSocketListener&) = delete;
    CUnixSocketListener& operator=(const CUnixSocketListener&) = delete;

    // As the listener started.
    EState State() const { return m_state; }
    bool IsListening() const { return m_socket >= 0; }
    const std::string& Path() const { return m_path; }
    // The listening socket's descriptor; -1 when not listening.
    int Descriptor() const { return m_socket; }
    // The next connection waiting (a descriptor the caller closes), or -1
    // when none is waiting or the one that was is another listener's probe,
    // which is closed here unserved.
    int Accept();
    // Stops listening and removes the path when it is still this socket.
    void Close();

private:
    enum class EProbe { kListens, kNobody, kUnknown };
    // Binds and listens on the path; false with errno when it could not.
    bool Listen(int backlog);
    // Whether a process accepts connections on the socket at the path:
    // kNobody only when the path is a socket and connecting to it is refused.
    EProbe Probe() const;

    std::string m_path;
    EState m_state = EState::kFailed;
    int m_socket = -1;
    // The file the socket made at the path.
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
