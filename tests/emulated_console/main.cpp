// An emulated console for running the unmodified program against: listens on
// a Unix stream socket in the folder that BREVINT_MIDI_LOOPBACK names and
// speaks the console's side over raw MIDI bytes. Run one per console: each
// process is one console, whose card, memos, locks, current project and
// firmware carry over from one connection of the program to the next.
//
//   emulated_console [--folder DIR] [--name SOCKET] [--model vr2200|vr4400]
//                    [--mixer-name NAME] [--version TEXT] [--boot-version TEXT]
//                    [--tag 1A03-0E09-1A35] [--boot-loader]
//                    [--project NAME [--project-file PATH=SIZE]... [--memo TEXT]]...
//                    [--locked-project NAME]... [--current-project NAME]
//                    [--date-request-after MS] [--diagnostics-after MS] [--meter-rate HZ]
//                    [--log-received] [--report FILE] [--restored DIR]
//                    [--transport-status N] [--ignore-transport] [--timecode HH:MM:SS:FF]
//                    [--silent-at LETTER:N] [--fault KIND:LETTER:N[:MS]]...
//                    [--unpaced] [--stop-reading-after N] [--help]
//
// --project-file PATH=SIZE (a file of that many bytes) and --memo TEXT (its
// "memo.txt") go into the project named last; a PATH inside folders
// ("Audio/T01.wav") puts those folders on the card too, and one the card
// could not hold (an empty, "." or ".." part, a character its listing can not
// carry, a path given twice or under a file) is refused with the reason. --locked-project adds a locked
// project; --current-project names the console's current project. --report
// writes, when the program ends, the card as all the connections left it: one
// line per project, its name, then " locked" when it is locked; then
// "uploaded PATH: TEXT" for each file written onto the card. --restored
// writes, when the program ends, the archive stream of each project restored
// to the card as DIR/NAME.tar. --silent-at makes the console fall silent at
// its N-th reply of that card reply letter ("R:1": at the first ready of a
// restore). --fault applies a fault to the N-th reply of that letter (0:
// every one): drop, delay (by MS), repeat, corrupt (its checksum), nak
// (status 1 instead), busy (status 2 instead), silent (from then on), vanish
// (gone from then on), ended (the notice "operation ended", 'A'
// CardNotice::kNoticeOperationEnded sub-code 0, instead) or late-copy (sent, and once more MS later). Replies
// are counted over all the connections, and a console fallen silent or gone
// stays so until the process ends.
//
// The two "after" options make the console ask for the date and time (0x05) or
// send a diagnostics message (0x30) that many milliseconds after each search
// request; --meter-rate sends moving meter frames at that rate while the meter
// stream is on; --timecode sends the full-frame time code message of that time
// twice a second; --ignore-transport keeps the transport status whatever the
// host commands. --log-received prints each system-exclusive message the
// console receives, as "received F0 4E ... F7", so a run can wait for one.
// --unpaced sends the screen dump at once, as fast as the socket takes it,
// instead of at the pace of the MIDI cable. --stop-reading-after N makes the
// console read nothing more once N messages have come (it still answers
// what came before), as a console that hangs while plugged in.
//
// It refuses to start (exit status 1) on a socket that another console
// listens on, and replaces only one that nobody does; at its end it removes
// the socket when it is still the one it made. It refuses (exit status 2) a
// project, file or mixer name or a version text with a byte of 0x80 or
// above, which a console could not send in its replies.

#include "tests/support/EmulatedConsoleServer.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

struct COptions
{
    std::string folder;
    std::string name = "VR-2200";
    std::string report;
    std::string restored;
    std::vector<CFaultRule> faults;
    CEmulatedConsoleConfig config;
    bool logReceived = false;
};

int Usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--folder DIR] [--name SOCKET] [--model vr2200|vr4400] [--mixer-name NAME]\n"
                 "          [--version TEXT] [--boot-version TEXT] [--tag 1A03-0E09-1A35] [--boot-loader]\n"
                 "          [--project NAME [--project-file PATH=SIZE]... [--memo TEXT]]...\n"
                 "          [--locked-project NAME]... [--current-project NAME]\n"
                 "          [--date-request-after MS] [--diagnostics-after MS] [--meter-rate HZ]\n"
                 "          [--log-received] [--report FILE] [--restored DIR]\n"
                 "          [--transport-status N] [--ignore-transport] [--timecode HH:MM:SS:FF]\n"
                 "          [--silent-at LETTER:N] [--fault KIND:LETTER:N[:MS]]...\n"
                 "          [--unpaced] [--stop-reading-after N] [--help]\n"
                 "  --fault KIND is drop, delay, repeat, corrupt, nak, busy, silent, vanish,\n"
                 "          ended (the notice 'A' kind 4 sub-code 0 instead of the reply) or\n"
                 "          late-copy (the reply again MS later); N counts replies of LETTER\n"
                 "          from 1, 0 for every one\n",
                 program);
    return 2;
}

