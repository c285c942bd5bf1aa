/*
 * Owns a non-blocking pipe: Wake writes one byte so the read end polls readable, Drain empties it;
 * failed creation leaves both ends -1.
 */
#include "platform/midi/CWakePipe.h"

#include <fcntl.h>
#include <unistd.h>

CWakePipe::CWakePipe()
{
    if (::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0)
        m_fds[0] = m_fds[1] = -1;
}

CWakePipe::~CWakePipe()
{
    for (const int fd : m_fds)
        if (fd >= 0)
            ::close(fd);
}

void CWakePipe::Wake() const
{
    const char byte = 0;
    // A full pipe is awake already.
    [[maybe_unused]] const ssize_t ignored = ::write(m_fds[1], &byte, 1);
}

void CWakePipe::Drain() const
{
    char bytes[64];
    // Non-blocking, so the loop ends once the pipe is empty.
    while (::read(m_fds[0], bytes, sizeof bytes) > 0) {
    }
}
