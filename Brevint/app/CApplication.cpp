/*
 * Runs the program's start-up and its console link. The constructor wires the main window, the
 * prompt and the timers. startApplication then opens every MIDI port and starts a two-pass console
 * search, after which vrInitialSearchTimerDone either binds the found consoles' ports to a fresh
 * consumer or shows the start-up window. customEvent turns port-closed and project events into
 * lost-connection handling, card-list refreshes and firmware-update steps. Active sensing runs on
 * a 270 ms timer toward the first console's output, and stopConsoleLink, reached from goingToQuit
 * or the destructor, takes the link down once and in a fixed order.
 */
#include "Brevint/app/CApplication.h"

#include "Brevint/app/CApplicationHost.h"
#include "Brevint/common/CBVTStyle.h"
#include "Brevint/cardlist/CCFListView.h"
#include "Brevint/firmware/CFirmwareWindow.h"
#include "Brevint/mainwindow/CMainWindow.h"
#include "Brevint/preferences/CPreferenceWindow.h"
#include "Brevint/meterbridge/CMeterBridgeWindow.h"
#include "Brevint/app/CSettings.h"
#include "Brevint/app/CStartupWindow.h"
#include "Brevint/timecode/CTimecodeWindow.h"
#include "core/CBlockingEventQueue.h"
#include "link/CFirmwareUpdater.h"
#include "link/CMIDIEventConsumer.h"
#include "link/CMidiManager.h"
#include "link/CMidiPortEvent.h"
#include "link/CMixerRegistry.h"
#include "link/CVRCommunicator.h"
#include "link/CProjectEvent.h"
#include "link/IdTag.h"
#include "projects/CProjectManager.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace {

constexpr std::uint8_t kActiveSenseByte = 0xFE;
// The port-event direction value that marks an input port.
constexpr int kInputDirection = 0;
// The wait after a device change before a still-empty registry counts as lost communication.
constexpr int kUsbResetMilliseconds = 3000;
constexpr int kFirmwareWindowMilliseconds = 2000;

QString FromWide(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// The first four characters as a number, times 100, truncated; 0 when unreadable.
int VersionValue(const QString& text)
{
    // "1.50" gives 150; "1.505" is cut to "1.50" and also gives 150; text that does not convert
    // gives 0.
    return static_cast<int>(std::trunc(text.left(4).toDouble() * 100.0));
}

} // namespace

bool IsFirmwareFileName(const QString& text)
{
    // "a.ofi" passes, but ".OFI" alone does not: at least one character must come before the
    // extension.
    return text.size() > 4 && text.right(4).toUpper() == QStringLiteral(".OFI");
}

QString RequiredFirmwareVersion(int mixerModel)
{
    if (mixerModel == kModelVR2200 || mixerModel == kModelVR4400)
        return QStringLiteral("1.50");
    return {};
}

bool IsFirmwareBelow(const QString& version, const QString& required)
{
    // Equal texts are never below, even when both are empty. Otherwise, against "1.50", the
    // version "1.00" gives 100 < 150 and is below. An empty required text gives 0, so a readable
    // version is not below it.
    if (version == required)
        return false;
    return VersionValue(version) < VersionValue(required);
}

QString FirmwareWarningText(const QString& displayName, const QString& version)
{
    const QString site = QString::fromLatin1(CApplication::kMakerSite);
    return QStringLiteral("<p>Please update ") + displayName.toHtmlEscaped() +
           QStringLiteral("'s firmware to take advantage of Brevint's latest features.") + QStringLiteral("<p>") +
           QStringLiteral("Current version: ") + version.toHtmlEscaped() + QStringLiteral("<p>") +
           QStringLiteral("Visit ") + QStringLiteral("<a href=\"") + site + QStringLiteral("\">") + site +
           QStringLiteral("</a>") + QStringLiteral(" to download the latest firmware.");
}

QString IdTagWarningText(const QString& displayName)
{
    return displayName + QStringLiteral(" has an incomplete ID tag.\nPlease contact ORVANT support.");
}

