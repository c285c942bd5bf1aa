#pragma once

// What the benchmark programs share.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <functional>
#include <string>
#include <thread>

#include "core/CJobProgress.h"

// A progress window that shows nothing and is never cancelled.
class CQuietJobProgress : public CJobProgress
{
public:
    void Show(bool) override {}
    void SetCaption(const std::string&) override {}
    void SetProgress(float) override {}
    void SetLabel(const std::string&) override {}
    void SetButtonText(const std::string&) override {}
    void EnableCancel(bool) override {}
    bool IsCancelled() override { return false; }
    void SetAutoHide(bool) override {}
    void SetAcknowledgeMode(bool) override {}
};

// Polls every 20 ms until the condition holds (false after the bound), so
// that the waiting thread adds little to a threaded run's count; runs this
// thread's Qt events meanwhile (the project manager's timers) when a Qt
// application exists.
inline bool WaitCoarselyFor(const std::function<bool()>& condition, std::chrono::seconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// CPU time of the whole process (every thread), in seconds.
inline double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CPU time of the calling thread, in seconds.
inline double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline constexpr double kMebibyte = 1024.0 * 1024.0;
// A console's card and firmware move over USB-MIDI at about this rate.
inline constexpr double kWireBytesPerSecond = 1'000'000.0;

// The counters every transfer benchmark reports, so that a script can read
// them: the host's and the bare loop's CPU milliseconds per MiB moved, their
// ratio, and the host's CPU time as a share (a fraction, 0.01 = 1 %) of the
// time the bytes of both directions take on the wire at 1 MB/s.
inline void ReportTransferCounters(benchmark::State& state, double hostSeconds, double bareSeconds, double mebibytes,
                                   double wireBytes)
{
    const double wireSeconds = wireBytes / kWireBytesPerSecond;
    state.counters["host_ms_per_MiB"] = mebibytes > 0 ? hostSeconds * 1e3 / mebibytes : 0;
    state.counters["bare_ms_per_MiB"] = mebibytes > 0 ? bareSeconds * 1e3 / mebibytes : 0;
    state.counters["host_to_bare"] = bareSeconds > 0 ? hostSeconds / bareSeconds : 0;
    state.counters["wire_share"] = wireSeconds > 0 ? hostSeconds / wireSeconds : 0;
}

// What the scheduler counted for the threads of one name: time on a CPU, time
// ready but waiting for one, and how often the thread was put on a CPU (each
// wake-up from a wait counts once, and so does each preemption).
struct CThreadTimes
{
    double cpuSeconds = 0;
    double readySeconds = 0;
    std::uint64_t runs = 0;

    CThreadTimes operator-(const CThreadTimes& earlier) const
    {
        return {cpuSeconds - earlier.cpuSeconds, readySeconds - earlier.readySeconds, runs - earlier.runs};
    }
};

// This process's threads by the name the system shows (unnamed ones under the
// program's own name), from /proc/self/task/*/schedstat.
inline std::map<std::string, CThreadTimes> ThreadTimesByName()
{
    std::map<std::string, CThreadTimes> times;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        std::uint64_t cpu = 0;
        std::uint64_t ready = 0;
        std::uint64_t runs = 0;
        if (!(std::ifstream(task.path() / "schedstat") >> cpu >> ready >> runs))
            continue;
        CThreadTimes& entry = times[name];
        entry.cpuSeconds += static_cast<double>(cpu) * 1e-9;
        entry.readySeconds += static_cast<double>(ready) * 1e-9;
        entry.runs += runs;
    }
    return times;
}

// The change of every thread name's figures between two readings.
inline std::map<std::string, CThreadTimes> ThreadTimesSince(const std::map<std::string, CThreadTimes>& earlier)
{
    std::map<std::string, CThreadTimes> change = ThreadTimesByName();
    for (auto& [name, times] : change)
        if (const auto found = earlier.find(name); found != earlier.end())
            times = times - found->second;
    return change;
}

// A benchmark main with a Qt application, for code that posts Qt events or
// owns QObjects with timers (the project manager's records).
#define BREVINT_QT_BENCHMARK_MAIN()                                                                                    \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QCoreApplication application(argc, argv);                                                                      \
        benchmark::Initialize(&argc, argv);                                                                            \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                                        \
            return 1;                                                                                                  \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
