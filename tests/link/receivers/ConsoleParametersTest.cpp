/*
 * Registering the console parameters a second time must keep every id from the regular meter to
 * the transport status registered, the same parameter object and its stored value.
 */
#include "core/CParmRegistry.h"
#include "link/ConsoleParameters.h"

#include <gtest/gtest.h>

// The receivers need the parameters without any window: the link registers them.
TEST(ConsoleParametersTest, RegisteringAgainKeepsTheParametersAndTheirValues)
{
    RegisterConsoleParameters();
    for (int id = kParmRegularMeter; id <= kParmTransportStatus; ++id)
        EXPECT_TRUE(GetParmRegistry().GetParm(id)) << id;
    const CRefHandle<CParm> transport = GetParmRegistry().GetParm(kParmTransportStatus);
    transport->SetInt(CIndex(3), 0x41);
    RegisterConsoleParameters();
    EXPECT_EQ(GetParmRegistry().GetParm(kParmTransportStatus).Get(), transport.Get());
    EXPECT_EQ(transport->GetInt(CIndex(3)), 0x41);
    // Restores the value, because the registry is process-wide.
    transport->SetInt(CIndex(3), 0);
}