bool StartMixerSearch()
{
    CMixerRegistry& registry = GetMixerRegistry();
    // With the marker file present no request is sent, yet the caller still gets true and sets its
    // timer as usual.
    if (QFile::exists(QDir::homePath() + QStringLiteral("/debugging.txt")))
        return true;
    registry.RestartSearch();
    return true;
}

CApplication::CApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // Only the first argument that looks like a firmware file is kept; index 0, the program name,
    // is skipped.
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (IsFirmwareFileName(arguments.at(i))) {
            m_firmwareFile = arguments.at(i);
            break;
        }
    }

    // This is read before the main window exists, so setSplash below can hand it the stored flag.
    loadSplashSetting();

    // The project manager and its console records belong to this thread: it
    // is made before the main window starts the event-queue thread, which
    // then only finds them.
    CProjectManager& projects = GetProjectManager();
    CVRCommunicator& communicator = GetMixerRegistry().GetCommunicator();
    // Card replies from the communicator go to the project manager.
    communicator.SetCardReplyHandler(&projects);

    m_mainWindow = new CMainWindow(nullptr);
    // The communicator was made before the main window's event queue.
    communicator.AttachToEventQueue();
    m_projectHost = std::make_unique<CApplicationHost>(*this);
    projects.SetHost(m_projectHost.get());
    // setPrompt dereferences both the host and the main window, so it must come after both are
    // made; null selects the host's own prompt.
    setPrompt(nullptr);
    if (m_splash) {
        m_mainWindow->splashLabel()->show();
        GetMixerRegistry();
    }
    // The main window keeps the flag from here on; it is stored at quit.
    m_mainWindow->setSplash(m_splash);
    // The lambda reads m_firmwareBusy at each call, so a query set later through
    // setFirmwareUpdateBusyQuery is seen; an empty query counts as not busy.
    m_mainWindow->setFirmwareBusyQuery([this] { return m_firmwareBusy && m_firmwareBusy(); });

    auto* uiTimer = new QTimer(this);
    connect(uiTimer, &QTimer::timeout, this, &CApplication::timerUpdate200ms);
    // Every 200 ms the main window gets its timerUpdate.
    uiTimer->start(kUserInterfaceMilliseconds);

    // The timer is created stopped; startActiveSensing starts it once consoles are found.
    m_activeSenseTimer = new QTimer(this);
    connect(m_activeSenseTimer, &QTimer::timeout, this, &CApplication::SendActiveSense);
    setFirmwareUpdateBusyQuery([] { return GetFirmwareUpdater().IsBusy(); });

    connect(this, &QCoreApplication::aboutToQuit, this, &CApplication::goingToQuit);
    // Closing the last window ends the event loop, which then emits aboutToQuit and so runs
    // goingToQuit.
    connect(this, &QGuiApplication::lastWindowClosed, this, &QCoreApplication::quit);
}

void CApplication::setPrompt(CPrompt* prompt)
{
    // A null prompt falls back to the host's prompt; the main window gets the same pointer, so its
    // boxes and these share one prompt.
    m_prompt = prompt ? prompt : &m_projectHost->Prompt();
    m_mainWindow->setPrompt(m_prompt);
}

CApplication::~CApplication()
{
    // Without a run of the event loop nothing has stopped the link yet.
    stopConsoleLink();
    // No job runs any more: the event-queue thread has ended.
    GetProjectManager().SetHost(nullptr);
    // The running version is stored last, after the link has stopped and the host is detached.
    CSettings().SetAppVersion();
}

