/*
 * Keeps one parameter per id in a fixed array of atomic slots. Creation and factory installation
 * are serialized by a mutex, while lookups load a slot without locking. The first installed
 * factory stays, and a default one is installed on first need.
 */
#include "core/CParmRegistry.h"

CParmRegistry& GetParmRegistry()
{
    static auto* registry = new CParmRegistry;
    return *registry;
}

CParmRegistry::~CParmRegistry()
{
    for (auto& slot : m_slots)
        if (CParm* parm = slot.exchange(nullptr))
            parm->Release();
}

void CParmRegistry::InstallFactory(std::unique_ptr<CParmFactory> factory)
{
    std::lock_guard lock(m_mutex);
    if (m_factory)
        return;
    m_factory = factory ? std::move(factory) : std::make_unique<CParmFactory>();
    m_installed.store(m_factory.get());
}

bool CParmRegistry::IsFactoryInstalled() const
{
    return m_installed.load() != nullptr;
}

CParmFactory* CParmRegistry::GetFactory() const
{
    return m_installed.load();
}

CRefHandle<CParm> CParmRegistry::EnsureParm(const CParmDescriptor& descriptor)
{
    const int id = descriptor.GetId();
    if (id < 0 || id >= kSlotCount)
        return {};
    // This unlocked check may race, but InstallFactory re-checks under the mutex, so only one
    // factory is ever kept.
    if (!IsFactoryInstalled())
        InstallFactory(nullptr);
    std::lock_guard lock(m_mutex);
    auto& slot = m_slots[static_cast<std::size_t>(id)];
    if (CParm* existing = slot.load())
        return CRefHandle<CParm>(existing);
    CRefHandle<CParm> created = m_factory->Create(descriptor);
    // The slot is the parameter's id, whatever a factory might have built.
    if (!created || created->GetId() != id)
        return {};
    // The slot keeps its own reference, released by the destructor, in addition to the one
    // returned.
    created->AddRef();
    slot.store(created.Get());
    return created;
}

CRefHandle<CParm> CParmRegistry::GetParm(int id) const
{
    if (id < 0 || id >= kSlotCount)
        return {};
    return CRefHandle<CParm>(m_slots[static_cast<std::size_t>(id)].load());
}
