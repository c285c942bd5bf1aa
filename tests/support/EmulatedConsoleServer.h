#pragma once

// An emulated console behind a Unix stream socket, as the program's loopback
// backend finds it in a BREVINT_MIDI_LOOPBACK folder: a thread accepts the
// program's connection, parses the raw MIDI bytes into messages for the
// console and writes its replies back when they are due. It records what
// arrived, with the time, real-time bytes (active sensing) included: the
// latest kRecordBytes of messages, so that a long run or a large transfer
// is not held twice. Its accessors may be called from any thread; the
// caller owns the server.

#include "tests/support/EmulatedConsole.h"
#include "tests/support/UnixSocketListener.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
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
    // The bytes of the latest messages that the record keeps.
    static constexpr std::size_t kRecordBytes = std::size_t{16} << 20;

    // The console starts with this configuration and these faults, and
    // listens on `path` at once unless another console listens there.
    CEmulatedConsoleServer(std::string path, CEmulatedConsoleConfig config, std::vector<CFaultRule> faults = {});
    ~CEmulatedConsoleServer();
    CEmulatedConsoleServer(const CEmulatedConsoleServer&) = delete;
    CEmulatedConsoleServer& operator=(const CEmulatedConsoleServer&) = delete;

    // Before Start: the record keeps the latest `bytes` of messages in place of kRecordBytes.
    void KeepRecordOf(std::size_t bytes) { m_recordLimit = bytes; }
    bool IsListening() const { return m_listener.IsListening(); }
    // It did not listen because another console listens on the path.
    bool IsPathInUse() const { return m_listener.State() == CUnixSocketListener::EState::kInUse; }
    const std::string& Path() const { return m_path; }
    // Serves connections one after the other until Stop.
    void Start();
    void Stop();

    // The messages the record holds, oldest first.
    std::vector<CReceived> Received() const;
    // The messages from the `next`-th on (counting from the first of all, 0)
    // that the record still holds; `next` moves past the last message.
    std::vector<CReceived> ReceivedSince(std::size_t& next) const;
    // Every message so far, whether the record still holds it or not.
    std::size_t ReceivedCount() const;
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
    // The card as the connections so far left it (the configuration before any).
    CEmulatedConsoleConfig LastCard() const;
    // Calls `read` with the console as the connections so far left it,
    // under the server's lock, so that nothing of the card is copied.
    void ReadConsole(const std::function<void(const CEmulatedConsole&)>& read) const;
    // The single files uploaded over any connection so far, by card path.
    std::map<std::string, Bytes> LastUploads() const;
    // The archive stream of each project restored over any connection so far
    // and still on the card, by name.
    std::map<std::string, Bytes> RestoredArchives() const;

    static std::uint64_t NowMicroseconds();

private:
    class CSink;
    void Run();
    void Serve(int connection);
    // Counts the frames the console logged and their bad ones, and lets the
    // log go (the record is the server's log); notes a finished firmware
    // update. Under m_consoleMutex.
    void KeepWhatWasLogged();
    void Record(Bytes message);

    std::string m_path;
    // The serving thread works on it, and the accessors read it, under m_consoleMutex.
    CEmulatedConsole m_console;
    mutable std::mutex m_consoleMutex;
    std::size_t m_consoleFrames = 0; // frames the console has received, all connections
    CFlashed m_flashed;
    // Made at construction; removed at the end when the path is still its socket.
    CUnixSocketListener m_listener;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_badFrames{0};
    std::thread m_thread;
    mutable std::mutex m_mutex; // the record
    std::deque<CReceived> m_received;
    std::size_t m_recordLimit = kRecordBytes;
    std::size_t m_recordedBytes = 0;
    std::size_t m_firstRecorded = 0; // the number of the oldest message held
};