int Help(const char* program)
{
    std::printf(
        "usage: %s [options]\n"
        "An emulated console on a Unix socket in the folder BREVINT_MIDI_LOOPBACK names (or --folder).\n"
        "It is one console over all the program's connections: what one changed, the next meets.\n"
        "  --folder DIR, --name SOCKET      where to listen (default name VR-2200)\n"
        "  --model vr2200|vr4400, --mixer-name NAME, --version TEXT, --boot-version TEXT,\n"
        "  --tag 1A03-0E09-1A35, --boot-loader\n"
        "                                   the console's identity; --boot-loader runs its boot loader\n"
        "  --project NAME [--project-file PATH=SIZE]... [--memo TEXT]   a project on the card\n"
        "                                   (a PATH may lie in folders: Audio/T01.wav=1000)\n"
        "  --locked-project NAME, --current-project NAME\n"
        "  --date-request-after MS, --diagnostics-after MS   ask for the time / send diagnostics after a search\n"
        "  --meter-rate HZ, --transport-status N, --ignore-transport, --timecode HH:MM:SS:FF   the streams\n"
        "  --silent-at LETTER:N             fall silent at the N-th card reply of that letter\n"
        "  --unpaced                        send the screen dump at once, as fast as the socket takes it\n"
        "  --stop-reading-after N           read nothing more once N messages have come\n"
        "  --log-received, --report FILE, --restored DIR   what the console saw, at the end\n"
        "  --help                           this text\n",
        program);
    return 0;
}

// "1.49" as the console's version number: major in the high half, minor in the low.
std::uint32_t VersionNumber(const std::string& text)
{
    const int major = std::atoi(text.c_str());
    const std::size_t dot = text.find('.');
    const int minor = dot == std::string::npos ? 0 : std::atoi(text.c_str() + dot + 1);
    return static_cast<std::uint32_t>(major) << 16 | static_cast<std::uint32_t>(minor);
}

std::uint64_t Microseconds(const std::string& milliseconds)
{
    return std::strtoull(milliseconds.c_str(), nullptr, 10) * 1000;
}

// "KIND:LETTER:N[:MS]", as --fault takes it.
bool ParseFault(const std::string& text, std::vector<CFaultRule>& faults)
{
    static const std::pair<const char*, CFaultRule::EKind> kKinds[] = {
        {"drop", CFaultRule::EKind::kDrop},     {"delay", CFaultRule::EKind::kDelay},
        {"repeat", CFaultRule::EKind::kRepeat}, {"corrupt", CFaultRule::EKind::kCorruptChecksum},
        {"nak", CFaultRule::EKind::kNak},       {"busy", CFaultRule::EKind::kBusy},
        {"silent", CFaultRule::EKind::kSilent}, {"vanish", CFaultRule::EKind::kVanish},
        {"ended", CFaultRule::EKind::kOperationEnded}, {"late-copy", CFaultRule::EKind::kLateCopy},
    };
    const std::size_t kindEnd = text.find(':');
    if (kindEnd == std::string::npos || kindEnd + 3 > text.size() || text[kindEnd + 2] != ':')
        return false;
    const std::string kind = text.substr(0, kindEnd);
    for (const auto& [name, value] : kKinds) {
        if (kind != name)
            continue;
        CFaultRule rule;
        rule.kind = value;
        rule.reply = static_cast<unsigned char>(text[kindEnd + 1]);
        char* end = nullptr;
        rule.nth = static_cast<int>(std::strtol(text.c_str() + kindEnd + 3, &end, 10));
        if (end && *end == ':')
            rule.delayMicroseconds = Microseconds(end + 1);
        else if (end && *end != '\0')
            return false;
        if (rule.nth < 0)
            return false;
        faults.push_back(rule);
        return true;
    }
    return false;
}

// "PATH=SIZE": a file of SIZE (decimal) bytes of a repeating pattern; none
// without "=" or with a size that is no number.
std::optional<CEmulatedCardFile> SizedFile(const std::string& value)
{
    const std::size_t equals = value.rfind('=');
    if (equals == std::string::npos || equals + 1 == value.size()
        || value.find_first_not_of("0123456789", equals + 1) != std::string::npos)
        return std::nullopt;
    return PatternCardFile(value.substr(0, equals), std::strtoull(value.c_str() + equals + 1, nullptr, 10));
}

