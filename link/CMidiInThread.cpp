#include "link/CMidiInThread.h"

#include "link/CMidiInPort.h"

CMidiInThread::CMidiInThread(CMidiInPort& port) : CPortingThread(2, "MIDI In Thread"), m_port(port) {}

CMidiInThread::~CMidiInThread()
{
    RequestStop();
    m_semaphore.Release(1);
    Join();
}

int CMidiInThread::Run()
{
    for (;;) {
        m_semaphore.AcquireWithTimeout(kWakeMicroseconds, 1);
        if (IsStopRequested())
            return 0;
        m_port.DrainBuffers();
    }
}
