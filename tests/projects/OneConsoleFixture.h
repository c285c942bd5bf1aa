#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <vector>

#include "link/CMixerRegistry.h"
#include "link/CProjectEvent.h"
#include "link/CVRCommunicator.h"
#include "projects/CProjectManager.h"
#include "projects/CProjectManagerData.h"
#include "tests/support/ProjectHarness.h"

// One emulated console before the real manager, searched for and found; the
// host must never send it a bad frame.
class OneConsoleFixture : public testing::Test
{
protected:
    void StartWith(CEmulatedConsoleConfig config)
    {
        projects.AddConsole(std::move(config));
        projects.Start();
        projects.RunSearch();
        ASSERT_NE(projects.Token(0), kNoToken);
    }
    void TearDown() override { EXPECT_EQ(projects.Link().BadFrameCount(), 0); }

    CEmulatedConsole& Console() { return projects.Console(0); }
    CProjectManager& Manager() { return projects.Manager(); }
    CProjectManagerData& Data() { return projects.Data(0); }
    tToken Token() { return projects.Token(0); }
    // Card commands (sub-group 0x00) the console received.
    std::vector<Bytes> Sent(std::uint8_t command) { return Console().FramesOf(0x00, command); }
    std::vector<QString> CardInfoEvents() { return projects.Posted().TextsOf(CProjectEvent::kCardInfoDone); }
    // The console link's sequence number, as the console's replies carry it.
    std::uint8_t Sequence() { return projects.Link().Communicator().CurrentSequence(Token()); }
    // A reply fed straight to the manager as if it came on the console's input.
    void Feed(const Bytes& reply)
    {
        Manager().DispatchReply(reply.data(), projects.Link().Registry().InputDeviceOf(Token()),
                                static_cast<int>(reply.size()));
        projects.Pump();
    }

    CProjectHarness projects;
};
