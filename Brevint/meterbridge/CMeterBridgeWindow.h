#pragma once

#include "core/CEventReceiver.h"
#include "link/IdTag.h"
#include "link/MixerToken.h"

#include <QEvent>
#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <vector>

class CMeterReceiver;
class CMixerRegistry;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QGridLayout;
class QLabel;
class QSlider;

namespace NOrvant
{
class CExpansionButton;
class CMeterRow;
} // namespace NOrvant

// A console's meter point, reported by the console or changed in another bridge.
class CMeterPointEvent : public QEvent
{
public:
    static constexpr int kType = 1100;
    CMeterPointEvent(int kind, int value) : QEvent(QEvent::Type(kType)), kind(kind), value(value) {}
    const int kind; // 0 full channels, 1 simple channels, 2 busses
    const int value;
};

// The meter decay rate (dB/sec), changed outside this bridge.
class CMeterDecayRateEvent : public QEvent
{
public:
    static constexpr int kType = 1101;
    explicit CMeterDecayRateEvent(int rate) : QEvent(QEvent::Type(kType)), rate(rate) {}
    const int rate;
};

// The peak-hold time (seconds), changed outside this bridge.
class CMeterWindowEvent : public QEvent
{
public:
    static constexpr int kType = 1102;
    explicit CMeterWindowEvent(double seconds) : QEvent(QEvent::Type(kType)), seconds(seconds) {}
    const double seconds;
};

// One console's meter bridge: three expandable rows of meters with the "L R"
// pair under the lowest open one, and a settings panel for the meter type,
// the console's meter points, the decay rate, the peak hold and clearing the
// peaks.
//
// All bridges share one meter receiver: the first bridge made creates it and
// the last one destroyed deletes it. The first bridge shown switches every
// console's meter stream on and the last one hidden (by any road: its own
// hide, QWidget::hide, a close) switches them off again.
//
// Settings made in one bridge reach the others, and the consoles' meter points
// reach their bridge, as parameter changes received on the event-queue thread
// and posted to the window as the events above. The bridge's own changes carry
// its client id and are not echoed back into its controls.
class CMeterBridgeWindow : public QWidget, public CEventReceiver
{
    Q_OBJECT

public:
    static constexpr std::uint8_t kFirstClientId = 15;

    CMeterBridgeWindow(QWidget* parent, tToken token, Qt::WindowFlags flags);
    ~CMeterBridgeWindow() override;

    // Counts the window visible or hidden around Qt's own setVisible, which
    // every show, hide and close goes through.
    void setVisible(bool visible) override;

    void OnEvent(const CRefHandle<CEvent>& event) override;

    tToken Token() const { return m_token; }
    std::uint8_t ClientId() const { return m_clientId; }
    // The console's tag in the registry (zero when it is gone): the key of the
    // bridge's stored settings.
    tIdTag IdTag() const;

    // Bit 0: the settings panel is shown; bit i + 1: row i is open.
    int ExpansionStates() const;
    void SetExpansionStates(int mask);
    QString MeterTypeText() const;
    // Selects the entry of exactly that text; any other text keeps the
    // current entry.
    void SetMeterTypeText(const QString& text);

    void UpdateDecayControls(int rate);
    void UpdatePeakHoldControls(double seconds);

    const std::vector<NOrvant::CMeterRow*>& MeterRows() const { return m_meterRows; }
    NOrvant::CExpansionButton* SettingsButton() const { return m_settingsButton; }
    QWidget* SettingsPanel() const { return m_settingsHolder; }
    QComboBox* MeterTypeBox() const { return m_meterTypeBox; }
    QComboBox* FullPointBox() const { return m_fullPointBox; }
    QComboBox* SimplePointBox() const { return m_simplePointBox; }
    QComboBox* BussPointBox() const { return m_bussPointBox; }
    QSlider* DecaySlider() const { return m_decaySlider; }
    QLabel* DecayLabel() const { return m_decayLabel; }
    QSlider* HoldSlider() const { return m_holdSlider; }
    QLabel* HoldLabel() const { return m_holdLabel; }
    QCheckBox* InfiniteBox() const { return m_infiniteBox; }

    // The receiver all bridges share, null while there is no bridge; the
    // number of bridges and of visible ones.
    static CMeterReceiver* SharedMeterReceiver();
    static int BridgeCount();
    static int VisibleBridgeCount();
    // The console registry and event queue that bridges made from now on use:
    // the program's (null, the main queue) by default, a test's emulated
    // consoles otherwise.
    static void SetLink(CMixerRegistry* registry, std::uint32_t queueId);

public slots:
    void MeterTypeMenuSelect(int index);
    void MeterPointFullChMenuSelect(int index);
    void MeterPointSimpleChMenuSelect(int index);
    void MeterPointMasterMenuSelect(int index);
    void MeterRowExpansion(bool expand);
    void SettingsExpansion(bool expand);
    void ClearPeaks();
    void SetMeterDecayRate(int rate);
    void SetMeterWindowFromSlider(int tenths);
    void InfinityToggled(bool on);

protected:
    void customEvent(QEvent* event) override;

private:
    QWidget* CreateHeader();
    QWidget* CreateSettingsPanel(int model);
    QGridLayout* CreatePointGrid(int model);
    QGridLayout* CreateTimeGrid();
    void CreateRows(int model);
    void SetBackground();
    void SendMeterPoint(int kind, int index);
    void FitToContents();
    QString DecayText() const;
    QString HoldText() const;

    CMixerRegistry& m_registry;
    const std::uint32_t m_queueId;
    const tToken m_token;
    const std::uint8_t m_clientId;
    QPixmap m_texture;
    std::vector<NOrvant::CMeterRow*> m_meterRows;
    NOrvant::CExpansionButton* m_settingsButton = nullptr;
    QWidget* m_settingsHolder = nullptr;
    QGroupBox* m_settingsPanel = nullptr;
    QComboBox* m_meterTypeBox = nullptr;
    QComboBox* m_fullPointBox = nullptr;
    QComboBox* m_simplePointBox = nullptr;
    QComboBox* m_bussPointBox = nullptr;
    QSlider* m_decaySlider = nullptr;
    QLabel* m_decayLabel = nullptr;
    QSlider* m_holdSlider = nullptr;
    QLabel* m_holdLabel = nullptr;
    QCheckBox* m_infiniteBox = nullptr;
    double m_lastFiniteHold = 3.0;
};
