/*
 * Repeatedly waits for a semaphore unit or the 200 ms timeout, drains the port's ring and returns
 * once a stop is requested.
 */
#include "link/CMidiInThread.h"

#include "link/CMidiInPort.h"
#include "platform/midi/LogExceptions.h"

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
        // Whatever goes wrong with one buffer, the port keeps delivering.
        CallLoggingExceptions("MIDI In Thread", [this] { m_port.DrainBuffers(); });
    }
}
