/*
 * Runs start-up and the console link on the user-interface thread. The constructor takes a
 * firmware file from the command line, connects the project manager to the communicator, builds
 * the main window and starts the user-interface timer. startApplication then opens every MIDI port
 * and runs two timed search passes. After the second pass, finishSearchWithConsoles narrows ports
 * and consumer to the found consoles, starts active sensing and checks each console's firmware and
 * ID tag once; finishSearchWithoutConsoles closes the ports and shows the startup window.
 * Meter-stream calls from other threads are queued back to this thread, and warnings go to a sink
 * when one is set.
 */
#include "Brevint/CApplication.h"

#include "Brevint/CApplicationHost.h"
#include "Brevint/CBVTStyle.h"
#include "Brevint/CMainWindow.h"
#include "Brevint/CMeterBridgeWindow.h"
#include "Brevint/CSettings.h"
#include "Brevint/CStartupWindow.h"
#include "link/CMIDIEventConsumer.h"
#include "link/CMidiManager.h"
#include "link/CMixerRegistry.h"
#include "link/CVRCommunicator.h"
#include "link/CProjectEvent.h"
#include "link/IdTag.h"
#include "projects/CProjectManager.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace {

constexpr std::uint8_t kActiveSenseByte = 0xFE;

QString FromWide(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// The first four characters as a number, times 100, truncated; 0 when unreadable.
int VersionValue(const QString& text)
{
    // Example: "1.50a" reads as "1.50" and gives 150; "1.5" also gives 150, so those two count as
    // the same version.
    return static_cast<int>(std::trunc(text.left(4).toDouble() * 100.0));
}

} // namespace

// True for names longer than four characters that end in .ofi in any case: "fw.OfI" passes, but
// ".ofi" alone does not.
bool IsFirmwareFileName(const QString& text)
{
    return text.size() > 4 && text.right(4).toUpper() == QStringLiteral(".OFI");
}

QString RequiredFirmwareVersion(int mixerModel)
{
    // Only the VR2200 and VR4400 models have a minimum version here; every other model gets an
    // empty text.
    if (mixerModel == kModelVR2200 || mixerModel == kModelVR4400)
        return QStringLiteral("1.50");
    return {};
}

bool IsFirmwareBelow(const QString& version, const QString& required)
{
    // Equal texts never warn, even when neither reads as a number.
    if (version == required)
        return false;
    // Otherwise the first four characters decide: "1.00" against "1.50" compares 100 with 150, so
    // it is below.
    return VersionValue(version) < VersionValue(required);
}

QString FirmwareWarningText(const QString& displayName, const QString& version)
{
    // The name and version are HTML-escaped because the box shows this text as rich text; the site
    // address goes into the link as it stands.
    const QString site = QString::fromLatin1(CApplication::kMakerSite);
    return QStringLiteral("<p>Please update ") + displayName.toHtmlEscaped() +
           QStringLiteral("'s firmware to take advantage of Brevint's latest features.") + QStringLiteral("<p>") +
           QStringLiteral("Current version: ") + version.toHtmlEscaped() + QStringLiteral("<p>") +
           QStringLiteral("Visit ") + QStringLiteral("<a href=\"") + site + QStringLiteral("\">") + site +
           QStringLiteral("</a>") + QStringLiteral(" to download the latest firmware.");
}

QString IdTagWarningText(const QString& displayName)
{
    // Shown as plain text, so the newline is kept as a line break.
    return displayName + QStringLiteral(" has an incomplete ID tag.\nPlease contact ORVANT support.");
}

bool StartMixerSearch()
{
    CMixerRegistry& registry = GetMixerRegistry();
    // When debugging.txt exists in the home folder the registry search is not restarted; the
    // result is true either way, so the caller always arms the pass timer.
    if (QFile::exists(QDir::homePath() + QStringLiteral("/debugging.txt")))
        return true;
    registry.RestartSearch();
    return true;
}

CApplication::CApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    const QStringList arguments = QCoreApplication::arguments();
    // Index 0 is the program itself; only the first argument that looks like a firmware file is
    // kept.
    for (int i = 1; i < arguments.size(); ++i) {
        if (IsFirmwareFileName(arguments.at(i))) {
            m_firmwareFile = arguments.at(i);
            break;
        }
    }

    // Read before the main window exists; the flag is handed to the window below.
    loadSplashSetting();

    // The project manager and its console records belong to this thread: it
    // is made before the main window starts the event-queue thread, which
    // then only finds them.
    CProjectManager& projects = GetProjectManager();
    CVRCommunicator& communicator = GetMixerRegistry().GetCommunicator();
    // The project manager receives the communicator's card replies.
    communicator.SetCardReplyHandler(&projects);

    m_mainWindow = new CMainWindow(nullptr);
    // The communicator was made before the main window's event queue.
    communicator.AttachToEventQueue();
    // The host lives as long as the application; the destructor detaches it from the project
    // manager before anything else.
    m_projectHost = std::make_unique<CApplicationHost>(*this);
    projects.SetHost(m_projectHost.get());
    if (m_splash) {
        m_mainWindow->splashLabel()->show();
        GetMixerRegistry();
    }
    // The main window keeps the flag from here on; it is stored at quit.
    m_mainWindow->setSplash(m_splash);

    // Parented to the application so it is deleted with it; each timeout calls timerUpdate200ms.
    auto* uiTimer = new QTimer(this);
    connect(uiTimer, &QTimer::timeout, this, &CApplication::timerUpdate200ms);
    uiTimer->start(kUserInterfaceMilliseconds);

    // Created idle: only startActiveSensing starts it, once consoles were found.
    m_activeSenseTimer = new QTimer(this);
    connect(m_activeSenseTimer, &QTimer::timeout, this, &CApplication::SendActiveSense);

    connect(this, &QGuiApplication::lastWindowClosed, this, &QCoreApplication::quit);
}

