#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "core/CParm.h"
#include "core/CParmFactory.h"

// The process-wide table of parameters, one slot per id 0..4095, filled by the
// installed factory. Parameters are never removed. Reads take no lock.
class CParmRegistry
{
public:
    static constexpr int kSlotCount = 4096;

    CParmRegistry() = default;
    ~CParmRegistry();
    CParmRegistry(const CParmRegistry&) = delete;
    CParmRegistry& operator=(const CParmRegistry&) = delete;

    // Only the first call has an effect (a later factory is deleted unused). A
    // null factory installs a plain CParmFactory.
    void InstallFactory(std::unique_ptr<CParmFactory> factory);
    bool IsFactoryInstalled() const;
    // The installed factory, or null.
    CParmFactory* GetFactory() const;

    // The parameter of the descriptor's id, created by the factory (installing
    // the plain one if none is) when the slot is empty. An existing parameter is
    // kept as it is and the descriptor ignored. Null for an id outside 0..4095.
    CRefHandle<CParm> EnsureParm(const CParmDescriptor& descriptor);
    // Null when never created or outside 0..4095.
    CRefHandle<CParm> GetParm(int id) const;

private:
    mutable std::mutex m_mutex; // writers only
    std::unique_ptr<CParmFactory> m_factory;
    std::atomic<CParmFactory*> m_installed{nullptr};
    // Each slot holds one reference to its parameter.
    std::array<std::atomic<CParm*>, kSlotCount> m_slots{};
};

// Created on first use; it stays alive until the process ends.
CParmRegistry& GetParmRegistry();
