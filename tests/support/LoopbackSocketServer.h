#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/UnixSocketListener.h"

// The far end of a loopback socket device as another process would run it:
// listens on a Unix stream socket in a folder (the one BREVINT_MIDI_LOOPBACK
// names), accepts the program's connection, and exchanges raw MIDI bytes.
class LoopbackSocketServer
{
public:
    // Listens on folder/name at once (CUnixSocketListener: never over a live socket).
    LoopbackSocketServer(const std::string& folder, const std::string& name);
    ~LoopbackSocketServer();
    LoopbackSocketServer(const LoopbackSocketServer&) = delete;
    LoopbackSocketServer& operator=(const LoopbackSocketServer&) = delete;

    bool IsListening() const { return m_listener.IsListening(); }
    const std::string& GetPath() const { return m_listener.Path(); }

    // Waits for the program to connect; false after the deadline.
    bool Accept(std::chrono::milliseconds deadline = std::chrono::seconds(10));
    bool Send(const std::vector<std::uint8_t>& bytes);
    // Reads until count bytes have come; returns what came before the deadline.
    std::vector<std::uint8_t> Receive(std::size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // Closes the connection (the program sees its device vanish) and stops listening.
    void Close();

private:
    CUnixSocketListener m_listener;
    int m_connection = -1;
};
