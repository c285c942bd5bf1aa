/*
 * Drives the console link for widget tests with no real time or devices. Install makes, once per
 * process, the main event queue, a manual loopback driver with kDevicePairs pairs and the project
 * manager's card reply route. Each CWidgetConsoles then puts emulated consoles behind the first
 * pairs, hooks its recording host into the project manager and runs the search. Pump moves bytes
 * through the driver, the consoles, the input drain, the queue and Qt's posted events until
 * nothing moves, and AdvanceMilliseconds steps the fake clock and posts ticks. The destructor
 * returns the shared objects to idle so the next fixture starts fresh.
 */
#include "tests/support/widgets/WidgetConsoles.h"

#include <stdexcept>
#include <string>

#include <QCoreApplication>

#include "core/CEvent.h"
#include "core/CEventQueue.h"
#include "link/CMIDIEventConsumer.h"
#include "link/CMidiManager.h"
#include "link/CMixerRegistry.h"
#include "link/CVRCommunicator.h"
#include "link/EventQueueId.h"
#include "platform/midi/CLoopbackMidiDriver.h"
#include "platform/midi/CLoopbackMidiPair.h"
#include "projects/CProjectListStore.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "tests/support/EmulatedConsolePort.h"

namespace
{
// Process-wide state shared by every fixture and reached only through Link(); Install fills it
// once and the fixtures read it.
struct CProcessLink
{
    std::shared_ptr<CLoopbackMidiDriver> driver;
    std::vector<std::shared_ptr<CLoopbackMidiPair>> pairs;
    // The program's queue id, made first: the communicator and the windows'
    // receivers register with the first queue of their id, so a main
    // window's own queue thread never delivers to them.
    std::unique_ptr<CEventQueue> queue;
    // Consumer of the found consoles' inputs; null when the last search found no console, or after
    // a fixture has ended.
    CMIDIEventConsumer* consumer = nullptr;
};

CProcessLink& Link()
{
    static CProcessLink link;
    return link;
}
} // namespace

void CWidgetConsoles::Install()
{
    CProcessLink& link = Link();
    // A second call returns at once, so the device pairs stay the ones the registry numbered
    // first.
    if (link.driver)
        return;
    link.queue = std::make_unique<CEventQueue>(kMainEventQueueId);
    link.driver = std::make_shared<CLoopbackMidiDriver>(CLoopbackMidiDriver::Mode::kManual);
    // Pairs are named Console 1, Console 2, Console 3 and kept in order, so pair n backs device n.
    for (int n = 0; n < kDevicePairs; ++n)
        link.pairs.push_back(link.driver->AddDevicePair("Console " + std::to_string(n + 1)));
    InstallMidiDriver(link.driver);
    CProjectManager& projects = GetProjectManager();
    // From here on, card replies from the communicator reach the project manager.
    GetMixerRegistry().GetCommunicator().SetCardReplyHandler(&projects);
}

CWidgetConsoles::CWidgetConsoles(std::vector<CEmulatedConsoleConfig> consoles)
{
    CProcessLink& link = Link();
    // Both checks throw before any console or host is set up, so a refused fixture leaves the
    // shared state as it was.
    if (!link.driver)
        throw std::logic_error("CWidgetConsoles::Install first");
    if (consoles.size() > link.pairs.size())
        throw std::logic_error("more consoles than device pairs");
    for (std::size_t n = 0; n < consoles.size(); ++n)
        m_consoles.push_back(std::make_unique<CEmulatedConsolePort>(link.pairs[n], std::move(consoles[n])));
    GetProjectManager().SetHost(&m_host);
    RunSearch();
}

CWidgetConsoles::~CWidgetConsoles()
{
    CProcessLink& link = Link();
    CMixerRegistry& registry = GetMixerRegistry();
    CProjectManager& projects = GetProjectManager();
    // Whatever a case left running ends here; the next case starts idle.
    for (const tToken token : registry.GetMixerTokens()) {
        if (CProjectManagerData* data = projects.DataForMixer(token)) {
            // Each console record is forced idle with no deadline and no pending list request, and
            // its stored project list is dropped.
            data->DisarmDeadline();
            data->SetListRequestPending(false);
            data->ChangeState(CProjectManagerData::kIdle);
        }
        projects.ListStore().ClearMixer(token);
    }
    CMidiManager& midi = GetMidiManager();
    midi.CloseAllPorts();
    // The pointer is cleared after removal, so a later fixture whose search finds nothing does not
    // remove the same consumer again.
    if (link.consumer) {
        midi.RemoveConsumer(link.consumer);
        link.consumer = nullptr;
    }
    // The search restarts and its state returns to not done, so the next constructor's RunSearch
    // begins from scratch.
    registry.RestartSearch();
    registry.SetSearchState(kSearchStateNotDone);
    // Dispatches until a call delivers nothing, then drops every posted Qt event for every
    // receiver, so nothing queued by this case runs in the next.
    while (link.queue->DispatchAllEvents()) {
    }
    QCoreApplication::removePostedEvents(nullptr);
    projects.SetHost(nullptr);
    // Consoles go last, after the ports that reach them have been closed and the queue drained.
    m_consoles.clear();
}

