#include "Brevint/app/CQuitSignals.h"

#include "platform/midi/CWakePipe.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Reached from the signal handler, so a plain pointer set before the handlers.
CWakePipe* g_pipe = nullptr;

// Only an async-signal-safe write here; the event loop does the rest.
extern "C" void OnQuitSignal(int)
{
    if (g_pipe)
        g_pipe->Wake();
}

void SetHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

CQuitSignals::CQuitSignals(QObject* parent)
    : QObject(parent)
{
    if (g_pipe)
        return;
    m_pipe = std::make_unique<CWakePipe>();
    if (!m_pipe->IsOk())
        return;
    g_pipe = m_pipe.get();
    m_notifier = new QSocketNotifier(m_pipe->ReadEnd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CQuitSignals::OnSignalled);
    SetHandler(OnQuitSignal);
}

CQuitSignals::~CQuitSignals()
{
    if (!m_notifier)
        return;
    SetHandler(SIG_DFL);
    delete m_notifier;
    g_pipe = nullptr;
}

void CQuitSignals::OnSignalled()
{
    m_pipe->Drain();
    // exit, not quit: no window is asked to close, and nested loops (a
    // message box) end as well.
    QCoreApplication::exit(0);
}
