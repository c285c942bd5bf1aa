#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A FIFO for tests of code that must never open one. Opening a FIFO for
// reading blocks until some program opens it for writing, so code that gets
// this wrong would hold the test for ever: each time the bound passes while
// the watch lives, it opens the FIFO for writing once (which succeeds only
// while a reader holds it) and closes it again, so the reader goes on and
// sees an empty file. Released() counts those rescues; a sound reader never
// needs one. The watch ends, and removes nothing, when it goes.
class CFifoWatch
{
public:
    explicit CFifoWatch(const QString& path, std::chrono::milliseconds bound = std::chrono::seconds(10));
    ~CFifoWatch();
    CFifoWatch(const CFifoWatch&) = delete;
    CFifoWatch& operator=(const CFifoWatch&) = delete;

    // Whether the FIFO was made (false when the path was taken).
    bool Made() const { return m_made; }
    int Released() const { return m_released.load(); }

private:
    void Watch(std::chrono::milliseconds bound);

    QString m_path;
    bool m_made = false;
    std::atomic<int> m_released{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};
