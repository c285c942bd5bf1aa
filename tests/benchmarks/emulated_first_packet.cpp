// How soon the emulated console answers a card file read (0x11) with its
// first 'T' packet, for a 1 KB and a 60 MB file: the packets are made as
// they go, so the two figures should be close. The request is framed once;
// each iteration is the request's arrival and the reply taken, as the
// console's server does with them.
#include <benchmark/benchmark.h>

#include <string>

#include "link/FrameCodec.h"
#include "tests/support/EmulatedConsole.h"

namespace {

const std::string kFilePath = "/ORVANT_VR-2200/bank001/BIG/BIG.prj";

CEmulatedConsoleConfig ConsoleWithFileOf(std::size_t bytes)
{
    CEmulatedCardFile file;
    file.path = "BIG.prj";
    file.data.resize(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        file.data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    CEmulatedProject project;
    project.name = "BIG";
    project.files = {file};
    CEmulatedConsoleConfig config;
    config.projects = {project};
    return config;
}

Bytes FileRequest(std::uint8_t sequence, const std::string& path)
{
    Bytes f{0xF0, 0x4E, 0x7F, 0x21, 0x00, 0x11, sequence, 'A'};
    f.insert(f.end(), path.begin(), path.end());
    f.push_back(0);
    f.push_back(0);
    f.push_back(0xF7);
    StoreFrameChecksum(f.data(), static_cast<int>(f.size()));
    return f;
}

void BM_FirstPacket(benchmark::State& state)
{
    const auto bytes = static_cast<std::size_t>(state.range(0));
    CEmulatedConsole console(ConsoleWithFileOf(bytes));
    const Bytes request = FileRequest(1, kFilePath);
    for (auto _ : state) {
        console.Receive(request, 0);
        const std::vector<Bytes> replies = console.TakeReplies(0);
        if (replies.size() != 1 || replies[0].size() < 6 || replies[0][5] != 'T') {
            state.SkipWithError("the console did not answer with a packet");
            break;
        }
        benchmark::DoNotOptimize(replies.data());
        // The log of received frames would grow with the iterations.
        console.ClearLog();
    }
    state.SetLabel(std::to_string(bytes) + " byte file");
}
BENCHMARK(BM_FirstPacket)->Arg(1024)->Arg(60 * 1024 * 1024)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
