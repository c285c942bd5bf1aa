#pragma once

#include "link/ConsoleClock.h"
#include "link/MixerToken.h"

#include <QString>
#include <QWidget>

#include <vector>

class CMainWindow;
class CMidiManager;
class CMixerPopup;
class CMixerRegistry;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QPushButton;
class QVBoxLayout;

// Whether the input device is some registered console's input.
bool IsConsoleInputDevice(int device, const CMixerRegistry& registry);
bool IsConsoleInputDevice(int device);

// "2007/3/5, 9:05:07": no leading zeros but one before minutes and seconds below 10.
QString SystemTimeText(const CLocalDateTime& time);

// The preferences window of the main window: the MIDI time code input and the
// console the transport buttons address (handed to the main window), five
// yes/no preferences that mirror flags of the main window (which stores them),
// and the computer's clock with a button that sets every console's from it.
// Built once, hidden; "Close" only hides it.
//
// The MIDI time code port lives in the console registry; a console's own
// input is never taken for it, nor closed by it.
class CPreferenceWindow : public QWidget
{
    Q_OBJECT

public:
    // Over the process-wide MIDI manager and console registry.
    CPreferenceWindow(CMainWindow* mainWindow, Qt::WindowFlags flags);
    // Over the given ones; they outlive the window.
    CPreferenceWindow(CMainWindow* mainWindow, Qt::WindowFlags flags, CMidiManager& midi, CMixerRegistry& registry);

    // Where the clock line and "Set Mixer Clock" take the time from.
    void setTimeSource(tDateTimeSource now) { m_now = std::move(now); }

    // Every MIDI input device, consoles' inputs included, in device order.
    // Without any the box and the list are disabled.
    void fillMtcPortList();
    // The transport popup and the port list again, then the registry's port
    // selected when it is a listed device and no console's input.
    void refreshMtcPorts();
    void updateSystemTime();
    // Selects the device's entry, unless it is not a listed device or is a
    // console's input.
    void selectMtcPort(int device);
    void setMtcInEnabled(bool enabled);
    bool isMtcInEnabled() const;
    QString currentMtcPortName() const;
    // Device indexes; -1 when the list has no such entry.
    int currentMtcPort() const;
    int mtcPortAt(int position) const;
    // The position of the device's entry; the list's size when absent.
    int mtcPortPosition(int device) const;

    // Selects the console in the transport popup when it is listed there, and
    // remembers the token in any case.
    void setTransportTarget(tToken token);
    tToken transportTarget() const { return m_transportTarget; }

    // Tick or untick one box, nothing else.
    void setSaveSizeBox(bool checked);
    void setSplashBox(bool checked);
    void setSkipConfBox(bool checked);
    void setDirectQuitBox(bool checked);
    void setAutoProgressCloseBox(bool checked);
    // Unless offline: the save box from the main window's flag, the focus on "Close".
    void prepareToShow();

    QCheckBox* mtcBox() const { return m_mtcBox; }
    QComboBox* mtcPortCombo() const { return m_mtcPortCombo; }
    CMixerPopup* transportPopup() const { return m_transportPopup; }
    QCheckBox* saveBox() const { return m_saveBox; }
    QCheckBox* splashBox() const { return m_splashBox; }
    QCheckBox* skipBox() const { return m_skipBox; }
    QCheckBox* quitBox() const { return m_quitBox; }
    QCheckBox* hideBox() const { return m_hideBox; }
    QLabel* clockLabel() const { return m_clockLabel; }
    QPushButton* clockButton() const { return m_clockButton; }
    QPushButton* closeButton() const { return m_closeButton; }

public slots:
    virtual void show();
    void mtcInPortSwitchClicked();
    void mtcInPortSelected(int index);

private slots:
    void saveBoxClicked();
    void splashBoxClicked();
    void skipConfClicked();
    void directQuitClicked();
    void autoProgressCloseClicked();
    void setupMixerClock();

protected:
    // Escape closes the window, as in any dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    QWidget* buildTimecodeGroup();
    QWidget* buildPreferenceGroup();
    QWidget* buildTimeGroup();
    bool anyConsole() const;
    void announceMtcPort();

    CMidiManager& m_midi;
    CMainWindow* m_mainWindow;
    CMixerRegistry& m_registry;
    QVBoxLayout* m_mainLayout = nullptr;
    QCheckBox* m_mtcBox = nullptr;
    QComboBox* m_mtcPortCombo = nullptr;
    CMixerPopup* m_transportPopup = nullptr;
    QCheckBox* m_saveBox = nullptr;
    QCheckBox* m_splashBox = nullptr;
    QCheckBox* m_skipBox = nullptr;
    QCheckBox* m_quitBox = nullptr;
    QCheckBox* m_hideBox = nullptr;
    QLabel* m_clockCaption = nullptr;
    QLabel* m_clockLabel = nullptr;
    QPushButton* m_clockButton = nullptr;
    QGridLayout* m_buttonGrid = nullptr;
    QPushButton* m_closeButton = nullptr;
    std::vector<int> m_mtcPorts;
    tToken m_transportTarget = kNoToken;
    tDateTimeSource m_now = CurrentLocalDateTime;
};
