#pragma once

#include "link/EventQueueId.h"
#include "link/MixerToken.h"
#include "projects/CProjectHost.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class CBlockingEventQueue;
class CCFListView;
class CDiagnosticsReceiver;
class CFirmwareWindow;
class CHostListWidget;
class CMenu;
class CMeterBridgeWindow;
class CMixerInfoBox;
class CPreferenceWindow;
class CPrompt;
class CProgressWidget;
class CScreenShotReceiver;
class CRoutingScreen;
class CTimecodeWindow;
class CWidgetPrompt;
class QFont;
class QCloseEvent;
class QEvent;
class QKeyEvent;
class QHBoxLayout;
class QLabel;
class QMessageBox;
class QPushButton;
class QVBoxLayout;
class CSettings;

// The program's main window: the console information box and the card's
// project list, a column of transfer buttons, and the computer-side browser.
// It is created once, hidden, and never deleted; it also builds the hidden
// windows that the whole program shares.
class CMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr const char* kTitle = "ORVANT Deskhand";
    static constexpr const char* kHostBrowserTitle = "Your Host Computer";
    // The one event queue of the program, and its ticks per second.
    static constexpr std::uint32_t kEventQueueId = kMainEventQueueId;
    static constexpr int kTicksPerSecond = 10;

    explicit CMainWindow(QWidget* parent = nullptr);
    ~CMainWindow() override;

    tToken currentMixer() const { return m_currentMixer; }
    CMenu* menu() const { return m_menu; }
    CFirmwareWindow* firmwareWindow() const { return m_firmwareWindow; }
    CPreferenceWindow* preferenceWindow() const { return m_preferenceWindow; }
    CTimecodeWindow* timecodeWindow() const { return m_timecodeWindow; }
    const std::map<tToken, CMeterBridgeWindow*>& meterBridges() const { return m_meterBridges; }
    CRoutingScreen* routingScreen() const { return m_routingScreen; }
    QLabel* splashLabel() const { return m_splashLabel; }
    CMixerInfoBox* mixerInfoBox() const { return m_mixerInfoBox; }
    CCFListView* cardList() const { return m_cardList; }
    CHostListWidget* hostBrowser() const { return m_hostBrowser; }
    const QFont& mainFont() const { return *m_font; }
    // The main window's own progress window (screen shots).
    CProgressWidget* progressWidget() const { return m_progressWidget; }
    // The progress window a card job reports through: one of its own for
    // each kind of job, so that none shows what another left (a cancel, a
    // caption); screen shots report through progressWidget.
    CProgressWidget* jobProgressWidget(CProjectHost::EJobWindow window) const;
    CBlockingEventQueue* eventQueue() const { return m_eventQueue.get(); }
    CDiagnosticsReceiver* diagnosticsReceiver() const { return m_diagnosticsReceiver.get(); }

    // The about box's version and build texts.
    static constexpr const char* kVersionText = "1.50";
    static constexpr const char* kBuildText = "77107";

    // The preference flags. The three that are stored at once write their
    // keys here; each setter also ticks its box in the preferences.
    bool saveSize() const { return m_saveSize; }
    bool splash() const { return m_splash; }
    bool skipConfirmation() const { return m_skipConfirmation; }
    bool noQuitConfirmation() const { return m_noQuitConfirmation; }
    bool hideProgress() const { return m_hideProgress; }
    void setSaveSize(bool save);
    void setSplash(bool splash);
    void setSkipConf(bool skip);
    void setDirectQuit(bool direct);
    void setAutoProgressClose(bool hide);

    // Every 200 ms: the preferences' clock line while they are shown, and the
    // firmware window's cancel check while it is shown.
    void timerUpdate();
    void openFirmwareFile(const QString& path);

    // The MIDI time code port kept between runs: whether "MTC In:" is ticked,
    // and while it is, the port's name and the registry's device.
    void saveMtcPortSettings(CSettings& settings);
    // The stored port, when the device of that number still has that name,
    // becomes the registry's and the preferences' port with its stored
    // switch; the switch is applied either way.
    void restoreMtcPort();

    // Whether a firmware transfer runs: no quitting then.
    void setFirmwareBusyQuery(std::function<bool()> busy) { m_firmwareBusy = std::move(busy); }
    // Non-zero to stay: the firmware updater is busy, or the user said No to
    // the quit question (asked only with "No Confirmation on Quit" cleared).
    int confirmQuit();
    // Ends the event loop once: the windows are not asked to close again.
    void exitApplication();
    bool isExiting() const { return m_exiting; }

    void loadSettings();
    void saveSettings();
    void showAndRestore();
    void loadMeterSettings();
    void hideAllWindows();
    void setCurrentMixer(tToken token);
    // The host browser's folder: where backups go.
    QString hostFolder() const;
    void warnMidiDevicesChanged();
    // After a search that found consoles: one meter bridge per console, the
    // transport target, the menu bar.
    void createMixerWindows();

    QMessageBox* aboutBox() const { return m_aboutBox; }
    CScreenShotReceiver* screenShotReceiver() const { return m_screenShotReceiver.get(); }

    // "shot" and "a.png.txt" get ".png"; a name that ends in it in any case stays.
    static QString ScreenShotFileName(const QString& name);
    // The file a screen shot goes to, asked for with the save dialog: the
    // name chosen with ".png" where it lacks it, an existing file only once
    // the user agreed to replace it; empty when the user cancelled.
    QString askScreenShotFile(const QString& caption);

    // Every question and file dialog of the window goes through this; by
    // default the real boxes. The prompt must outlive the window.
    CPrompt& prompt() const { return *m_prompt; }
    void setPrompt(CPrompt* prompt);

