// An emulated console for running the unmodified program against: listens on
// a Unix stream socket in the folder that BREVINT_MIDI_LOOPBACK names and
// speaks the console's side over raw MIDI bytes. Run one per console.
//
//   emulated_console [--folder DIR] [--name SOCKET] [--model vr2200|vr4400]
//                    [--mixer-name NAME] [--version TEXT] [--boot-version TEXT]
//                    [--tag 1A03-0E09-1A35] [--boot-loader] [--project NAME]...

#include "platform/midi/CMidiParser.h"
#include "tests/support/EmulatedConsole.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

std::uint64_t NowMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Collects whole messages from the byte stream for the console.
class CConsoleSink : public CMidiParser::CSink
{
public:
    explicit CConsoleSink(CEmulatedConsole& console) : m_console(console) {}
    void OnShortMessage(std::uint32_t) override {}
    void OnSysExData(const std::uint8_t* bytes, std::size_t length) override
    {
        m_message.insert(m_message.end(), bytes, bytes + length);
    }
    void OnSysExEnd(bool complete) override
    {
        if (complete)
            m_console.Receive(m_message, NowMicroseconds());
        m_message.clear();
    }

private:
    CEmulatedConsole& m_console;
    Bytes m_message;
};

struct COptions
{
    std::string folder;
    std::string name = "VR-2200";
    CEmulatedConsoleConfig config;
};

int Usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--folder DIR] [--name SOCKET] [--model vr2200|vr4400] [--mixer-name NAME]\n"
                 "          [--version TEXT] [--boot-version TEXT] [--tag 1A03-0E09-1A35] [--boot-loader]\n"
                 "          [--project NAME]...\n",
                 program);
    return 2;
}

// "1.49" as the console's version number: major in the high half, minor in the low.
std::uint32_t VersionNumber(const std::string& text)
{
    const int major = std::atoi(text.c_str());
    const std::size_t dot = text.find('.');
    const int minor = dot == std::string::npos ? 0 : std::atoi(text.c_str() + dot + 1);
    return static_cast<std::uint32_t>(major) << 16 | static_cast<std::uint32_t>(minor);
}

bool ParseOptions(int argc, char** argv, COptions& options)
{
    if (const char* folder = std::getenv("BREVINT_MIDI_LOOPBACK"))
        options.folder = folder;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--boot-loader") {
            options.config.runsBootLoader = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        if (option == "--folder") {
            options.folder = value;
        } else if (option == "--name") {
            options.name = value;
        } else if (option == "--model") {
            if (value == "vr4400") {
                const std::string mixerName = options.config.mixerName;
                options.config = CEmulatedConsoleConfig::VR4400(mixerName);
            } else if (value != "vr2200") {
                return false;
            }
        } else if (option == "--mixer-name") {
            options.config.mixerName = value;
        } else if (option == "--version") {
            options.config.mainVersionText = value;
            options.config.mainVersionNumber = VersionNumber(value);
        } else if (option == "--boot-version") {
            options.config.bootLoaderVersionText = value;
            options.config.bootLoaderVersionNumber = VersionNumber(value);
        } else if (option == "--tag") {
            options.config.idTag = ParseIdTag(value.c_str());
        } else if (option == "--project") {
            CEmulatedProject project;
            project.name = value;
            options.config.projects.push_back(project);
        } else {
            return false;
        }
    }
    return !options.folder.empty() && !options.name.empty();
}

int Listen(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (listener < 0)
        return -1;
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, 1) != 0) {
        ::close(listener);
        return -1;
    }
    return listener;
}

bool SendAll(int connection, const Bytes& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Serves one connection until the program closes it or a signal arrives.
void Serve(int connection, CEmulatedConsole& console)
{
    CConsoleSink sink(console);
    CMidiParser parser;
    while (!g_stop && !console.HasVanished()) {
        pollfd fd{connection, POLLIN, 0};
        const int ready = ::poll(&fd, 1, 10);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready > 0) {
            std::uint8_t buffer[4096];
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            parser.Feed(buffer, static_cast<std::size_t>(n), sink);
        }
        for (const Bytes& reply : console.TakeReplies(NowMicroseconds()))
            if (!SendAll(connection, reply))
                return;
    }
}

} // namespace

int main(int argc, char** argv)
{
    COptions options;
    if (!ParseOptions(argc, argv, options))
        return Usage(argv[0]);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    const std::string path = options.folder + "/" + options.name;
    const int listener = Listen(path);
    if (listener < 0) {
        std::fprintf(stderr, "cannot listen on %s: %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }
    std::printf("listening on %s\n", path.c_str());
    std::fflush(stdout);

    // The program connects once when it starts; a new start connects again.
    while (!g_stop) {
        pollfd fd{listener, POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0)
            continue;
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        CEmulatedConsole console(options.config);
        Serve(connection, console);
        ::close(connection);
        const std::size_t bad = console.BadFrames().size();
        std::printf("connection closed: %zu frames received, %zu bad\n", console.Log().size(), bad);
        std::fflush(stdout);
    }
    ::close(listener);
    ::unlink(path.c_str());
    return 0;
}
