#pragma once

// An emulated console behind a Unix stream socket, as the program's loopback
// backend finds it in a BREVINT_MIDI_LOOPBACK folder: a thread accepts the
// program's connection, parses the raw MIDI bytes into messages for the
// console and writes its replies back when they are due. It records what
// arrived, with the time, real-time bytes (active sensing) included.

#include "tests/support/EmulatedConsole.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CEmulatedConsoleServer
{
public:
    struct CReceived
    {
        std::uint64_t timeMicroseconds;
        Bytes message; // a whole system-exclusive message, or one real-time byte
    };

    // The serving thread's name, as the system shows it.
    static constexpr const char* kThreadName = "console server";

    // The console starts with this configuration and these faults.
    CEmulatedConsoleServer(std::string path, CEmulatedConsoleConfig config, std::vector<CFaultRule> faults = {});
    ~CEmulatedConsoleServer();
    CEmulatedConsoleServer(const CEmulatedConsoleServer&) = delete;
    CEmulatedConsoleServer& operator=(const CEmulatedConsoleServer&) = delete;

    bool IsListening() const { return m_listener >= 0; }
    const std::string& Path() const { return m_path; }
    // Serves connections one after the other until Stop.
    void Start();
    void Stop();

    std::vector<CReceived> Received() const;
    int ConnectionCount() const { return m_connections.load(); }
    int BadFrameCount() const { return m_badFrames.load(); }
    // The main program that the last firmware transfer burned and finished
    // into, over any connection so far; an empty text when none did.
    struct CFlashed
    {
        std::string versionText;
        std::size_t bytes = 0;
    };
    CFlashed Flashed() const;
    // The card as the last connection left it (the configuration before any).
    CEmulatedConsoleConfig LastCard() const;
    // The single files uploaded over any connection so far, by card path.
    std::map<std::string, Bytes> LastUploads() const;
    // The archive stream of each project restored over any connection so far, by name.
    std::map<std::string, Bytes> RestoredArchives() const;

    static std::uint64_t NowMicroseconds();

private:
    class CSink;
    void Run();
    void Serve(int connection);
    // What the other threads may read of the console, after a connection.
    void KeepState();
    void Record(Bytes message);

    std::string m_path;
    // Only the serving thread touches it once Start has run.
    CEmulatedConsole m_console;
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_badFrames{0};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<CReceived> m_received;
    CFlashed m_flashed;
    CEmulatedConsoleConfig m_lastCard;
    std::map<std::string, Bytes> m_lastUploads;
    std::map<std::string, Bytes> m_restored;
};
