/*
 * Picks out each whole transport-status message from the queue's MIDI events, maps the input
 * device it arrived on to a console token and then to that console's position in the registry, and
 * stores the status byte as the transport parameter's value at that position. It then broadcasts a
 * parameter-changed event so that every queue sees the new value.
 */
#include "link/CTransportReceiver.h"

#include "core/CEvent.h"
#include "core/CEventGenerator.h"
#include "core/CEventQueueList.h"
#include "core/CParmRegistry.h"
#include "link/CMixerRegistry.h"
#include "link/ConsoleParameters.h"
#include "link/FrameCodec.h"
#include "link/SysExEvent.h"

CTransportReceiver::CTransportReceiver(std::uint32_t queueId, CMixerRegistry& registry)
    : m_registry(registry)
    , m_queueId(queueId)
{
    RegisterConsoleParameters();
    GetEventQueueList().RegisterReceiver(m_queueId, this, kEventClassMidi);
}

CTransportReceiver::~CTransportReceiver()
{
    GetEventQueueList().UnregisterReceiver(m_queueId, this, kEventClassMidi);
}

void CTransportReceiver::OnEvent(const CRefHandle<CEvent>& event)
{
    if (!event)
        return;
    const std::optional<CSysExEvent> sysEx = ReadSysExEvent(*event);
    if (!sysEx || !sysEx->IsWhole()
        || !IsConsoleMessage(FrameByte::kAnyDevice, sysEx->length, sysEx->bytes, kTransportStatusCommand,
                             kTransportStatusLength, kTransportStatusLength))
        return;
    // A message from an input device that no known console replies on is dropped.
    const tToken token = m_registry.TokenOfInputDevice(sysEx->inputDevice);
    if (token == kNoToken)
        return;
    // Parameter 20 has a slot for the first ten consoles only.
    const int position = m_registry.IndexOfToken(token);
    if (position < 0 || position >= kConsoleSlots)
        return;
    const CIndex index(static_cast<std::uint16_t>(position));
    // The length check above ensures nine bytes, F0 4E 7F 21 01 1B status cs F7, so byte 6 is the
    // status itself.
    const int status = sysEx->bytes[6];
    GetParmRegistry().GetParm(kParmTransportStatus)->SetInt(index, status);
    GetEventQueueList().BroadcastEvent(MakeParmChangedEvent(kParmTransportStatus, index, CParmValue(status)));
}
