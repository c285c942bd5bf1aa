/*
 * Builds the program's event generator. It forwards only meter decay-rate and peak-hold-time
 * changes, as parameter-changed events, to every event queue.
 */
#include "Brevint/app/CBVTEventGenerator.h"

#include "core/CEventQueueList.h"
#include "link/ConsoleParameters.h"

CRefHandle<CEventGenerator> CBVTEventGenerator::Create()
{
    return CRefHandle<CEventGenerator>(new CBVTEventGenerator);
}

void CBVTEventGenerator::GenerateEvent(int parmId, const CIndex& index, const CParmValue& value)
{
    if (parmId == kParmMeterDecayRate || parmId == kParmPeakHoldTime)
        GetEventQueueList().BroadcastEvent(MakeParmChangedEvent(parmId, index, value));
}
