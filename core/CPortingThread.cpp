#include "core/CPortingThread.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <pthread.h>
#include <system_error>

#include "core/PortingStatus.h"
#include "core/PortingTime.h"

CPortingThread::CPortingThread(int priorityLevel, const char* name)
    : m_name(name ? name : "")
{
    SetPriority(priorityLevel);
}

CPortingThread::~CPortingThread()
{
    // Never killed: a body that has not ended yet is asked to stop and awaited.
    if (m_thread.joinable()) {
        m_stopRequested.store(true);
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
}

int CPortingThread::Start()
{
    if (m_name.empty())
        m_name = "Unnamed";
    m_stopRequested.store(false);
    {
        std::lock_guard lock(m_exitMutex);
        if (m_running || m_ended || m_thread.joinable())
            return kStatusFailed;
        m_running = true;
    }
    try {
        m_thread = std::thread(&CPortingThread::Entry, this);
    } catch (const std::system_error& error) {
        ReportSystemError("CreateThread failed", error.code().value(), "CPortingOS");
        std::lock_guard lock(m_exitMutex);
        m_running = false;
        return kStatusFailed;
    }
    return kStatusOk;
}

void CPortingThread::Entry()
{
    m_threadId.store(std::this_thread::get_id());
    // The system keeps 15 characters; debuggers and profilers show them.
    pthread_setname_np(pthread_self(), m_name.substr(0, 15).c_str());
    int result = kStatusFailed;
    try {
        result = Run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Thread \"%s\" ended by an exception: %s\n", m_name.c_str(), error.what());
    } catch (...) {
        std::fprintf(stderr, "Thread \"%s\" ended by an unknown exception\n", m_name.c_str());
    }
    std::lock_guard lock(m_exitMutex);
    m_exitCode = result;
    m_ended = true;
    m_running = false;
    m_exited.notify_all();
}

void CPortingThread::RequestStop()
{
    std::lock_guard lock(m_exitMutex);
    if (m_running)
        m_stopRequested.store(true);
}

bool CPortingThread::IsStopRequested() const
{
    return m_stopRequested.load();
}

int CPortingThread::WaitForExit(int& exitCode)
{
    if (IsCurrentThread())
        return kStatusFailed;
    std::unique_lock lock(m_exitMutex);
    // Real time on the steady clock, not the replaceable one: a join gives up
    // whatever clock the timers run on, also while a test holds it still.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(kExitWaitMicroseconds);
    // A thread never started neither ends nor runs: nothing to wait for.
    if (!m_exited.wait_until(lock, deadline, [this] { return m_ended || !m_running; }) || !m_ended)
        return kStatusFailed;
    exitCode = m_exitCode;
    lock.unlock();
    JoinIfEnded();
    m_threadId.store(std::thread::id{});
    return kStatusOk;
}

void CPortingThread::JoinIfEnded()
{
    // The body has returned; only the last few instructions of Entry remain.
    if (m_thread.joinable())
        m_thread.join();
}

int CPortingThread::Join()
{
    int exitCode = 0;
    const int result = WaitForExit(exitCode);
    return result != kStatusOk ? result : exitCode;
}

int CPortingThread::Stop()
{
    if (IsCurrentThread())
        return kStatusFailed;
    RequestStop();
    int exitCode = 0;
    return WaitForExit(exitCode);
}

int CPortingThread::SetPriority(int level)
{
    m_priority.store(level);
    return kStatusOk;
}

int CPortingThread::GetPriority() const
{
    return m_priority.load();
}

std::string CPortingThread::GetName() const
{
    return m_name;
}

bool CPortingThread::IsCurrentThread() const
{
    return m_threadId.load() == std::this_thread::get_id();
}

int MapThreadPriority(int level)
{
    switch (level) {
    case 0: return -15;
    case 1: return -1;
    case 2: return 0;
    case 3: return 1;
    case 4:
    case 5: return 2;
    case 6:
    case 7: return 15;
    default: return 0;
    }
}