CApplication::~CApplication()
{
    // Detached first so that the project manager cannot call back into a host that is about to be
    // destroyed.
    GetProjectManager().SetHost(nullptr);
    m_activeSenseTimer->stop();
    m_activeSenseOn = false;
    // The consumer is removed from the MIDI manager before the manager itself is deleted.
    if (m_midiConsumer) {
        GetMidiManager().RemoveConsumer(m_midiConsumer);
        m_midiConsumer = nullptr;
    }
    DeleteMidiManager();
    CSettings().SetAppVersion();
}

void CApplication::loadSplashSetting()
{
    m_splash = CSettings().GetShowSplash();
}

void CApplication::saveSplashSetting()
{
    // The main window has held the flag since construction, so the stored value is whatever was
    // last set on it.
    CSettings().SetShowSplash(m_mainWindow->splash());
}

void CApplication::startApplication()
{
    setStyle(new CBVTStyle);
    setActiveWindow(m_mainWindow);
    // Stays hidden until the search ends; finishSearchWithConsoles shows it, or goOffline when the
    // user chooses offline.
    m_mainWindow->hide();

    m_startupWindow = new CStartupWindow(m_mainWindow, Qt::Dialog);
    // Going offline from the startup window marks the search offline and shows the main window.
    m_startupWindow->setOfflineHandler([this] { goOffline(); });

    // This first consumer listens on every input during the search; replaceConsumer later swaps it
    // for one bound only to the consoles' inputs.
    m_midiConsumer = new CMIDIEventConsumer;
    attachConsumer();

    CMidiManager& midi = GetMidiManager();
    midi.OpenAllPorts();

    m_searching = true;
    // The first timeout runs a second search pass; see vrInitialSearchTimerDone.
    if (StartMixerSearch())
        QTimer::singleShot(kSearchPassMilliseconds, this, &CApplication::vrInitialSearchTimerDone);
}

int CApplication::attachConsumer()
{
    CMidiManager& midi = GetMidiManager();
    const int inputs = midi.GetInputDeviceCount();
    // Returns -1 when there is no consumer or no input device, else 0 after adding the consumer to
    // inputs 0 to count - 1.
    if (!m_midiConsumer || inputs <= 0)
        return -1;
    for (int i = 0; i < inputs; ++i)
        midi.AddConsumerPort(i, m_midiConsumer);
    return 0;
}

void CApplication::vrInitialSearchTimerDone()
{
    // The first timeout restarts the search and rearms the timer, so the online or offline
    // decision comes two pass intervals after startApplication.
    if (m_firstPass) {
        m_firstPass = false;
        StartMixerSearch();
        QTimer::singleShot(kSearchPassMilliseconds, this, &CApplication::vrInitialSearchTimerDone);
        return;
    }

    CMixerRegistry& registry = GetMixerRegistry();
    const bool found = registry.GetMixerCount() > 0;
    registry.SetSearchState(found ? kSearchStateOnline : kSearchStateOffline);
    if (found)
        finishSearchWithConsoles();
    else
        finishSearchWithoutConsoles();
    // Cleared only after the finish step, so m_searching stays true while that step runs.
    m_searching = false;
}

void CApplication::finishSearchWithConsoles()
{
    CMixerRegistry& registry = GetMixerRegistry();
    openMixerPorts();
    replaceConsumer();
    m_mainWindow->splashLabel()->hide();
    startActiveSensing();

    const std::vector<tToken> tokens = registry.GetMixerTokens();
    // A ready console is asked for its card's presence part; one that is not ready makes the main
    // window appear right away.
    for (const tToken token : tokens) {
        if (registry.IsMixerReady(token))
            GetProjectManager().RequestCardInfoPart(token, CProjectManager::kPresencePart);
        else
            showMainWindow();
    }
    // Each check runs once per token for the whole run, so a later search does not repeat its
    // warning.
    for (const tToken token : tokens) {
        checkMixerFirmwareVersion(token);
        checkMixerIdTag(token);
    }
    // Until the card list shows its console's projects, the main window
    // appears once the search is over.
    showMainWindow();
}

