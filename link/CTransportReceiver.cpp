#include "link/CTransportReceiver.h"

#include "core/CEvent.h"
#include "core/CEventGenerator.h"
#include "core/CEventQueueList.h"
#include "core/CParmRegistry.h"
#include "link/CMidiMessageRecord.h"
#include "link/CMixerRegistry.h"
#include "link/ConsoleParameters.h"
#include "link/FrameCodec.h"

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
    int kind = -1;
    if (!event || event->GetClass() != kEventClassMidi || GetIntParameter(kEventParmMidiKind, *event, kind) != kStatusOk
        || kind != kMidiSystemExclusive)
        return;
    CEventParameter bytes(kEventParmMidiBytes, 0, nullptr);
    CMidiMessageRecord record;
    if (event->GetParameter(bytes) != kStatusOk
        || GetRecordParameter(kEventParmMidiRecord, *event, record) != kStatusOk)
        return;
    const auto* message = static_cast<const std::uint8_t*>(bytes.data);
    const int length = bytes.size;
    if (length < 2 || message[0] != FrameByte::kSysExStart || message[length - 1] != FrameByte::kSysExEnd
        || !IsConsoleMessage(FrameByte::kAnyDevice, length, message, kTransportStatusCommand,
                             kTransportStatusLength, kTransportStatusLength))
        return;
    const tToken token = m_registry.TokenOfInputDevice(record.deviceIndex);
    if (token == kNoToken)
        return;
    // Parameter 20 has a slot for the first ten consoles only.
    const int position = m_registry.IndexOfToken(token);
    if (position < 0 || position >= kConsoleSlots)
        return;
    const CIndex index(static_cast<std::uint16_t>(position));
    const int status = message[6];
    GetParmRegistry().GetParm(kParmTransportStatus)->SetInt(index, status);
    GetEventQueueList().BroadcastEvent(MakeParmChangedEvent(kParmTransportStatus, index, CParmValue(status)));
}
