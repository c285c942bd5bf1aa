#pragma once

// The host's threads in a threaded benchmark run, by their part on the
// MIDI path: the MIDI In threads, the event-queue thread, the socket links'
// readers (which stand for the driver's) and the rest. The emulated
// consoles' threads are left out by their name.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "platform/midi/CLoopbackSocketLink.h"
#include "tests/benchmarks/BenchmarkSupport.h"
#include "tests/support/EmulatedConsoleServer.h"

struct CHostThreadShare
{
    static constexpr const char* kMidiInThread = "MIDI In Thread";
    static constexpr const char* kQueueThread = "Event Queue Thr";

    double hostSeconds = 0;
    CThreadTimes midiIn;
    CThreadTimes queue;
    CThreadTimes reader;
    CThreadTimes other;

    // Adds what ThreadTimesSince read.
    void Add(const std::map<std::string, CThreadTimes>& threads)
    {
        for (const auto& [name, times] : threads) {
            if (name == CEmulatedConsoleServer::kThreadName)
                continue;
            hostSeconds += times.cpuSeconds;
            CThreadTimes& into = name == kMidiInThread                           ? midiIn
                                 : name == kQueueThread                          ? queue
                                 : name == CLoopbackSocketLink::kReaderThreadName ? reader
                                                                                  : other;
            into.cpuSeconds += times.cpuSeconds;
            into.runs += times.runs;
        }
    }

    // The counters `<thread>_runs_per_packet` (how often the thread was put
    // on a CPU, about its wake-ups) and `<thread>_us_per_packet` (its CPU time).
    void ReportPerPacket(benchmark::State& state, std::uint64_t packets) const
    {
        const double count = packets > 0 ? static_cast<double>(packets) : 1;
        const std::pair<const char*, const CThreadTimes*> threads[] = {
            {"midi_in", &midiIn}, {"queue", &queue}, {"reader", &reader}, {"other", &other}};
        for (const auto& [name, times] : threads) {
            state.counters[std::string(name) + "_runs_per_packet"] = static_cast<double>(times->runs) / count;
            state.counters[std::string(name) + "_us_per_packet"] = times->cpuSeconds * 1e6 / count;
        }
    }
};