// The order matters: the event-queue thread delivers console replies and
// ticks that send through the MIDI manager, so it ends (asked, woken, joined)
// before the manager goes; and the retired manager never makes a new driver
// for a late sender.
void CApplication::stopConsoleLink()
{
    // Second and later calls return at once, so the destructor's call after goingToQuit does
    // nothing.
    if (m_linkStopped)
        return;
    m_linkStopped = true;
    m_activeSenseTimer->stop();
    // The flag is cleared as well as the timer stopped, so a tick already queued sends nothing.
    m_activeSenseOn = false;
    if (CBlockingEventQueue* queue = m_mainWindow->eventQueue())
        queue->StopThread();
    if (m_midiConsumer) {
        GetMidiManager().RemoveConsumer(m_midiConsumer);
        m_midiConsumer = nullptr;
    }
    RetireMidiManager();
}

// Run by Qt as the event loop ends, whichever way the program quits.
void CApplication::goingToQuit()
{
    // Windows are hidden before the link stops. The splash flag is saved from the main window,
    // which has held it since the constructor.
    m_mainWindow->hideAllWindows();
    stopConsoleLink();
    saveSplashSetting();
}

void CApplication::loadSplashSetting()
{
    m_splash = CSettings().GetShowSplash();
}

void CApplication::saveSplashSetting()
{
    CSettings().SetShowSplash(m_mainWindow->splash());
}

void CApplication::startApplication()
{
    setStyle(new CBVTStyle);
    setActiveWindow(m_mainWindow);
    m_mainWindow->loadSettings();
    // The main window stays hidden; a console in its boot loader, a console's card information or
    // going offline shows it.
    m_mainWindow->hide();

    // The start-up window's offline choice calls goOffline, which marks the registry offline and
    // shows the main window.
    m_startupWindow = new CStartupWindow(m_mainWindow, Qt::Dialog);
    m_startupWindow->setOfflineHandler([this] { goOffline(); });

    // One consumer on every input lets replies from any port be heard during the search; it is
    // replaced once the consoles are known.
    m_midiConsumer = new CMIDIEventConsumer;
    attachConsumer();

    // Time code that arrives while the ports are searched is ignored.
    m_savedMtcInput = m_mainWindow->timecodeWindow()->IsMtcInputEnabled();
    // This is restored from m_savedMtcInput when the second pass ends, whichever way it ends.
    m_mainWindow->timecodeWindow()->SetMtcInputEnabled(false);

    CMidiManager& midi = GetMidiManager();
    midi.OpenAllPorts();

    m_searching = true;
    // StartMixerSearch always returns true, so the first pass's timer is always set.
    if (StartMixerSearch())
        QTimer::singleShot(kSearchPassMilliseconds, this, &CApplication::vrInitialSearchTimerDone);
}

int CApplication::attachConsumer()
{
    CMidiManager& midi = GetMidiManager();
    const int inputs = midi.GetInputDeviceCount();
    // This returns -1 and adds nothing when there is no consumer or no input device; otherwise it
    // returns 0 after every input index from 0 on has the consumer. The callers shown ignore the
    // value.
    if (!m_midiConsumer || inputs <= 0)
        return -1;
    for (int i = 0; i < inputs; ++i)
        midi.AddConsumerPort(i, m_midiConsumer);
    return 0;
}

void CApplication::vrInitialSearchTimerDone()
{
    // The first timeout sends a second request and waits another 1500 ms, so the decision comes
    // about 3000 ms after startApplication.
    if (m_firstPass) {
        m_firstPass = false;
        StartMixerSearch();
        QTimer::singleShot(kSearchPassMilliseconds, this, &CApplication::vrInitialSearchTimerDone);
        return;
    }

    CMixerRegistry& registry = GetMixerRegistry();
    // Any console registered by now counts; with none, the search state is set offline and the
    // start-up window is shown.
    const bool found = registry.GetMixerCount() > 0;
    registry.SetSearchState(found ? kSearchStateOnline : kSearchStateOffline);
    if (found)
        finishSearchWithConsoles();
    else
        finishSearchWithoutConsoles();
    m_mainWindow->timecodeWindow()->SetMtcInputEnabled(m_savedMtcInput);
    // The search flag drops only after the result is handled and the time-code flag is back.
    m_searching = false;
}