void CApplication::finishSearchWithoutConsoles()
{
    CMidiManager& midi = GetMidiManager();
    int openInputs = 0;
    int openOutputs = 0;
    // If fewer ports opened than devices exist, for example 2 of 3 inputs, the startup window also
    // shows its ports-in-use hint.
    for (int i = 0; i < midi.GetInputDeviceCount(); ++i)
        openInputs += midi.IsInputPortOpen(i) ? 1 : 0;
    for (int i = 0; i < midi.GetOutputDeviceCount(); ++i)
        openOutputs += midi.IsOutputPortOpen(i) ? 1 : 0;
    if (openInputs != midi.GetInputDeviceCount() || openOutputs != midi.GetOutputDeviceCount())
        m_startupWindow->showPortsInUseHint();
    // All ports are closed before the startup window offers to go offline.
    midi.CloseAllPorts();
    m_mainWindow->splashLabel()->hide();
    m_startupWindow->show();
}

void CApplication::openMixerPorts()
{
    CMidiManager& midi = GetMidiManager();
    CMixerRegistry& registry = GetMixerRegistry();
    // All ports are closed, then only each console's input and output device are reopened.
    midi.CloseAllPorts();
    for (const tToken token : registry.GetMixerTokens()) {
        const int input = registry.InputDeviceOf(token);
        midi.OpenInputPort(input);
        midi.AddConsumerPort(input, m_midiConsumer);
        midi.OpenOutputPort(registry.OutputDeviceOf(token));
    }
}

int CApplication::replaceConsumer()
{
    CMidiManager& midi = GetMidiManager();
    CMixerRegistry& registry = GetMixerRegistry();
    // The old consumer is only detached from the MIDI manager here.
    if (m_midiConsumer)
        midi.RemoveConsumer(m_midiConsumer);
    m_midiConsumer = new CMIDIEventConsumer;
    const std::vector<tToken> tokens = registry.GetMixerTokens();
    for (const tToken token : tokens)
        midi.AddConsumerPort(registry.InputDeviceOf(token), m_midiConsumer);
    // -1 when no console is known, 0 otherwise.
    return tokens.empty() ? -1 : 0;
}

void CApplication::startActiveSensing()
{
    CMixerRegistry& registry = GetMixerRegistry();
    const std::vector<tToken> tokens = registry.GetMixerTokens();
    if (tokens.empty())
        return;
    // Only the first console's output device carries active sensing.
    m_activeSenseDevice = registry.OutputDeviceOf(tokens.front());
    // If that port is not open the timer still runs, but each tick returns at once.
    m_activeSenseOn = GetMidiManager().IsOutputPortOpen(m_activeSenseDevice);
    m_activeSenseTimer->start(kActiveSenseMilliseconds);
}

void CApplication::SendActiveSense()
{
    if (!m_activeSenseOn)
        return;
    // No active sensing while the firmware-busy check, when one is set, reports true.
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
    // Only project events are handled; any other custom event is dropped without reaching the base
    // class.
    const auto* project = dynamic_cast<const CProjectEvent*>(event);
    if (!project)
        return;
    // Update requests without a console token are ignored.
    if (project->GetKind() == CProjectEvent::kProjectUpdateRequest && project->GetToken() != kNoToken)
        GetProjectManager().ReloadProjectList(project->GetToken());
}

void CApplication::showMainWindow()
{
    m_mainWindow->show();
    m_mainWindow->raise();
}

void CApplication::goOffline()
{
    GetMixerRegistry().SetSearchState(kSearchStateOffline);
    showMainWindow();
}

void CApplication::setMeterStreams(bool on)
{
    // A call from another thread is queued to the application's thread and runs there later; the
    // caller does not wait.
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
    // Only a console whose meter bridge exists and is visible gets its stream switched; otherwise
    // the call does nothing.
    if (found == bridges.end() || !found->second || found->second->isHidden())
        return;
    GetMixerRegistry().GetCommunicator().SetMeterStream(token, on);
}

void CApplication::checkMixerFirmwareVersion(tToken token)
{
    // The token is remembered before the check, so each console is checked once per run even when
    // its texts cannot be read.
    if (m_versionTested.contains(token))
        return;
    m_versionTested.append(token);
    CMixerRegistry& registry = GetMixerRegistry();
    const QString version = FromWide(registry.MainVersionTextOf(token));
    const QString required = RequiredFirmwareVersion(registry.MixerModelOf(token));
    // Example: a VR2200 reporting 1.00 against the required 1.50 gets the rich-text warning with
    // the download link.
    if (IsFirmwareBelow(version, required))
        warn(FirmwareWarningText(FromWide(registry.DisplayNameOf(token)), version), Qt::RichText);
}

void CApplication::checkMixerIdTag(tToken token)
{
    if (m_idTagTested.contains(token))
        return;
    m_idTagTested.append(token);
    CMixerRegistry& registry = GetMixerRegistry();
    if (!IsValidIdTag(registry.IdTagOf(token)))
        warn(IdTagWarningText(FromWide(registry.DisplayNameOf(token))), Qt::PlainText);
}

void CApplication::warn(const QString& text, Qt::TextFormat format)
{
    // A set sink takes every warning in place of the modal box, which would block until dismissed.
    if (m_warningSink) {
        m_warningSink(text, format);
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Warning"), text, QMessageBox::Ok);
    box.setTextFormat(format);
    box.exec();
}