CEmulatedCardFile MemoFile(const std::string& text)
{
    CEmulatedCardFile file;
    file.path = "memo.txt";
    file.data.assign(text.begin(), text.end());
    return file;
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
        if (option == "--log-received") {
            options.logReceived = true;
            continue;
        }
        if (option == "--ignore-transport") {
            options.config.streams.ignoreTransportCommands = true;
            continue;
        }
        if (option == "--unpaced") {
            options.config.screen.intervalMicroseconds = 0;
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
        } else if (option == "--date-request-after") {
            options.config.clock.dateTimeRequestAfterSearchMicroseconds = Microseconds(value);
        } else if (option == "--diagnostics-after") {
            options.config.clock.diagnosticsAfterSearchMicroseconds = Microseconds(value);
        } else if (option == "--meter-rate") {
            // Moving levels at that many frames a second while the meter stream is on.
            const int rate = std::atoi(value.c_str());
            if (rate <= 0 || rate > 1000)
                return false;
            options.config.streams.meterIntervalMicroseconds = 1'000'000u / static_cast<unsigned>(rate);
            options.config.streams.movingLevels = true;
        } else if (option == "--transport-status") {
            const int status = std::atoi(value.c_str());
            if (status < 0 || status > 0x7F)
                return false;
            options.config.streams.transportStatus = static_cast<std::uint8_t>(status);
        } else if (option == "--timecode") {
            // The full-frame message of that time, twice a second.
            int* t = options.config.streams.timecode;
            if (std::sscanf(value.c_str(), "%d:%d:%d:%d", &t[0], &t[1], &t[2], &t[3]) != 4)
                return false;
            for (int i = 0; i < 4; ++i)
                if (t[i] < 0 || t[i] > (i == 0 ? 23 : 59))
                    return false;
            options.config.streams.timecodeIntervalMicroseconds = 500'000;
        } else if (option == "--project" || option == "--locked-project") {
            CEmulatedProject project;
            project.name = value;
            project.locked = option == "--locked-project";
            options.config.projects.push_back(project);
        } else if (option == "--current-project") {
            options.config.currentProject = value;
        } else if (option == "--project-file" || option == "--memo") {
            if (options.config.projects.empty())
                return false;
            std::optional<CEmulatedCardFile> file = option == "--memo" ? MemoFile(value) : SizedFile(value);
            if (!file) {
                std::fprintf(stderr, "%s: --project-file \"%s\" is no PATH=SIZE\n", argv[0], value.c_str());
                return false;
            }
            // A file in a folder comes with the folder's entry, as the card lists it.
            CEmulatedProject& project = options.config.projects.back();
            const std::string path = file->path;
            std::string refusal;
            if (!AddProjectFile(project, std::move(*file), &refusal)) {
                std::fprintf(stderr, "%s: the file \"%s\" of the project \"%s\" %s\n", argv[0], path.c_str(),
                             project.name.c_str(), refusal.c_str());
                return false;
            }
        } else if (option == "--report") {
            options.report = value;
        } else if (option == "--restored") {
            options.restored = value;
        } else if (option == "--fault") {
            if (!ParseFault(value, options.faults))
                return false;
        } else if (option == "--stop-reading-after") {
            options.config.stopReadingAfter = std::atoi(value.c_str());
            if (options.config.stopReadingAfter <= 0)
                return false;
        } else if (option == "--silent-at") {
            const int nth = value.size() > 2 && value[1] == ':' ? std::atoi(value.c_str() + 2) : 0;
            if (nth <= 0)
                return false;
            options.faults.push_back({CFaultRule::EKind::kSilent, static_cast<unsigned char>(value[0]), nth});
        } else {
            return false;
        }
    }
    return !options.folder.empty() && !options.name.empty();
}

// A console sends its names and version texts as they are inside its
// system-exclusive replies, where every byte must be a 7-bit MIDI data byte
// (memos travel packed, and may hold any byte). The first text given that
// holds a byte of 0x80 or above, with what it is; none when all fit.
std::optional<std::pair<const char*, std::string>> TextOutsideMidiData(const CEmulatedConsoleConfig& config)
{
    std::vector<std::pair<const char*, std::string>> texts = {
        {"mixer name", config.mixerName},
        {"version", config.mainVersionText},
        {"boot loader version", config.bootLoaderVersionText},
        {"current project", config.currentProject},
    };
    for (const CEmulatedProject& project : config.projects) {
        texts.emplace_back("project name", project.name);
        for (const CEmulatedCardFile& file : project.files)
            texts.emplace_back("file name", file.path);
    }
    const auto isDataByte = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    for (const auto& text : texts)
        if (!std::all_of(text.second.begin(), text.second.end(), isDataByte))
            return text;
    return std::nullopt;
}

