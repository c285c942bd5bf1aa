#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/CEventGenerator.h"
#include "core/CIndex.h"
#include "core/CParmDescriptor.h"
#include "core/CParmValue.h"
#include "core/CPortingLock.h"
#include "core/CRefWString.h"

// A typed parameter: one value per element of up to three dimensions, shared
// by worker threads and widgets. Writers take the parameter's own recursive
// lock; number and bool reads take none (each element is an atomic, so a read
// never sees a torn value). Every set is announced to the generator, changed or
// not, on the setting thread after the lock is released.
//
// An index must have exactly the parameter's number of dimensions and every
// component below its size; any other index is refused (setters -2, getters an
// empty value or 0) and never reaches outside the values.
class CParm : public CRefCount
{
public:
    static constexpr int kUnchanged = 1;
    static constexpr int kChanged = 0;
    static constexpr int kNormalizedMinimum = -1'000'000;
    static constexpr int kNormalizedMaximum = 1'000'000;

    CParm(const CParmDescriptor& descriptor, CRefHandle<CEventGenerator> generator);
    ~CParm() override;

    // The value must be of the parameter's type. 1 unchanged, 0 changed, -2 for
    // another type or a refused index.
    virtual int SetValue(const CIndex& index, const CParmValue& value);
    // The element's value (strings: a reference to the stored string); empty for
    // a refused index.
    virtual void GetValue(CParmValue& out, const CIndex& index) const;
    // Doubles add, ints add saturating at the int limits, bools are set to the
    // delta; -2 for strings.
    virtual int AddValue(const CIndex& index, const CParmValue& delta);
    // The scale -1,000,000..1,000,000 over minimum..maximum. Strings: nothing
    // is set, 0.
    virtual int SetNormalizedValue(const CIndex& index, int normalized);
    virtual int GetNormalizedValue(const CIndex& index) const;
    // Moves by `delta` on the normalized scale, stopping at its ends (from
    // either side; delta 0 returns 0 at once); when the
    // value changed, `delta` becomes the part of the target not reached.
    virtual int AddNormalizedValue(const CIndex& index, int& delta);
    // The value as text with its unit or state label.
    virtual void FormatValue(CRefHandle<CRefWString>& out, const CIndex& index) const;

    int SetDouble(const CIndex& index, double value);
    int SetInt(const CIndex& index, int value);
    int SetBool(const CIndex& index, bool value);
    // Compared by object identity, not text.
    int SetString(const CIndex& index, const CRefHandle<CRefWString>& value);
    // A run of elements from `first` on along its last component, one value
    // each: every element is compared and stored as its setter would, all under
    // one hold of the lock, and then announced in order with its own index (the
    // first index's client id). 1 when nothing changed, 0 when any element did;
    // -2 for another type or a run that leaves the last dimension, with nothing set.
    int SetDoubles(const CIndex& first, std::span<const double> values);
    int SetBools(const CIndex& first, std::span<const bool> values);

    double GetDouble(const CIndex& index) const;
    int GetInt(const CIndex& index) const;
    bool GetBool(const CIndex& index) const;
    CRefHandle<CRefWString> GetString(const CIndex& index) const;
    CParmValue GetValue(const CIndex& index) const;

    int GetId() const noexcept { return m_descriptor.GetId(); }
    CParmValue::EType GetType() const noexcept { return m_descriptor.GetValueType(); }
    std::u16string GetName() const { return m_descriptor.GetName(); }
    // Empty without labels; label 1 when the plural is asked and there are two.
    std::u16string GetLabel(bool plural) const;
    const CParmDescriptor& GetDescriptor() const noexcept { return m_descriptor; }
    std::size_t GetElementCount() const noexcept { return m_elementCount; }

    // The element's own limit with per-element limits, else the descriptor's.
    double GetDoubleMin(const CIndex& index) const;
    double GetDoubleMax(const CIndex& index) const;
    int GetIntMin(const CIndex& index) const;
    int GetIntMax(const CIndex& index) const;
    CRefHandle<CRefWString> GetStringMin(const CIndex& index) const;
    CRefHandle<CRefWString> GetStringMax(const CIndex& index) const;

    // Held by writers; recursive, so a writer may set several elements at once.
    CPortingLock& GetLock() const noexcept { return m_lock; }

private:
    bool ElementOf(const CIndex& index, std::size_t& element) const;
    void Announce(const CIndex& index, const CParmValue& value) const;
    int Store(std::size_t element, const CParmValue& value);
    int StoreAndAnnounce(const CIndex& index, int type, const CParmValue& value);
    bool RunOf(const CIndex& first, int type, std::size_t count, std::size_t& element) const;
    template <class T>
    int StoreRunAndAnnounce(const CIndex& first, int type, std::span<const T> values);
    CParmValue ValueOfNormalized(int normalized) const;
    const CParmValue& MinimumOf(std::size_t element) const;
    const CParmValue& MaximumOf(std::size_t element) const;
    int NormalizedOf(std::size_t element) const;

    CParmDescriptor m_descriptor;
    CRefHandle<CEventGenerator> m_generator;
    std::size_t m_elementCount;
    // Only the array of the parameter's type exists.
    std::unique_ptr<std::atomic<double>[]> m_doubles;
    std::unique_ptr<std::atomic<std::int32_t>[]> m_ints;
    std::unique_ptr<std::atomic<bool>[]> m_bools;
    std::vector<CRefHandle<CRefWString>> m_strings; // under the lock, reads too
    std::vector<CParmValue> m_minimums;             // with per-element limits only
    std::vector<CParmValue> m_maximums;
    mutable CPortingLock m_lock;
};
