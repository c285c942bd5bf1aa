#include "tests/support/WatchedFifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often, past the bound, the watch looks for a reader to let go.
constexpr std::chrono::milliseconds kLookAgain{50};

} // namespace

CWatchedFifo::CWatchedFifo(std::string path, std::chrono::milliseconds bound)
    : m_path(std::move(path))
{
    m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
    if (m_made)
        m_thread = std::thread([this, bound] { Watch(bound); });
}

CWatchedFifo::~CWatchedFifo()
{
    Stop();
    if (m_made)
        ::unlink(m_path.c_str());
}

bool CWatchedFifo::HeldAReader()
{
    Stop();
    std::lock_guard lock(m_mutex);
    return m_held;
}

void CWatchedFifo::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CWatchedFifo::Watch(std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_mutex);
    if (m_stopped.wait_for(lock, bound, [this] { return m_stop; }))
        return;
    // A writer's open without waiting succeeds only while a reader has the
    // FIFO open, or is waiting in its open: that reader is let go.
    do {
        const int writer = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            ::close(writer);
            m_held = true;
        }
    } while (!m_stopped.wait_for(lock, kLookAgain, [this] { return m_stop; }));
}
