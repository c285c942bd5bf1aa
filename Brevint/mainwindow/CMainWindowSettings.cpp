// The main window's settings: what it loads at start-up and saves on the
// way out, and the preferences that change how it behaves.

#include "Brevint/mainwindow/CMainWindow.h"

#include "Brevint/app/CSettings.h"
#include "Brevint/browser/CHostBrowserMenu.h"
#include "Brevint/browser/CHostListWidget.h"
#include "Brevint/common/WindowPlacement.h"
#include "Brevint/preferences/CPreferenceWindow.h"
#include "Brevint/timecode/CTimecodeWindow.h"
#include "core/CParmRegistry.h"
#include "link/CMidiManager.h"
#include "link/CMixerRegistry.h"
#include "link/ConsoleParameters.h"

#include <QGuiApplication>
#include <QScreen>

namespace
{
// The stored point when some screen shows it; otherwise (a screen since
// removed, a desktop made smaller) the primary screen's available top-left,
// where a window opens by default.
QPoint OnScreenPosition(const QPoint& stored)
{
    // Keeps the stored point only when a screen contains it. For example, (3000, 200) with a
    // single 1920-pixel-wide screen is on no screen, so the window goes to the primary screen's
    // available top-left instead.
    if (QGuiApplication::screenAt(stored))
        return stored;
    // There may be no primary screen at all; the fallback is then (0, 0).
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->availableGeometry().topLeft() : QPoint(0, 0);
}

CParm* Parm(int id)
{
    return GetParmRegistry().GetParm(id).Get();
}
} // namespace

// Only the geometry depends on the "save size" flag. setSaveSize ticks its preference box, and the
// timecode window's position, big size and display mode are restored together with the main
// window's.
void CMainWindow::loadSettings()
{
    CSettings settings;
    setSaveSize(settings.GetSaveWindowSize());
    if (m_saveSize) {
        const QPoint position = OnScreenPosition(QPoint(settings.GetWindowPosX(), settings.GetWindowPosY()));
        const QSize size(settings.GetWindowWidth(), settings.GetWindowHeight());
        const QPoint timecodePosition =
            OnScreenPosition(QPoint(settings.GetTimecodePosX(), settings.GetTimecodePosY()));
        resize(size);
        MoveFrameTo(*this, position);
        MoveFrameTo(*m_timecodeWindow, timecodePosition);
        m_timecodeWindow->SetBigSize(QSize(settings.GetTimecodeBigWidth(), settings.GetTimecodeBigHeight()));
        m_timecodeWindow->SetDisplayMode(settings.GetTimecodeBigMode());
    }
    // These three are assigned directly rather than through setSkipConf and the others. That way
    // loading does not write the same keys straight back, and the boxes are ticked just below.
    m_skipConfirmation = settings.GetSkipConfirmation();
    m_noQuitConfirmation = settings.GetNoQuitConfirmation();
    m_hideProgress = settings.GetHideProgress();
    m_preferenceWindow->setSkipConfBox(m_skipConfirmation);
    m_preferenceWindow->setDirectQuitBox(m_noQuitConfirmation);
    m_preferenceWindow->setAutoProgressCloseBox(m_hideProgress);
    // Both meter parameters are set at index 0. Here the stored peak-hold time goes in as it is;
    // only loadMeterSettings reads the infinite flag.
    Parm(kParmMeterDecayRate)->SetInt(CIndex(0), settings.GetDecayRate());
    Parm(kParmPeakHoldTime)->SetDouble(CIndex(0), settings.GetPeakHoldTime());
}