void CApplication::finishSearchWithConsoles()
{
    CMixerRegistry& registry = GetMixerRegistry();
    // openMixerPorts must run first: it closes the search's ports and reopens only the consoles'
    // ones, and replaceConsumer then moves listening to a fresh consumer on those inputs.
    openMixerPorts();
    m_mainWindow->createMixerWindows();
    replaceConsumer();
    m_mainWindow->splashLabel()->hide();
    // Active sensing starts only after the console ports are open, because it checks at start
    // whether the output port is open.
    startActiveSensing();

    // A ready console's card information shows the main window when it is
    // complete or has failed; a console in its boot loader shows it now.
    const std::vector<tToken> tokens = registry.GetMixerTokens();
    for (const tToken token : tokens) {
        if (registry.IsMixerReady(token))
            GetProjectManager().RequestCardInfoPart(token, CProjectManager::kPresencePart);
        else
            m_mainWindow->showAndRestore();
    }
    for (const tToken token : tokens) {
        // Each token is checked once per run; the token lists in m_versionTested and m_idTagTested
        // keep later calls quiet.
        checkMixerFirmwareVersion(token);
        checkMixerIdTag(token);
    }
    // A firmware file from the command line or from an open event is opened only here, after
    // consoles are known.
    if (!m_firmwareFile.isEmpty())
        m_mainWindow->openFirmwareFile(m_firmwareFile);
}

void CApplication::finishSearchWithoutConsoles()
{
    CMidiManager& midi = GetMidiManager();
    int openInputs = 0;
    int openOutputs = 0;
    // This counts the ports that opened; with 3 input devices of which 2 opened, the counts differ
    // and the ports-in-use hint is shown.
    for (int i = 0; i < midi.GetInputDeviceCount(); ++i)
        openInputs += midi.IsInputPortOpen(i) ? 1 : 0;
    for (int i = 0; i < midi.GetOutputDeviceCount(); ++i)
        openOutputs += midi.IsOutputPortOpen(i) ? 1 : 0;
    if (openInputs != midi.GetInputDeviceCount() || openOutputs != midi.GetOutputDeviceCount())
        m_startupWindow->showPortsInUseHint();
    // All ports are closed before the start-up window shows, whether or not the hint was given.
    midi.CloseAllPorts();
    m_mainWindow->splashLabel()->hide();
    m_startupWindow->show();
}

void CApplication::openMixerPorts()
{
    CMidiManager& midi = GetMidiManager();
    CMixerRegistry& registry = GetMixerRegistry();
    // Closing everything first drops the search's ports that belong to no console.
    midi.CloseAllPorts();
    for (const tToken token : registry.GetMixerTokens()) {
        const int input = registry.InputDeviceOf(token);
        midi.OpenInputPort(input);
        // The consumer added here is the one in place before replaceConsumer runs.
        midi.AddConsumerPort(input, m_midiConsumer);
        midi.OpenOutputPort(registry.OutputDeviceOf(token));
    }
}

int CApplication::replaceConsumer()
{
    CMidiManager& midi = GetMidiManager();
    CMixerRegistry& registry = GetMixerRegistry();
    // The old consumer is detached before the new one is attached to each console's input.
    if (m_midiConsumer)
        midi.RemoveConsumer(m_midiConsumer);
    m_midiConsumer = new CMIDIEventConsumer;
    const std::vector<tToken> tokens = registry.GetMixerTokens();
    for (const tToken token : tokens)
        midi.AddConsumerPort(registry.InputDeviceOf(token), m_midiConsumer);
    // The result is -1 when no console is registered, though a new consumer is still made.
    return tokens.empty() ? -1 : 0;
}

