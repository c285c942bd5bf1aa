#pragma once

// A pipe that wakes a thread blocked in poll: the thread polls ReadEnd along
// with its device; another thread calls Wake. Both ends are non-blocking and
// closed on exec.
class CWakePipe
{
public:
    CWakePipe();
    ~CWakePipe();
    CWakePipe(const CWakePipe&) = delete;
    CWakePipe& operator=(const CWakePipe&) = delete;

    bool IsOk() const { return m_fds[0] >= 0; }
    int ReadEnd() const { return m_fds[0]; }
    // Makes ReadEnd readable until Drain.
    void Wake() const;
    // Reads every pending wake-up, so ReadEnd is quiet again.
    void Drain() const;

private:
    int m_fds[2] = {-1, -1};
};
