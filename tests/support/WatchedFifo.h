#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// A FIFO at a path, for tests of code that must never wait on one. A reader
// that opens it and waits for a writer would hold the test for ever: a thread
// of its own watches, and once `bound` has passed it lets any waiting reader
// go (it opens the FIFO for writing and closes it again, so the reader's open
// returns and its reads find the end) and records that a reader was held.
// The test ends either way and asks HeldAReader.
class CWatchedFifo
{
public:
    explicit CWatchedFifo(std::string path, std::chrono::milliseconds bound = std::chrono::seconds(5));
    ~CWatchedFifo();
    CWatchedFifo(const CWatchedFifo&) = delete;
    CWatchedFifo& operator=(const CWatchedFifo&) = delete;

    bool IsMade() const { return m_made; }
    // Ends the watch; whether a reader was still waiting on the FIFO once
    // the bound had passed.
    bool HeldAReader();

private:
    void Watch(std::chrono::milliseconds bound);
    void Stop();

    const std::string m_path;
    bool m_made = false;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    bool m_held = false;
    std::thread m_thread;
};