void CMainWindow::saveSettings()
{
    CSettings settings;
    // Whether the timecode window is open is written every time, even when "save size" is off;
    // showAndRestore reads it on the next start.
    settings.SetRestoreTimecode(m_timecodeWindow->isVisible());
    settings.SetSaveWindowSize(m_saveSize);
    // With "save size" cleared, no geometry, meter bridge or timecode-window keys are written.
    if (m_saveSize) {
        settings.SetWindowGeometry(x(), y(), width(), height());
        for (const auto& [token, bridge] : m_meterBridges)
            settings.SaveMeterBridgeSettings(*bridge);
        settings.SetTimecodePos(m_timecodeWindow->x(), m_timecodeWindow->y());
        settings.SetTimecodeBigHeight(m_timecodeWindow->BigSize().height());
        settings.SetTimecodeBigWidth(m_timecodeWindow->BigSize().width());
        settings.SetTimecodeBigMode(m_timecodeWindow->IsBigMode());
    }
    settings.SetSkipConfirmation(m_skipConfirmation);
    settings.SetHideProgress(m_hideProgress);
    settings.SetNoQuitConfirmation(m_noQuitConfirmation);

    saveMtcPortSettings(settings);

    const CMixerRegistry& registry = GetMixerRegistry();
    // The preferences hand every choice of target to the timecode window.
    const tToken target = m_timecodeWindow->TargetMixer();
    // The target is stored by its id tag, and only when the registry still knows the token. For
    // example, a target of -1 or a console that has gone stores an empty tag.
    settings.SetTransportTarget(registry.IndexOfToken(target) >= 0 ? registry.IdTagOf(target) : tIdTag{});

    settings.SetLastFolder(m_hostBrowser->currentDir());
    m_hostBrowser->browserMenu()->saveFavorites();
    settings.SetDecayRate(Parm(kParmMeterDecayRate)->GetInt(CIndex(0)));
    settings.SetPeakHoldTime(Parm(kParmPeakHoldTime)->GetDouble(CIndex(0)));
}

// The timecode window is shown only after the main window, and only if it was open at the last
// save. The MIDI time code port is restored last.
void CMainWindow::showAndRestore()
{
    show();
    CSettings settings;
    if (settings.GetRestoreTimecode())
        m_timecodeWindow->show();

    restoreMtcPort();
}

// Nothing calls this: the settings reach the parameters when they are loaded.
void CMainWindow::loadMeterSettings()
{
    CSettings settings;
    Parm(kParmMeterDecayRate)->SetInt(CIndex(0), settings.GetDecayRate());
    CParm* peakHold = Parm(kParmPeakHoldTime);
    peakHold->SetDouble(CIndex(0), settings.GetPeakHoldInfinite() ? peakHold->GetDoubleMax(CIndex(0))
                                                                   : settings.GetPeakHoldTime());
}

// Unlike the three setters below, these two only change the field and the box; saveSettings writes
// the save-size flag, and setSplash writes nothing.
void CMainWindow::setSaveSize(bool save)
{
    m_saveSize = save;
    m_preferenceWindow->setSaveSizeBox(save);
}

void CMainWindow::setSplash(bool splash)
{
    m_splash = splash;
    m_preferenceWindow->setSplashBox(splash);
}

// This setter and the two after it write their key at once, so the choice outlives a crash before
// saveSettings runs.
void CMainWindow::setSkipConf(bool skip)
{
    m_skipConfirmation = skip;
    CSettings().SetSkipConfirmation(skip);
    m_preferenceWindow->setSkipConfBox(skip);
}

void CMainWindow::setDirectQuit(bool direct)
{
    m_noQuitConfirmation = direct;
    CSettings().SetNoQuitConfirmation(direct);
    m_preferenceWindow->setDirectQuitBox(direct);
}

void CMainWindow::setAutoProgressClose(bool hide)
{
    m_hideProgress = hide;
    CSettings().SetHideProgress(hide);
    m_preferenceWindow->setAutoProgressCloseBox(hide);
}

void CMainWindow::saveMtcPortSettings(CSettings& settings)
{
    // Only port 0 is stored.
    constexpr int kOnlyPort = 0;
    const bool enabled = m_preferenceWindow->isMtcInEnabled();
    settings.SetMtcPortEnabled(enabled, kOnlyPort);
    // When "MTC In:" is off, the port name and device are not written.
    if (enabled)
        settings.SetLastMtcPort(m_preferenceWindow->currentMtcPortName(), GetMixerRegistry().GetMtcInPort());
}

void CMainWindow::restoreMtcPort()
{
    constexpr int kOnlyPort = 0;
    CSettings settings;
    // GetLastMtcPort fills device. For example, a stored device 2 named "A" while input 2 is now
    // "B" (or only two inputs exist) is not known: the registry port is left alone and "MTC In:"
    // ends unticked.
    int device = 0;
    const QString name = settings.GetLastMtcPort(&device);
    const CMidiManager& midi = GetMidiManager();
    const bool known = device >= 0 && device < midi.GetInputDeviceCount() &&
                       QString::fromStdU16String(midi.GetInputDeviceName(device)) == name;
    bool enabled = false;
    if (known) {
        GetMixerRegistry().SetMtcInPort(device);
        m_preferenceWindow->selectMtcPort(device);
        enabled = settings.GetMtcPortEnabled(kOnlyPort);
    }
    m_preferenceWindow->setMtcInEnabled(enabled);
}
