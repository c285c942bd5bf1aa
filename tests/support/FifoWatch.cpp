#include "tests/support/FifoWatch.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CFifoWatch::CFifoWatch(const QString& path, std::chrono::milliseconds bound) : m_path(path)
{
    m_made = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (m_made)
        m_thread = std::thread([this, bound] { Watch(bound); });
}

CFifoWatch::~CFifoWatch()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CFifoWatch::Watch(std::chrono::milliseconds bound)
{
    const QByteArray native = QFile::encodeName(m_path);
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_wake.wait_for(lock, bound, [this] { return m_stop; })) {
        ReleaseReader(native.constData());
        ReleaseWriter(native.constData(), lock);
    }
}

void CFifoWatch::ReleaseReader(const char* native)
{
    // Without a reader this fails at once (ENXIO) and changes nothing.
    const int writer = ::open(native, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) {
        ::close(writer);
        ++m_released;
    }
}

void CFifoWatch::ReleaseWriter(const char* native, std::unique_lock<std::mutex>& lock)
{
    // Never waits; a writer held in its open goes on once this is open.
    const int reader = ::open(native, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0)
        return;
    // With no data, a read says whether a writer has the FIFO open (EAGAIN)
    // or none has (end of file). What a writer writes is dropped, and the
    // read end stays open while it does, so it never meets a closed pipe.
    char dropped[4096];
    bool counted = false;
    for (;;) {
        const ssize_t n = ::read(reader, dropped, sizeof dropped);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            break;
        if (!counted) {
            ++m_released;
            counted = true;
        }
        if (n < 0 && m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stop; }))
            break;
    }
    ::close(reader);
}