void CApplication::startActiveSensing()
{
    CMixerRegistry& registry = GetMixerRegistry();
    const std::vector<tToken> tokens = registry.GetMixerTokens();
    if (tokens.empty())
        return;
    // Only the first console's output is sensed; if that port is not open, the timer still runs
    // but each tick sends nothing.
    m_activeSenseDevice = registry.OutputDeviceOf(tokens.front());
    m_activeSenseOn = GetMidiManager().IsOutputPortOpen(m_activeSenseDevice);
    m_activeSenseTimer->start(kActiveSenseMilliseconds);
}

void CApplication::SendActiveSense()
{
    if (!m_activeSenseOn)
        return;
    // Nothing is sent while a firmware transfer runs.
    if (m_firmwareBusy && m_firmwareBusy())
        return;
    // The port is looked up at each send and serialises its own sends, so
    // this byte never interleaves with a frame another thread is sending.
    static const std::uint8_t activeSense[] = {kActiveSenseByte};
    GetMidiManager().SendSysEx(m_activeSenseDevice, activeSense, sizeof activeSense);
}

void CApplication::timerUpdate200ms()
{
    m_mainWindow->timerUpdate();
}

void CApplication::customEvent(QEvent* event)
{
    // Events are told apart by dynamic_cast. An open event with any other file name is dropped,
    // and a firmware name replaces any earlier path.
    if (const auto* port = dynamic_cast<const CMidiPortEvent*>(event))
        onMidiPortClosed(*port);
    else if (const auto* project = dynamic_cast<const CProjectEvent*>(event))
        onProjectEvent(*project);
    else if (const auto* open = dynamic_cast<const COpenEvent*>(event); open && IsFirmwareFileName(open->Path()))
        m_firmwareFile = open->Path();
}

void CApplication::onMidiPortClosed(const CMidiPortEvent& event)
{
    // Only events whose GetFirst() is 0 are handled; any other value is ignored.
    if (event.GetFirst() != 0)
        return;
    if (m_firmwareBusy && m_firmwareBusy()) {
        // The console restarts during an update: give it its ports back.
        reopenConsolePorts();
        return;
    }
    const CMixerRegistry& registry = GetMixerRegistry();
    // Until the firmware update has completed, a closed input or a stalled output that belongs to
    // a registered console ends the program.
    if (event.GetDirection() == kInputDirection) {
        if (!m_firmwareCompleted && registry.TokenOfInputDevice(event.GetDeviceIndex()) != kNoToken)
            loseCommunication();
    } else if (event.GetDirection() == kPortStalled) {
        // A console that takes no more data is as lost as one unplugged.
        if (!m_firmwareCompleted && registry.TokenOfOutputDevice(event.GetDeviceIndex()) != kNoToken)
            loseCommunication();
    } else if (event.GetDeviceIndex() == m_activeSenseDevice) {
        // Any other closed port stops active sensing only when it is the sensed device; other
        // closes are ignored.
        stopActiveSensing();
    }
}

void CApplication::reopenConsolePorts()
{
    CMidiManager& midi = GetMidiManager();
    CMixerRegistry& registry = GetMixerRegistry();
    for (const tToken token : registry.GetMixerTokens()) {
        const int input = registry.InputDeviceOf(token);
        const int output = registry.OutputDeviceOf(token);
        midi.CloseInputPort(input);
        midi.OpenInputPort(input);
        // Each console port is closed and opened again, and the consumer is added back to the
        // input.
        midi.AddConsumerPort(input, m_midiConsumer);
        midi.CloseOutputPort(output);
        midi.OpenOutputPort(output);
    }
}

// The box, then save and end: nothing is asked and nothing can refuse.
void CApplication::loseCommunication()
{
    // Once: the console's other port may close while the box is up, and the
    // program is ending anyway.
    if (m_communicationLost)
        return;
    m_communicationLost = true;
    stopActiveSensing();
    m_activeSenseTimer->stop();
    // The modal box comes first; settings are saved and the program ends after it returns.
    showLostCommunication();
    SaveSettingsAndQuit();
}

