#pragma once

// The program's console link as it runs for real, for threaded tests: an
// emulated console served behind a loopback socket on its own thread, the
// threaded loopback driver, the main event-queue thread ticking every 10 ms,
// and the process-wide MIDI manager with every port open. One link at a time;
// links may follow one another in a process.

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

#include "tests/support/EmulatedConsoleServer.h"

class CBlockingEventQueue;
class CMixerRegistry;
class CProjectHost;
class CProjectManager;

class CSocketConsoleLink
{
public:
    // Generous enough for the sanitizer builds; waits end as soon as they hold.
    static constexpr std::chrono::seconds kBound{60};

    explicit CSocketConsoleLink(CEmulatedConsoleConfig config, std::vector<CFaultRule> faults = {});
    // Several consoles, a socket each, on MIDI devices in the sockets' name
    // order ("<model> <mixer name>", which must differ).
    static std::unique_ptr<CSocketConsoleLink> ForConsoles(const std::vector<CEmulatedConsoleConfig>& configs);
    // Over consoles served elsewhere (emulated_console processes): the
    // `consoles` sockets in `folder`. It serves none itself and has no Server.
    static std::unique_ptr<CSocketConsoleLink> OverFolder(const QString& folder, std::size_t consoles);
    ~CSocketConsoleLink();
    CSocketConsoleLink(const CSocketConsoleLink&) = delete;
    CSocketConsoleLink& operator=(const CSocketConsoleLink&) = delete;

    // Serves the console, starts the queue and opens the ports; false when
    // any of it fails.
    bool Start();
    // Stops it in the program's order: the MIDI manager, the queue's thread,
    // the driver, then the console; then takes the project manager out of the
    // communicator and deletes it. Also on destruction.
    void Stop();

    // After Start: the project manager over the process-wide registry, made on
    // this thread as the application makes it before the event-queue thread,
    // and made the communicator's card reply handler. The host must outlive
    // the event-queue thread, the last to call into it.
    CProjectManager& StartProjectManager(CProjectHost& host);

    CEmulatedConsoleServer& Server(std::size_t console = 0) { return *m_servers.at(console); }
    CMixerRegistry& Registry();

    // Polls until the condition holds (false after `bound`), running this
    // thread's Qt events meanwhile when a Qt application exists.
    static bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds bound = kBound);

private:
    // For ForConsoles: servers are added afterwards.
    CSocketConsoleLink(std::size_t consoles, const std::vector<CEmulatedConsoleConfig>& configs);

    QTemporaryDir m_folder;
    QString m_socketFolder; // where the sockets are: m_folder, or the one OverFolder was given
    std::size_t m_consoles = 0;
    std::vector<std::unique_ptr<CEmulatedConsoleServer>> m_servers;
    std::unique_ptr<CBlockingEventQueue> m_queue;
    std::unique_ptr<CProjectManager> m_projects;
    bool m_started = false;
};
