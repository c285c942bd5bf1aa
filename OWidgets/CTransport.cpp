/*
 * Builds the bar's buttons into one non-exclusive group and keeps their lamps in step with two
 * sources. A button release lights the released button and darkens the rest. Status events, posted
 * by the binding from the event-queue thread, are applied here by customEvent on the GUI thread
 * and remembered. For a bound bar, each release also schedules StatusTimeout, which reapplies the
 * remembered status 50 ms later.
 */
#include "OWidgets/CTransport.h"

#include "OWidgets/CTransportButton.h"
#include "OWidgets/CTransportStatusBinding.h"
#include "core/CEventQueueList.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QTimer>

namespace NOrvant
{
CTransport::CTransport(QWidget* parent, int parmId, const CIndex& index, std::uint32_t queueId)
    : QWidget(parent), m_queueId(queueId)
{
    // Buttons come first, because the binding is registered right after and any status it posts
    // must find every lamp in m_buttons.
    CreateButtons();
    m_binding = new CTransportStatusBinding(parmId, index, this);
    GetEventQueueList().RegisterReceiver(queueId, m_binding, kEventClassParmChanged);
}

CTransport::CTransport(QWidget* parent) : QWidget(parent) { CreateButtons(); }

CTransport::~CTransport()
{
    if (m_binding) {
        // Waits for a delivery in progress; none reaches the bar afterwards,
        // and the events already posted die with it.
        GetEventQueueList().UnregisterReceiver(m_queueId, m_binding, kEventClassParmChanged);
        delete m_binding;
    }
}

CTransportButton* CTransport::Button(int id) const
{
    return id >= 0 && id < kButtonCount ? m_buttons[std::size_t(id)] : nullptr;
}

void CTransport::CreateButtons()
{
    m_group = new QButtonGroup(this);
    // Not exclusive, because the status can light several lamps at once, such as Play together
    // with Record.
    m_group->setExclusive(false);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const CTransportButtonRow& row : kTransportButtons) {
        auto* button = new CTransportButton(this, QString::fromLatin1(row.name), row.IsCheckable());
        layout->addWidget(button);
        m_group->addButton(button, row.id);
        // Indexed by id; the static_assert on kTransportButtons keeps row order and id order the
        // same.
        m_buttons[std::size_t(row.id)] = button;
    }
    setMinimumSize(sizeHint());
    setFixedSize(sizeHint());
    connect(m_group, &QButtonGroup::idReleased, this, &CTransport::TransportButtonReleased);
}

void CTransport::SetLamps(int status)
{
    // For status 3 (binary 00011), Record and Play light, while Stop, FF and Rewind go dark.
    for (const CTransportButtonRow& row : kTransportButtons)
        if (row.statusBit != kNoStatusBit)
            m_buttons[std::size_t(row.id)]->setChecked((status >> row.statusBit) & 1);
}

void CTransport::TransportButtonReleased(int inButtonId)
{
    for (int id = 0; id < kButtonCount; ++id)
        if (id != inButtonId && m_buttons[std::size_t(id)]->isChecked())
            m_buttons[std::size_t(id)]->toggle();
    // Record is record-and-play: after the others went dark, Play lights.
    if (inButtonId == kRecord)
        m_buttons[kPlay]->toggle();
    // Only a bound bar gets its status back; an unbound one keeps the lamps this release set.
    if (m_binding)
        QTimer::singleShot(kStatusTimeoutMilliseconds, this, &CTransport::StatusTimeout);
}

void CTransport::StatusTimeout() { SetLamps(m_lastStatus); }

void CTransport::customEvent(QEvent* event)
{
    if (int(event->type()) != CTransportStatusEvent::kType)
        return;
    const int status = static_cast<CTransportStatusEvent*>(event)->Value().GetInt();
    SetLamps(status);
    // Only the low byte is kept, which still holds bits 0 to 4, the only bits SetLamps reads.
    m_lastStatus = std::uint8_t(status & 0xFF);
    update();
}
} // namespace NOrvant
