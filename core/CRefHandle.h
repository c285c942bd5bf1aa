/*
 * Holds one counted reference to a CRefCount object: construction from a pointer or copy adds a
 * reference, destruction or replacement releases one, and the last release deletes the object.
 * Moves pass the reference along without touching the count. Any pointer may be given, so a handle
 * made from an object already held elsewhere just adds its own reference.
 */
#pragma once

#include <concepts>
#include <cstddef>
#include <utility>

// A counted pointer to a CRefCount object: copying adds a reference,
// destruction releases one, assignment swaps references.
template <class T>
class CRefHandle
{
public:
    CRefHandle() noexcept = default;
    CRefHandle(std::nullptr_t) noexcept {}
    // A fresh object starts at count 0, so the first handle brings it to 1.
    explicit CRefHandle(T* object) : m_object(object) { AddRef(); }
    CRefHandle(const CRefHandle& other) : m_object(other.m_object) { AddRef(); }
    // The source is left null and the count is unchanged.
    CRefHandle(CRefHandle&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <class U>
        requires std::convertible_to<U*, T*>
    CRefHandle(const CRefHandle<U>& other) : m_object(other.Get())
    {
        AddRef();
    }
    ~CRefHandle() { ReleaseObject(); }

    CRefHandle& operator=(const CRefHandle& other)
    {
        // Assigning a handle to the same object returns early in Reset, leaving the count as it
        // is.
        Reset(other.m_object);
        return *this;
    }
    CRefHandle& operator=(CRefHandle&& other) noexcept
    {
        // Without this check a self-move would release the object and leave the handle null.
        if (this != &other) {
            ReleaseObject();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    CRefHandle& operator=(T* object)
    {
        Reset(object);
        return *this;
    }
    CRefHandle& operator=(std::nullptr_t)
    {
        Reset();
        return *this;
    }

    // Holds `object` instead; the same object changes nothing.
    void Reset(T* object = nullptr)
    {
        if (object == m_object)
            return;
        if (object)
            object->AddRef();
        // The old pointer is taken out before Release, so the handle never points at an object
        // that Release deleted.
        T* old = std::exchange(m_object, object);
        if (old)
            old->Release();
    }

    T* Get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

    template <class U>
    bool operator==(const CRefHandle<U>& other) const noexcept
    {
        // Handles of different types compare by raw pointer only.
        return m_object == other.Get();
    }
    bool operator==(std::nullptr_t) const noexcept { return m_object == nullptr; }

private:
    void AddRef()
    {
        if (m_object)
            m_object->AddRef();
    }
    void ReleaseObject()
    {
        // The member is cleared before Release, so the handle is already null if the release
        // deletes the object.
        if (T* old = std::exchange(m_object, nullptr))
            old->Release();
    }

    T* m_object = nullptr;
};

// A handle holding the first reference of a newly made object.
template <class T, class... Args>
CRefHandle<T> MakeRef(Args&&... args)
{
    // The new object's count goes from 0 to 1 in the handle's constructor.
    return CRefHandle<T>(new T(std::forward<Args>(args)...));
}
