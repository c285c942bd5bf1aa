#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// A named thread whose body is `Run`. It is created not running and begins at
// `Start`. It is never killed: the owner asks it to stop (`RequestStop`), wakes
// it from whatever it waits on, and joins it. A subclass must do that in its own
// destructor, while its members still exist; the base destructor only joins as a
// last resort (and `Run` must poll `IsStopRequested`).
class CPortingThread
{
public:
    // How long `WaitForExit` and `Join` wait for the body to end, in real time
    // (the steady clock, never the replaceable source of `GetMicroseconds`).
    static constexpr std::uint64_t kExitWaitMicroseconds = 10'000'000;

    CPortingThread(int priorityLevel, const char* name);
    virtual ~CPortingThread();

    CPortingThread(const CPortingThread&) = delete;
    CPortingThread& operator=(const CPortingThread&) = delete;

    // Starts the body (once); an empty name becomes "Unnamed". 0, or -2 when
    // the thread could not be created or was started before.
    int Start();
    // Sets the stop flag of a started thread; `Run` returns when it next looks.
    void RequestStop();
    bool IsStopRequested() const;

    // Waits up to about 10 s of real time for the body to end. 0 with its result in
    // `exitCode`; -2 when it is still running (or was never started).
    int WaitForExit(int& exitCode);
    // `WaitForExit`'s -2, else the body's result.
    int Join();
    // From another thread: `RequestStop`, then `WaitForExit`. -2 on the thread itself.
    int Stop();

    // Stores the level (0..7). Linux gives ordinary threads one scheduling
    // priority, so the level is kept for the reader and not applied. 0.
    int SetPriority(int level);
    int GetPriority() const;
    std::string GetName() const;

    // Whether the calling thread is this thread.
    bool IsCurrentThread() const;

protected:
    // The thread body; its result becomes the exit code. It must return once
    // `IsStopRequested` is true. An exception is caught, logged, and gives -2.
    virtual int Run() = 0;

private:
    void Entry();
    void JoinIfEnded();

    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId{};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<int> m_priority{2};
    std::string m_name;

    mutable std::mutex m_exitMutex;
    std::condition_variable m_exited;
    bool m_running = false;
    bool m_ended = false;
    int m_exitCode = 0;
};

// The priority on the Win32 scale (-15, -1, 0, 1, 2, 15) that a level 0..7 stands
// for; any other level is the normal priority 0.
int MapThreadPriority(int level);
