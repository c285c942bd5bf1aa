/*
 * Wires a CProjectManager to the link harness. Consoles are added first, and Start makes the
 * manager and installs it as the communicator's reply handler. Each step that lets time or
 * messages move ends with Pump, so both link traffic and posted Qt events are delivered.
 */
#include "tests/support/ProjectHarness.h"

#include <stdexcept>

#include <QCoreApplication>

#include "link/CMixerRegistry.h"
#include "link/CVRCommunicator.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"

CProjectHarness::CProjectHarness() = default;

CProjectHarness::~CProjectHarness()
{
    // The communicator must not reach a manager that is gone.
    if (m_manager)
        m_link.InstallReplyHandler(nullptr);
    m_manager.reset();
    // kPollingChange events posted to the manager die with it; drop any left for others.
    QCoreApplication::removePostedEvents(nullptr);
}

int CProjectHarness::AddConsole(CEmulatedConsoleConfig config)
{
    // Counted so RunSearch can clear each console's log.
    ++m_consoleCount;
    return m_link.AddConsole(std::move(config));
}

void CProjectHarness::Start()
{
    m_link.Start();
    m_manager = std::make_unique<CProjectManager>(m_link.Registry(), m_link.Communicator(), &m_host);
    m_link.InstallReplyHandler(m_manager.get());
}

void CProjectHarness::RunSearch()
{
    m_link.RunSearch();
    for (int device = 0; device < m_consoleCount; ++device)
        m_link.Console(device).ClearLog();
    // Events posted during the search are delivered here and then discarded by the Clear below.
    Pump();
    m_posted.Clear();
}

void CProjectHarness::ReadCard(int device)
{
    m_manager->RequestCardInfoPart(Token(device), CProjectManager::kPresencePart);
    Pump();
}

void CProjectHarness::Pump()
{
    // The second pump carries any messages sent while the posted events were handled.
    m_link.Pump();
    QCoreApplication::sendPostedEvents();
    m_link.Pump();
}

void CProjectHarness::AdvanceMilliseconds(std::uint64_t milliseconds)
{
    // Time moves one tick at a time with a pump after each. A span that is not a whole number of
    // ticks is rounded up: with a 10 ms tick, 25 ms runs three ticks. Zero runs none.
    for (std::uint64_t done = 0; done < milliseconds; done += kTickMilliseconds) {
        m_link.AdvanceMilliseconds(kTickMilliseconds);
        Pump();
    }
}

tToken CProjectHarness::Token(int device) { return m_link.Registry().TokenOfOutputDevice(device); }

CProjectManagerData& CProjectHarness::Data(int device)
{
    CProjectManagerData* data = m_manager->DataForMixer(Token(device));
    // A missing record means the test was set up wrong, so this throws rather than returning null.
    if (!data)
        throw std::logic_error("no console record on this device");
    return *data;
}