// Prints the system-exclusive messages received since the last call; only
// those are taken from the server, so each is copied once.
void LogReceived(const CEmulatedConsoleServer& server, std::size_t& logged)
{
    for (const CEmulatedConsoleServer::CReceived& received : server.ReceivedSince(logged)) {
        const Bytes& message = received.message;
        if (message.empty() || message.front() != 0xF0)
            continue; // real-time bytes such as active sensing
        std::printf("received");
        for (const std::uint8_t byte : message)
            std::printf(" %02X", byte);
        std::printf("\n");
    }
    std::fflush(stdout);
}

// The report and the restored archives are written from the card as the
// server holds it: nothing of it is copied.
bool WriteReport(const std::string& path, const CEmulatedConsoleServer& server)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return false;
    server.ReadConsole([&](const CEmulatedConsole& console) {
        for (const CEmulatedProject& project : console.Config().projects)
            std::fprintf(file, "%s%s\n", project.name.c_str(), project.locked ? " locked" : "");
        for (const auto& [cardPath, data] : console.UploadedFiles())
            std::fprintf(file, "uploaded %s: %.*s\n", cardPath.c_str(), static_cast<int>(data.size()),
                         reinterpret_cast<const char*>(data.data()));
    });
    return std::fclose(file) == 0;
}

bool WriteRestored(const std::string& folder, const CEmulatedConsoleServer& server)
{
    bool written = true;
    server.ReadConsole([&](const CEmulatedConsole& console) {
        for (const CEmulatedProject& project : console.Config().projects) {
            const std::string& name = project.name;
            // The project name came over the wire: one file name only.
            if (project.archive.empty() || name.empty() || name == "." || name == ".."
                || name.find('/') != std::string::npos)
                continue;
            std::FILE* file = std::fopen((folder + "/" + name + ".tar").c_str(), "wb");
            if (!file) {
                written = false;
                return;
            }
            ForEachArchivePart(project.archive, project.files, [&](const Bytes& part) {
                written = std::fwrite(part.data(), 1, part.size(), file) == part.size() && written;
            });
            written = std::fclose(file) == 0 && written;
        }
    });
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0)
            return Help(argv[0]);
    COptions options;
    if (!ParseOptions(argc, argv, options))
        return Usage(argv[0]);
    if (const auto text = TextOutsideMidiData(options.config)) {
        std::fprintf(stderr,
                     "%s: the %s \"%s\" holds a byte of 0x80 or above, which a console can not send "
                     "(MIDI data bytes are 7-bit)\n",
                     argv[0], text->first, text->second.c_str());
        return 2;
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    // The program connects once when it starts; a new start connects again
    // and meets the console as the last one left it.
    // The card goes to the server, not a copy of it: its files are held once.
    CEmulatedConsoleServer server(options.folder + "/" + options.name, std::move(options.config), options.faults);
    if (server.IsPathInUse()) {
        std::fprintf(stderr, "%s: another console listens on %s\n", argv[0], server.Path().c_str());
        return 1;
    }
    if (!server.IsListening()) {
        std::fprintf(stderr, "cannot listen on %s\n", server.Path().c_str());
        return 1;
    }
    server.Start();
    std::printf("listening on %s\n", server.Path().c_str());
    std::fflush(stdout);
    // The signal may land on the server's thread, so the flag is polled.
    std::size_t logged = 0;
    while (!g_stop) {
        ::usleep(100'000);
        if (options.logReceived)
            LogReceived(server, logged);
    }
    server.Stop();
    if (!options.report.empty() && !WriteReport(options.report, server))
        std::fprintf(stderr, "cannot write %s\n", options.report.c_str());
    if (!options.restored.empty() && !WriteRestored(options.restored, server))
        std::fprintf(stderr, "cannot write the restored archives into %s\n", options.restored.c_str());
    std::printf("%d connections, %zu messages received, %d bad frames\n", server.ConnectionCount(),
                server.ReceivedCount(), server.BadFrameCount());
    // So a run can tell that a firmware update reached the flash.
    if (const auto flashed = server.Flashed(); !flashed.versionText.empty())
        std::printf("flashed main program %s, %zu bytes\n", flashed.versionText.c_str(), flashed.bytes);
    return 0;
}
