#pragma once

#include "core/CEvent.h"
#include "core/CIndex.h"
#include "core/CParmValue.h"
#include "core/CRefCount.h"
#include "core/CRefHandle.h"

// The hook through which a parameter announces every set of a value. The base
// announces to nobody; the application's generator broadcasts change events.
class CEventGenerator : public CRefCount
{
public:
    static CRefHandle<CEventGenerator> Create();

    ~CEventGenerator() override = default;
    // Called on the setting thread, after the parameter's lock is released.
    virtual void GenerateEvent(int parmId, const CIndex& index, const CParmValue& value);
};

// The change event (class 1): 100 the parameter id, 101 the index with the
// changing client's id (read it with GetIndexParameter), 102 the value (read it
// with GetValueParameter).
CRefHandle<CEvent> MakeParmChangedEvent(int parmId, const CIndex& index, const CParmValue& value);
