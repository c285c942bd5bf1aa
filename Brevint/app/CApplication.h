#pragma once

#include "core/CPrompt.h"
#include "link/MixerToken.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class CApplicationHost;
class CMainWindow;
class CMidiPortEvent;
class CPrompt;
class CProjectEvent;
class CMIDIEventConsumer;
class CStartupWindow;
class QTimer;

// True when the text is longer than four characters and ends in ".OFI" in any case.
bool IsFirmwareFileName(const QString& text);

// The lowest main-program version each model is expected to run: "1.50" for
// both consoles, empty for any other model.
QString RequiredFirmwareVersion(int mixerModel);
// Whether the console's version text is below the required one: the first
// four characters of each as a number, times 100, truncated.
bool IsFirmwareBelow(const QString& version, const QString& required);
// The warnings' rich and plain texts; the console's name and version are
// escaped, so a name with markup in it shows as written.
QString FirmwareWarningText(const QString& displayName, const QString& version);
QString IdTagWarningText(const QString& displayName);

// Sends the version request on every output (after forgetting the consoles
// found so far), unless "debugging.txt" is in the home folder. Always true.
bool StartMixerSearch();

// A file to open, handed to the application; nothing posts it yet.
class COpenEvent : public QEvent
{
public:
    static constexpr int kType = 7841;

    explicit COpenEvent(const QString& path)
        : QEvent(static_cast<QEvent::Type>(kType))
        , m_path(path)
    {
    }

    const QString& Path() const { return m_path; }

private:
    QString m_path;
};

// The program's application object: builds the main window, searches every
// MIDI port for consoles in two passes 1.5 s apart, then either builds the
// console windows and talks to the consoles or shows the start-up window.
class CApplication : public QApplication
{
    Q_OBJECT

public:
    static constexpr int kSearchPassMilliseconds = 1500;
    static constexpr int kActiveSenseMilliseconds = 270;
    static constexpr int kUserInterfaceMilliseconds = 200;
    static constexpr const char* kMakerSite = "https://orvant.example/";

    CApplication(int& argc, char** argv);
    ~CApplication() override;

    void startApplication();

    // Switches the meter stream of every console whose meter bridge is shown.
    // Project jobs call it from any thread; off the user-interface thread it
    // is forwarded there, since it reads the bridge windows.
    void setMeterStreams(bool on);
    void setMeterStream(tToken token, bool on);

    CMainWindow* mainWindow() const { return m_mainWindow; }
    CStartupWindow* startupWindow() const { return m_startupWindow; }
    const QString& firmwareFile() const { return m_firmwareFile; }
    bool splash() const { return m_splash; }
    bool isSearching() const { return m_searching; }
    int activeSenseDevice() const { return m_activeSenseOn ? m_activeSenseDevice : -1; }

    // The firmware updater tells whether a transfer is running; while it is,
    // active sensing sends nothing.
    void setFirmwareUpdateBusyQuery(std::function<bool()> busy) { m_firmwareBusy = std::move(busy); }
    // Stops active sensing for good (its port closed, or a console's input lost).
    void stopActiveSensing() { m_activeSenseOn = false; }

    static constexpr const char* kLostCommunicationText = "Brevint lost communication with mixer.";

    // Every box the application and the main window show goes through this;
    // by default the real boxes. The prompt must outlive the application.
    CPrompt& prompt() const { return *m_prompt; }
    void setPrompt(CPrompt* prompt);
    bool firmwareCompleted() const { return m_firmwareCompleted; }

    void checkMixerFirmwareVersion(tToken token);
    void checkMixerIdTag(tToken token);
    void saveSplashSetting();
    void loadSplashSetting();

public slots:
    void SaveSettingsAndQuit();
    void updateCFListView(tToken token);
    // The modal "Brevint lost communication with mixer." box with "&Quit" alone.
    int showLostCommunication();
    // Nothing triggers these: a recovery from changed MIDI devices and from
    // a completed firmware update.
    void timerUpdate1sec();
    void usbBusResetTimeout();
    void firmwareUpdateCompleteTimeout();
    void updateFirmwareWindow();

protected:
    void customEvent(QEvent* event) override;

private slots:
    void timerUpdate200ms();
    void goingToQuit();
    void vrInitialSearchTimerDone();
    void SendActiveSense();

private:
    int attachConsumer();
    void openMixerPorts();
    int replaceConsumer();
    void finishSearchWithConsoles();
    void finishSearchWithoutConsoles();
    void startActiveSensing();
    void requestCardInformation();
    void showMainWindow();
    void goOffline();
    void warn(const QString& text, Qt::TextFormat format);
    void onMidiPortClosed(const CMidiPortEvent& event);
    void onProjectEvent(const CProjectEvent& event);
    void onCardInfoDone(tToken token);
    void loseCommunication();
    void reopenConsolePorts();
    // Active sensing, the event-queue thread, the consumer and the MIDI manager, once.
    void stopConsoleLink();

    CMainWindow* m_mainWindow = nullptr;
    CStartupWindow* m_startupWindow = nullptr;
    QString m_firmwareFile;
    CMIDIEventConsumer* m_midiConsumer = nullptr;
    bool m_splash = true;
    bool m_firstPass = true;
    bool m_searching = false;
    bool m_firmwareCompleted = false;
    // The lost-connection box is up or has been: the program is ending.
    bool m_communicationLost = false;
    // The time-code input's flag from before the search, which switches it off.
    bool m_savedMtcInput = true;
    QList<tToken> m_versionTested;
    QList<tToken> m_idTagTested;
    std::atomic<bool> m_activeSenseOn{false};
    int m_activeSenseDevice = -1;
    QTimer* m_activeSenseTimer = nullptr;
    std::function<bool()> m_firmwareBusy;
    std::unique_ptr<CApplicationHost> m_projectHost;
    CPrompt* m_prompt = nullptr;
    bool m_linkStopped = false;
};
