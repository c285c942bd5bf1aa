/*
 * Runs two emulated consoles for the whole process. PrepareProcess makes the folders, sets the
 * environment and serves the consoles. Register feeds each console's version reply into the
 * process-wide registry as if a search had found it. Forget and Stop undo these steps. The servers
 * live in a file-scope list until Stop.
 */
#include "tests/support/TwoConsoles.h"

#include "link/CMixerRegistry.h"
#include "tests/support/EmulatedConsoleServer.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{
std::vector<std::unique_ptr<CEmulatedConsoleServer>> g_servers;

CEmulatedConsoleConfig ConfigOf(int n)
{
    // Console 0 uses the default config, console 1 the VR4400 one.
    return n == 0 ? CEmulatedConsoleConfig{} : CEmulatedConsoleConfig::VR4400();
}
} // namespace

namespace TwoConsoles
{
bool PrepareProcess(const std::string& home)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // create_directories returns false without an error when the folder already exists, so only a
    // real error aborts.
    for (const char* folder : {"config", "runtime", "midi"})
        if (!fs::create_directories(fs::path(home) / folder, error) && error)
            return false;
    // A failure here sets `error`, which the final return reports.
    fs::permissions(fs::path(home) / "runtime", fs::perms::owner_all, error);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
    // The sockets are named A and B inside the midi folder.
    Serve(home + "/midi");
    ::setenv("BREVINT_MIDI_LOOPBACK", (home + "/midi").c_str(), 1);
    // Test discovery runs the binary outside CTest's environment.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return !error;
}

void Serve(const std::string& folder)
{
    // Each call adds two more servers; Stop stops and clears them all.
    for (int n = 0; n < 2; ++n) {
        g_servers.push_back(
            std::make_unique<CEmulatedConsoleServer>(folder + (n == 0 ? "/A" : "/B"), ConfigOf(n)));
        g_servers.back()->Start();
    }
}

void Stop()
{
    for (auto& server : g_servers)
        server->Stop();
    g_servers.clear();
}

std::vector<tToken> Register()
{
    CMixerRegistry& registry = GetMixerRegistry();
    const std::vector<tToken> ports = registry.GetPortTokens();
    // Pairs console n with the n-th port token; with fewer than two ports only those present are
    // entered.
    for (int n = 0; n < 2 && n < static_cast<int>(ports.size()); ++n) {
        // The reply such a console would send for the main program on this port, handed to the
        // registry with the port index n.
        const Bytes reply = CEmulatedConsole(ConfigOf(n)).VersionReply(kProgramMain, static_cast<std::uint32_t>(ports[n]));
        registry.OnVersionReply(reply.data(), static_cast<int>(reply.size()), n);
    }
    registry.SetSearchState(kSearchStateOnline);
    return registry.GetMixerTokens();
}

void Forget()
{
    CMixerRegistry& registry = GetMixerRegistry();
    registry.RestartSearch();
    registry.SetSearchState(kSearchStateNotDone);
}
} // namespace TwoConsoles