public slots:
    void renameRequested();
    void deleteRequested();
    void TransportTargetMixerSelected(tToken token);
    void RebootMixerFromBootloader();
    void EditSelectedProjectMemo();
    void closeWindow();
    void displayAboutBox();
    void displayMainWindow();
    void displayTimecodePanel();
    void displayMeterBridge(int token);
    // No menu entry calls this: the routing screen is reached only from here.
    void displayRoutingScreen();
    void displayFirmwarePanel();
    void displayFirmwarePanelAndOpenPanel();
    void takeScreenShot();
    void displayPreferencePanel();
    void quitRequested();
    void doNothing();
    void backupProject();
    void restoreProject();
    void backupAllProject();

protected:
    void customEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool isCurrentMixerIdle() const;
    // Whether the user agrees to replace the existing file.
    bool confirmReplace(const QString& file);
    void backupProjectNames(const QStringList& names);
    // Which list the focus is in: the card list, the host list, or neither.
    enum class EFocus { kNone, kCardList, kHostList };
    EFocus focusedList() const;
    void showAndActivate(QWidget& window);

    void setupUi();
    void createCentralWidgets();
    void createMixerInfoBox();
    QWidget* createButtonColumn();
    void createHostBrowser();
    void applyMinimumSize();

    tToken m_currentMixer = -1;
    CMenu* m_menu = nullptr;
    CFirmwareWindow* m_firmwareWindow = nullptr;
    CPreferenceWindow* m_preferenceWindow = nullptr;
    CTimecodeWindow* m_timecodeWindow = nullptr;
    std::map<tToken, CMeterBridgeWindow*> m_meterBridges;
    CRoutingScreen* m_routingScreen = nullptr;
    QMessageBox* m_aboutBox = nullptr;
    QMessageBox* m_deviceChangeBox = nullptr;
    QLabel* m_splashLabel = nullptr;
    QWidget* m_centralWidget = nullptr;
    QVBoxLayout* m_outerLayout = nullptr;
    QHBoxLayout* m_rowLayout = nullptr;
    QVBoxLayout* m_leftColumn = nullptr;
    QVBoxLayout* m_middleColumn = nullptr;
    QVBoxLayout* m_rightColumn = nullptr;
    CMixerInfoBox* m_mixerInfoBox = nullptr;
    CCFListView* m_cardList = nullptr;
    CHostListWidget* m_hostBrowser = nullptr;
    std::unique_ptr<QFont> m_font;
    CProgressWidget* m_progressWidget = nullptr;
    std::map<CProjectHost::EJobWindow, CProgressWidget*> m_jobProgressWidgets;
    std::unique_ptr<CBlockingEventQueue> m_eventQueue;
    std::unique_ptr<CScreenShotReceiver> m_screenShotReceiver;
    std::unique_ptr<CDiagnosticsReceiver> m_diagnosticsReceiver;
    QPushButton* m_backupButton = nullptr;
    QPushButton* m_restoreButton = nullptr;
    QPushButton* m_backupAllButton = nullptr;
    bool m_saveSize = false;
    bool m_splash = false;
    bool m_skipConfirmation = false;
    bool m_noQuitConfirmation = true;
    bool m_hideProgress = false;
    bool m_spareFlag = false;
    bool m_exiting = false;
    std::function<bool()> m_firmwareBusy;
    std::unique_ptr<CWidgetPrompt> m_ownPrompt;
    CPrompt* m_prompt = nullptr;
};
