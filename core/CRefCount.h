#pragma once

#include <atomic>

// Base of intrusively counted objects. A new object starts with count 0; a
// CRefHandle takes the first reference, and the release that ends the last
// reference deletes the object through its virtual destructor.
class CRefCount
{
public:
    virtual ~CRefCount() = default;

    void AddRef() const { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // Returns the count left; the object is gone when it is 0.
    int Release() const
    {
        const int before = m_refCount.fetch_sub(1, std::memory_order_acq_rel);
        if (before == 1)
            delete this;
        return before - 1;
    }
    int GetRefCount() const { return m_refCount.load(std::memory_order_relaxed); }

protected:
    CRefCount() = default;
    // A copy is a new object: it starts uncounted.
    CRefCount(const CRefCount&) : m_refCount(0) {}
    CRefCount& operator=(const CRefCount&) { return *this; }

private:
    mutable std::atomic<int> m_refCount{0};
};
