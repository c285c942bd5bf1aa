#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A FIFO for tests of code that must never open one. Opening a FIFO for
// reading blocks until some program opens it for writing, and the other way
// round, so code that gets this wrong would hold the test for ever: each time
// the bound passes while the watch lives, it opens the FIFO for writing once
// (which succeeds only while a reader holds it) and closes it again, so the
// reader goes on and sees an empty file; then it opens it for reading, which
// lets a writer held in its open go on, and reads and drops what that writer
// writes until it closes (or the watch goes). Released() counts those rescues;
// a sound reader or writer never needs one. A held reader is always counted; a
// held writer is counted when it still has the FIFO open as the watch looks,
// which a writer that closes at once may not. Its thread is the watch's own;
// the test owns it. The watch ends, and removes nothing, when it goes.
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
    void ReleaseReader(const char* native);
    void ReleaseWriter(const char* native, std::unique_lock<std::mutex>& lock);

    QString m_path;
    bool m_made = false;
    std::atomic<int> m_released{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};
