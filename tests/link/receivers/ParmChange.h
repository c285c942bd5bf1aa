/*
 * Decodes a parameter-changed event into its parameter id, client index and value. Each read is
 * checked with EXPECT, so a part that is missing fails the test but the struct is still returned.
 */
#pragma once

#include <gtest/gtest.h>

#include "core/CEvent.h"
#include "core/CIndex.h"
#include "core/CParmValue.h"

// What a parameter-changed event (class 1) carries.
struct SParmChange
{
    int id = -1;
    CParmClientIndex index;
    CParmValue value;
};

inline SParmChange ReadParmChange(const CEvent& event)
{
    SParmChange change;
    EXPECT_EQ(event.GetClass(), kEventClassParmChanged);
    EXPECT_EQ(GetIntParameter(kEventParmParmId, event, change.id), 0);
    EXPECT_EQ(GetIndexParameter(kEventParmIndex, event, change.index), 0);
    EXPECT_EQ(GetValueParameter(kEventParmValue, event, change.value), 0);
    return change;
}
