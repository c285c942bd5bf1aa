#include "tests/support/FifoWatch.h"

#include <QFile>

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
        // Without a reader this fails at once (ENXIO) and changes nothing.
        const int writer = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            ::close(writer);
            ++m_released;
        }
    }
}
