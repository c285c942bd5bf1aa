#pragma once

#include "link/EventQueueId.h"
#include "link/MixerToken.h"

#include <QSize>
#include <QWidget>

#include <cstdint>
#include <memory>

class CMTCReceiver;
class CMTCTimeUnit;
class CMixerRegistry;
class CTransportReceiver;
class QBoxLayout;

namespace NOrvant
{
class CTimecodeDisplay;
class CTransport;
} // namespace NOrvant

// The "Timecode/Transport" window: a display of the incoming MIDI time code
// beside (normal mode) or below (big mode) a transport bar that drives one
// console, the transport target, and lights its lamps from that console's
// reported status. Built once, hidden. Whichever way it is shown it asks the
// target for its status and receives status reports; whichever way it is
// hidden it stops receiving them. The time code is received all the time.
class CTimecodeWindow : public QWidget
{
    Q_OBJECT

public:
    CTimecodeWindow(QWidget* parent, Qt::WindowFlags flags);
    // Over a registry and queue of the caller's (tests use their own).
    CTimecodeWindow(QWidget* parent, Qt::WindowFlags flags, CMixerRegistry& registry,
                    std::uint32_t queueId = kMainEventQueueId);
    ~CTimecodeWindow() override;

    virtual void show();
    virtual void hide();
    void setVisible(bool visible) override;

    // The display's mode and this window's layout together (as a left click
    // on the display does).
    void SetDisplayMode(bool big);
    // Sends the command to the target, when there is one and the registry
    // found consoles; a failing port is ignored.
    void SendTransportCommand(std::uint8_t code);

    NOrvant::CTimecodeDisplay* display() const { return m_display; }
    NOrvant::CTransport* transport() const { return m_transport; }
    // The window's size in big mode, remembered while normal; the stored
    // settings keep it with the display's mode.
    QSize BigSize() const { return m_bigSize; }
    void SetBigSize(const QSize& size) { m_bigSize = size; }
    bool IsBigMode() const;
    CMTCReceiver* mtcReceiver() const { return m_mtcReceiver.get(); }
    CMTCTimeUnit* mtcUnit() const { return m_mtcUnit.get(); }
    // Whether received MIDI time code reaches the display: the receiver's
    // switch.
    bool IsMtcInputEnabled() const;
    void SetMtcInputEnabled(bool enabled);
    // Present exactly while the window is visible.
    CTransportReceiver* transportReceiver() const { return m_transportReceiver.get(); }
    tToken TargetMixer() const { return m_targetToken; }

public slots:
    void TimecodeDisplayModeChange(bool big);
    void TransportButtonReleased(int buttonId);
    void SetTargetMixer(tToken token);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* CreateTransportHolder();
    void StartStatusReports();

    CMixerRegistry& m_registry;
    const std::uint32_t m_queueId;
    std::unique_ptr<CMTCTimeUnit> m_mtcUnit;
    std::unique_ptr<CMTCReceiver> m_mtcReceiver;
    std::unique_ptr<CTransportReceiver> m_transportReceiver;
    QBoxLayout* m_boxLayout = nullptr;
    NOrvant::CTimecodeDisplay* m_display = nullptr;
    QSize m_bigSize{-1, -1};
    tToken m_targetToken = kNoToken;
    NOrvant::CTransport* m_transport = nullptr;
};
