#pragma once

#include "core/CIndex.h"

#include <QWidget>

#include <array>
#include <cstdint>

class QButtonGroup;
class CTransportButton;
class CTransportStatusBinding;

namespace NOrvant
{
// A row of six image buttons (return to zero, rewind, fast forward, stop,
// play, record) whose lamps follow a console's transport status. The status
// arrives as changes of one parameter element on an event queue; pressing a
// button lights it at once, and 50 ms later the bar shows the last status
// reported again. The bar only reports which button was released (through
// its button group); its owner sends the command.
class CTransport : public QWidget
{
    Q_OBJECT

public:
    enum EButton { kRTZ = 0, kRewind = 1, kFF = 2, kStop = 3, kPlay = 4, kRecord = 5, kButtonCount = 6 };
    static constexpr int kStatusTimeoutMilliseconds = 50;

    // Bound to element `index` of parameter `parmId`, watched on queue `queueId`.
    CTransport(QWidget* parent, int parmId, const CIndex& index, std::uint32_t queueId);
    // Unbound: the lamps follow the buttons only.
    explicit CTransport(QWidget* parent);
    ~CTransport() override;

    // Numbers the buttons by EButton; its idReleased(int) tells which was released.
    QButtonGroup* ButtonGroup() const { return m_group; }
    CTransportButton* Button(int id) const;
    // Null for an unbound bar.
    CTransportStatusBinding* Binding() const { return m_binding; }
    std::uint8_t LastStatus() const { return m_lastStatus; }

    // Lights Rewind, FF, Stop, Play and Record exactly as status bits 4 to 0
    // say; RTZ is left alone, higher bits are ignored.
    void SetLamps(int status);

public slots:
    void TransportButtonReleased(int inButtonId);
    void StatusTimeout();

protected:
    void customEvent(QEvent* event) override;

private:
    void CreateButtons();

    QButtonGroup* m_group = nullptr;
    std::array<CTransportButton*, kButtonCount> m_buttons{};
    CTransportStatusBinding* m_binding = nullptr;
    std::uint8_t m_lastStatus = 0;
    std::uint32_t m_queueId = 0;
};
} // namespace NOrvant