int CApplication::showLostCommunication()
{
    CPrompt::CMessage message;
    message.icon = CPrompt::EIcon::kCritical;
    message.title = QStringLiteral("Brevint");
    message.text = QString::fromLatin1(kLostCommunicationText);
    // Quit is the only button and also the escape answer, so any way of closing the box means
    // quit.
    message.buttons = {CPrompt::EButton::kQuit};
    message.escapeButton = CPrompt::EButton::kQuit;
    m_prompt->Ask(message);
    // Always 0; the box's answer is not read.
    return 0;
}

void CApplication::SaveSettingsAndQuit()
{
    // Settings are saved before exitApplication, so they are written even though nothing is asked
    // afterwards.
    m_mainWindow->saveSettings();
    m_mainWindow->exitApplication();
}

void CApplication::onProjectEvent(const CProjectEvent& event)
{
    const tToken token = event.GetToken();
    switch (event.GetKind()) {
    case CProjectEvent::kFirmwareUpdateDone:
        // The console reboots into its new firmware: its ports closing now
        // are no lost connection.
        m_firmwareCompleted = true;
        m_prompt->Tell(CPrompt::EIcon::kInformation, QStringLiteral("Firmware Update Completed"),
                       QStringLiteral("Completed Firmware update. Please restart BVT"));
        SaveSettingsAndQuit();
        break;
    case CProjectEvent::kCardInfoDone:
        // Events with no console token are ignored here, as they are for project reloads and
        // resend requests.
        if (token != kNoToken)
            onCardInfoDone(token);
        break;
    case CProjectEvent::kProjectUpdateRequest:
        if (token != kNoToken)
            GetProjectManager().ReloadProjectList(token);
        break;
    case CProjectEvent::kMtcPortChanged:
        // The consumer is added to whichever input is now the time-code port.
        GetMidiManager().AddConsumerPort(GetMixerRegistry().GetMtcInPort(), m_midiConsumer);
        break;
    case CProjectEvent::kFirmwareResendRequest:
        if (token != kNoToken) {
            // Marked not ready, so updateCFListView refuses to refill that console's list until it
            // is ready again; the shown list is emptied only for the current console.
            GetMixerRegistry().SetMixerReady(token, false);
            if (token == m_mainWindow->currentMixer())
                m_mainWindow->cardList()->clear();
        }
        break;
    default:
        break;
    }
}

void CApplication::onCardInfoDone(tToken token)
{
    const std::vector<tToken> tokens = GetMixerRegistry().GetMixerTokens();
    // With no console current, card information from the first registered console makes it
    // current, refreshes the time-code port list and shows the main window if it is hidden; card
    // information from any other console that is not current is ignored.
    if (m_mainWindow->currentMixer() == kNoToken && !tokens.empty() && token == tokens.front()) {
        m_mainWindow->preferenceWindow()->refreshMtcPorts();
        m_mainWindow->setCurrentMixer(token);
        if (m_mainWindow->isHidden())
            m_mainWindow->showAndRestore();
    } else if (token == m_mainWindow->currentMixer()) {
        updateCFListView(token);
    }
}

void CApplication::updateCFListView(tToken token)
{
    const CMixerRegistry& registry = GetMixerRegistry();
    // Nothing changes unless there are consoles and this one is registered, ready and current; the
    // list is then cleared before it is filled again.
    if (registry.GetMixerCount() == 0 || registry.IndexOfToken(token) < 0 || !registry.IsMixerReady(token) ||
        token != m_mainWindow->currentMixer())
        return;
    m_mainWindow->cardList()->clear();
    m_mainWindow->cardList()->fillProjectList();
}

void CApplication::timerUpdate1sec()
{
    CMidiManager& midi = GetMidiManager();
    // Nothing happens until the MIDI manager reports changed devices.
    if (!midi.HaveDevicesChanged())
        return;
    // After a rescan the consumer goes back on every input and all ports open, as at start-up,
    // before a new version request.
    midi.RescanDevices();
    attachConsumer();
    midi.OpenAllPorts();
    StartMixerSearch();
    // The count is read right after the request goes out. With consoles registered, their ports
    // are reopened and the count is checked again after 3000 ms; with none, the connection is
    // treated as lost.
    if (GetMixerRegistry().GetMixerCount() > 0) {
        openMixerPorts();
        QTimer::singleShot(kUsbResetMilliseconds, this, &CApplication::usbBusResetTimeout);
    } else {
        loseCommunication();
    }
}

