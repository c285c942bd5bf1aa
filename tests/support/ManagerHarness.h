#pragma once

// The console link as the windows see it, deterministically: the link
// harness's emulated consoles, loopback pairs, fake clock and event queue, but
// with a MIDI manager of its own between the registry and the driver, and
// pairs whose device is gone.
//
// Ports are opened as the application does after its search: every port for
// the search, then only the consoles' inputs and outputs.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/LinkHarness.h"

class CMidiManager;

class CManagerHarness : public CLinkHarness
{
public:
    CManagerHarness();
    ~CManagerHarness() override;

    // A pair that is listed but lost: opening it fails. Before Start.
    int AddVanishedPort(const std::string& name);
    // Makes the manager and the registry and runs the search of the
    // application: every port open for two passes, then only the consoles'.
    void Start();

    CMidiManager& Midi() { return *m_manager; }
    std::uint32_t QueueId();

protected:
    bool DeliverInputs() override;

private:
    class CAccess;

    std::vector<int> m_vanishing;
    std::unique_ptr<CMidiManager> m_manager;
    std::unique_ptr<CAccess> m_access;
};
