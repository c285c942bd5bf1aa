#pragma once

#include <memory>
#include <string>
#include <thread>

class CLoopbackMidiPair;

// Joins a loopback device pair to a far end in another process over a Unix
// stream socket that carries raw MIDI bytes both ways. The far end listens;
// the link connects. When the socket closes the pair vanishes.
class CLoopbackSocketLink
{
public:
    // The name the system shows for the thread that reads the socket.
    static constexpr const char* kReaderThreadName = "MIDI Socket In";

    // Connects to the socket at path; IsConnected tells whether that worked.
    CLoopbackSocketLink(const std::string& path, std::shared_ptr<CLoopbackMidiPair> pair);
    ~CLoopbackSocketLink();

    CLoopbackSocketLink(const CLoopbackSocketLink&) = delete;
    CLoopbackSocketLink& operator=(const CLoopbackSocketLink&) = delete;

    bool IsConnected() const { return m_connection != nullptr; }
    const std::shared_ptr<CLoopbackMidiPair>& GetPair() const { return m_pair; }

private:
    struct Connection;
    void ReadLoop();

    std::shared_ptr<CLoopbackMidiPair> m_pair;
    std::shared_ptr<Connection> m_connection;
    std::thread m_reader;
};
