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

    // Lights every button that has a status bit exactly as its bit says
    // (kTransportButtons); RTZ is left alone, higher bits are ignored.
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

// The status bit of a button that the console's status never lights.
inline constexpr int kNoStatusBit = -1;

// One button of the bar: its id, its name (which also names its images,
// name + ".png" and name + "Active.png"), and the bit of the console's
// transport status that lights it. A button that the status lights is
// checkable. The command a button sends is its owner's business.
struct CTransportButtonRow
{
    CTransport::EButton id;
    const char* name;
    int statusBit;

    constexpr bool IsCheckable() const { return statusBit != kNoStatusBit; }
};

// The bar's buttons in the order of the row and of their ids.
inline constexpr std::array<CTransportButtonRow, CTransport::kButtonCount> kTransportButtons = {{
    {CTransport::kRTZ, "RTZ", kNoStatusBit},
    {CTransport::kRewind, "Rewind", 4},
    {CTransport::kFF, "FF", 3},
    {CTransport::kStop, "Stop", 2},
    {CTransport::kPlay, "Play", 1},
    {CTransport::kRecord, "Record", 0},
}};

constexpr bool TransportButtonsAreInIdOrder()
{
    for (std::size_t i = 0; i < kTransportButtons.size(); ++i)
        if (kTransportButtons[i].id != static_cast<int>(i))
            return false;
    return true;
}
static_assert(TransportButtonsAreInIdOrder(), "a button's row is found by its id");
} // namespace NOrvant