// As the application searches: every port open for two passes, then only
// the consoles' inputs and outputs, with one consumer.
void CWidgetConsoles::RunSearch()
{
    CProcessLink& link = Link();
    CMidiManager& midi = GetMidiManager();
    CMixerRegistry& registry = GetMixerRegistry();
    // This consumer listens on every input device while all ports are open for the search.
    auto* searchConsumer = new CMIDIEventConsumer;
    for (int i = 0; i < midi.GetInputDeviceCount(); ++i)
        midi.AddConsumerPort(i, searchConsumer);
    midi.OpenAllPorts();
    // Each pass restarts the search, delivers what is due, then lets 1500 ms of fake time pass as
    // 15 ticks of 100 ms.
    for (int pass = 0; pass < 2; ++pass) {
        registry.RestartSearch();
        Pump();
        AdvanceMilliseconds(kSearchPassMilliseconds);
    }
    // After both passes the offline state is updated and the all-ports search is torn down.
    registry.UpdateOfflineState();
    midi.CloseAllPorts();
    midi.RemoveConsumer(searchConsumer);

    // With no console found, no per-console ports open and link.consumer stays null.
    if (registry.GetMixerCount() == 0)
        return;
    link.consumer = new CMIDIEventConsumer;
    // For each found console, its input opens with the fixture's consumer and its output opens,
    // using the device numbers the registry recorded for its token.
    for (const tToken token : registry.GetMixerTokens()) {
        const int input = registry.InputDeviceOf(token);
        midi.OpenInputPort(input);
        midi.AddConsumerPort(input, link.consumer);
        midi.OpenOutputPort(registry.OutputDeviceOf(token));
    }
    Pump();
    // Logs are cleared so a case sees only its own traffic, not the search's.
    for (auto& console : m_consoles)
        console->Console().ClearLog();
}

void CWidgetConsoles::ReadCard(int device)
{
    // Asks for the presence part of the card information of the console on this output device and
    // pumps until the answers settle.
    GetProjectManager().RequestCardInfoPart(Token(device), CProjectManager::kPresencePart);
    Pump();
    Console(device).ClearLog();
}

bool CWidgetConsoles::PumpLink()
{
    CProcessLink& link = Link();
    bool movedAtAll = false;
    bool moved = true;
    // One pass pumps the driver, flushes each console at the fake clock's time, waits for input
    // drains and dispatches the queue; passes repeat until one moves nothing, and the result tells
    // whether any pass moved something.
    while (moved) {
        moved = link.driver->PumpAll() > 0;
        for (auto& console : m_consoles)
            if (console->Flush(m_clock.Now()))
                moved = true;
        // Waits for a drain an input thread has in progress, so every buffer
        // returned so far has reached the queue when this ends.
        GetMidiManager().DrainInputPorts();
        if (link.queue->DispatchAllEvents())
            moved = true;
        movedAtAll = movedAtAll || moved;
    }
    return movedAtAll;
}

void CWidgetConsoles::Pump()
{
    // Queued signals may send again, and what they send may answer again.
    for (int round = 0; round < 100; ++round) {
        const bool moved = PumpLink();
        QCoreApplication::sendPostedEvents();
        // The loop ends only when the link was idle before Qt's posted events were sent and stays
        // idle after them; at most 100 rounds run, so traffic that keeps answering itself still
        // stops.
        if (!moved && !PumpLink())
            break;
    }
}

void CWidgetConsoles::AdvanceMilliseconds(std::uint64_t milliseconds)
{
    // Steps are whole ticks, so a length that is not a multiple rounds up: 150 ms runs two steps
    // and advances the clock 200 ms.
    for (std::uint64_t done = 0; done < milliseconds; done += kTickMilliseconds) {
        m_clock.AdvanceMilliseconds(kTickMilliseconds);
        Pump();
        // Each tick carries the clock's new time and follows a pump, so what the clock step made
        // due has already been sent.
        Link().queue->PostEvent(
            MakeEvent(kEventClassTick, 0, CEventParameter::Of(kEventParmTickTime, m_clock.Now())));
        Pump();
    }
}

// The token of whichever console the registry found on this output device.
tToken CWidgetConsoles::Token(int device) const { return GetMixerRegistry().TokenOfOutputDevice(device); }

CEmulatedConsole& CWidgetConsoles::Console(int device)
{
    // at throws std::out_of_range for a device with no console in this fixture.
    return m_consoles.at(static_cast<std::size_t>(device))->Console();
}

CProjectManagerData& CWidgetConsoles::Data(int device)
{
    CProjectManagerData* data = GetProjectManager().DataForMixer(Token(device));
    // Throws when the device has no console record, as for a pair left without a console or a
    // search that found nothing.
    if (!data)
        throw std::logic_error("no console record on this device");
    return *data;
}
