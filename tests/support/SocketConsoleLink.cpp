/*
 * Builds and tears down the program's real console link for threaded tests. The constructors
 * create emulated console servers on sockets in a temporary folder; OverFolder creates none. Start
 * starts the servers and installs the threaded loopback driver on that folder. It then makes the
 * main event queue with its timer, attaches the process-wide communicator, and opens every MIDI
 * port with a consumer per input device. StartProjectManager hooks a project manager in as the
 * communicator's card reply handler. Stop undoes all of this, and the destructor calls it.
 */
#include "tests/support/SocketConsoleLink.h"

#include <QCoreApplication>

#include <thread>

#include "core/CBlockingEventQueue.h"
#include "link/CMIDIEventConsumer.h"
#include "link/CMidiManager.h"
#include "link/CMixerRegistry.h"
#include "link/CVRCommunicator.h"
#include "platform/midi/CLoopbackMidiDriver.h"
#include "projects/CProjectManager.h"

namespace {

constexpr int kTickMilliseconds = 10;

} // namespace

// m_folder is declared before m_socketFolder, so it already exists when its path is read here.
CSocketConsoleLink::CSocketConsoleLink(CEmulatedConsoleConfig config, std::vector<CFaultRule> faults)
    : m_socketFolder(m_folder.path())
    , m_consoles(1)
{
    m_servers.push_back(std::make_unique<CEmulatedConsoleServer>(
        m_folder.filePath(QStringLiteral("VR-2200 Studio A")).toStdString(), std::move(config), std::move(faults)));
}

CSocketConsoleLink::CSocketConsoleLink(std::size_t consoles, const std::vector<CEmulatedConsoleConfig>& configs)
    : m_socketFolder(m_folder.path())
    , m_consoles(consoles)
{
    // Makes at most `consoles` servers; with fewer configs, as OverFolder passes none, the rest
    // are not served by this link.
    for (std::size_t i = 0; i < consoles && i < configs.size(); ++i) {
        const QString name = QString::fromStdString(configs[i].modelName + " " + configs[i].mixerName);
        m_servers.push_back(std::make_unique<CEmulatedConsoleServer>(m_folder.filePath(name).toStdString(), configs[i]));
    }
}

std::unique_ptr<CSocketConsoleLink> CSocketConsoleLink::ForConsoles(const std::vector<CEmulatedConsoleConfig>& configs)
{
    // Plain new because the constructor is private, out of make_unique's reach.
    return std::unique_ptr<CSocketConsoleLink>(new CSocketConsoleLink(configs.size(), configs));
}

std::unique_ptr<CSocketConsoleLink> CSocketConsoleLink::OverFolder(const QString& folder, std::size_t consoles)
{
    std::unique_ptr<CSocketConsoleLink> link(new CSocketConsoleLink(consoles, {}));
    // m_servers stays empty, so Server() throws std::out_of_range on such a link.
    link->m_socketFolder = folder;
    return link;
}

CSocketConsoleLink::~CSocketConsoleLink() { Stop(); }

bool CSocketConsoleLink::Start()
{
    // QTemporaryDir gives an empty path when it could not be made.
    if (m_socketFolder.isEmpty())
        return false;
    // Checked before anything starts, so a failure here leaves m_started false and Stop has
    // nothing to undo.
    for (const auto& server : m_servers)
        if (!server->IsListening())
            return false;
    // Set before the steps that can still fail, so Stop tears down the servers, queue and driver
    // even when Start returns false below.
    m_started = true;
    for (const auto& server : m_servers)
        server->Start();
    auto driver = std::make_shared<CLoopbackMidiDriver>(CLoopbackMidiDriver::Mode::kThreaded);
    driver->SetSocketFolder(m_socketFolder.toStdString());
    InstallMidiDriver(driver);
    m_queue = std::make_unique<CBlockingEventQueue>(kMainEventQueueId);
    m_queue->SetTimerRate(kTickMilliseconds);
    // As the application does once its main window made the queue: the
    // process-wide communicator may have been made, and attached, for an
    // earlier queue of this process.
    Registry().GetCommunicator().AttachToEventQueue();

    CMidiManager& midi = GetMidiManager();
    // The devices found must match the console count: e.g. two sockets for a three-console link
    // gives 2 != 3 and Start fails.
    if (midi.GetOutputDeviceCount() != static_cast<int>(m_consoles) || midi.OpenAllPorts() != 0)
        return false;
    for (int device = 0; device < midi.GetInputDeviceCount(); ++device)
        midi.AddConsumerPort(device, new CMIDIEventConsumer);
    return true;
}

void CSocketConsoleLink::Stop()
{
    // Guarded so a second Stop, or the destructor after an explicit Stop, skips the teardown.
    if (m_started) {
        m_started = false;
        if (m_queue) {
            DeleteMidiManager();
            m_queue->StopTimer();
            m_queue.reset();
        }
        InstallMidiDriver(nullptr);
        for (const auto& server : m_servers)
            server->Stop();
    }
    // Runs whether or not the link started. The handler is cleared before the manager is deleted,
    // so the communicator is not left pointing at it.
    if (m_projects) {
        Registry().GetCommunicator().SetCardReplyHandler(nullptr);
        m_projects.reset();
    }
}

CProjectManager& CSocketConsoleLink::StartProjectManager(CProjectHost& host)
{
    CMixerRegistry& registry = Registry();
    m_projects = std::make_unique<CProjectManager>(registry, registry.GetCommunicator(), &host);
    registry.GetCommunicator().SetCardReplyHandler(m_projects.get());
    return *m_projects;
}

CMixerRegistry& CSocketConsoleLink::Registry() { return GetMixerRegistry(); }

bool CSocketConsoleLink::WaitFor(const std::function<bool()>& condition, std::chrono::seconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    // The condition is checked first, so one already true returns at once. The call returns false
    // only at a check made after the deadline; polling runs roughly every 5 ms.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Lets this thread's queued Qt events run, which a condition may depend on.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
