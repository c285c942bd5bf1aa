#pragma once

#include "core/CEventGenerator.h"

// The program's event generator: the meter settings (decay rate and peak-hold
// time) announce their changes to every event queue. The other parameters are
// polled, or announced by the receivers that write them.
class CBVTEventGenerator : public CEventGenerator
{
public:
    static CRefHandle<CEventGenerator> Create();

    void GenerateEvent(int parmId, const CIndex& index, const CParmValue& value) override;
};
