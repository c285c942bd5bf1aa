/*
 * Creates the base generator, which ignores every set, and builds the parameter-changed event,
 * whose three parameters carry the parameter id, the index as a record and the value as a record.
 */
#include "core/CEventGenerator.h"

CRefHandle<CEventGenerator> CEventGenerator::Create()
{
    return CRefHandle<CEventGenerator>(new CEventGenerator);
}

// The base announces nothing; an overriding generator does the announcing.
void CEventGenerator::GenerateEvent(int, const CIndex&, const CParmValue&) {}

CRefHandle<CEvent> MakeParmChangedEvent(int parmId, const CIndex& index, const CParmValue& value)
{
    const SIndexRecord indexRecord = ToRecord(index);
    const SParmValueRecord valueRecord = ToRecord(value);
    // The value's object pointer stands first, so the event keeps it alive.
    return MakeEvent(kEventClassParmChanged, 0, CEventParameter::Of(kEventParmParmId, parmId),
                     CEventParameter::Of(kEventParmIndex, indexRecord),
                     CEventParameter(kEventParmValue, sizeof valueRecord, &valueRecord, true));
}