void CApplication::usbBusResetTimeout()
{
    if (GetMixerRegistry().GetMixerCount() > 0)
        return;
    // Still having no console 3000 ms after a device change ends the program through the
    // lost-communication box.
    loseCommunication();
}

void CApplication::firmwareUpdateCompleteTimeout()
{
    GetMixerRegistry().RestartSearch();
    // After a completed update the search restarts, and the firmware window is refreshed 2000 ms
    // later.
    QTimer::singleShot(kFirmwareWindowMilliseconds, this, &CApplication::updateFirmwareWindow);
}

void CApplication::updateFirmwareWindow()
{
    m_mainWindow->firmwareWindow()->updateFirmwareInfo();
}

void CApplication::showMainWindow()
{
    m_mainWindow->show();
    // The window is raised as well as shown, so it comes in front of other windows.
    m_mainWindow->raise();
}

void CApplication::goOffline()
{
    GetMixerRegistry().SetSearchState(kSearchStateOffline);
    showMainWindow();
}

void CApplication::setMeterStreams(bool on)
{
    // Off the application's thread the call is queued to it and returns at once; the switch
    // happens when the event loop runs it.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, on] { setMeterStreams(on); }, Qt::QueuedConnection);
        return;
    }
    for (const tToken token : GetMixerRegistry().GetMixerTokens())
        setMeterStream(token, on);
}

void CApplication::setMeterStream(tToken token, bool on)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, token, on] { setMeterStream(token, on); }, Qt::QueuedConnection);
        return;
    }
    const auto& bridges = m_mainWindow->meterBridges();
    const auto found = bridges.find(token);
    // A console with no bridge, a null bridge or a hidden bridge keeps its stream as it is.
    if (found == bridges.end() || !found->second || found->second->isHidden())
        return;
    GetMixerRegistry().GetCommunicator().SetMeterStream(token, on);
}

void CApplication::checkMixerFirmwareVersion(tToken token)
{
    if (m_versionTested.contains(token))
        return;
    m_versionTested.append(token);
    CMixerRegistry& registry = GetMixerRegistry();
    // The version is compared with the model's required one, so "1.00" against "1.50" gives 100 <
    // 150 and a rich-text warning. A model with no required version compares against 0, so a
    // readable version never warns.
    const QString version = FromWide(registry.MainVersionTextOf(token));
    const QString required = RequiredFirmwareVersion(registry.MixerModelOf(token));
    if (IsFirmwareBelow(version, required))
        warn(FirmwareWarningText(FromWide(registry.DisplayNameOf(token)), version), Qt::RichText);
}

void CApplication::checkMixerIdTag(tToken token)
{
    if (m_idTagTested.contains(token))
        return;
    m_idTagTested.append(token);
    CMixerRegistry& registry = GetMixerRegistry();
    // The name goes into plain text, so markup in it shows as written.
    if (!IsValidIdTag(registry.IdTagOf(token)))
        warn(IdTagWarningText(FromWide(registry.DisplayNameOf(token))), Qt::PlainText);
}

void CApplication::warn(const QString& text, Qt::TextFormat format)
{
    // An information box without parent: the main window may not be shown yet.
    CPrompt::CMessage message;
    message.icon = CPrompt::EIcon::kInformation;
    message.title = QStringLiteral("Warning");
    message.text = text;
    message.buttons = {CPrompt::EButton::kOk};
    // The caller's format decides whether markup renders; the firmware warning needs rich text for
    // its link.
    message.richText = format == Qt::RichText;
    message.withoutParent = true;
    m_prompt->Ask(message);
}
