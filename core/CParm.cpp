/*
 * Holds one value per element of a typed parameter in a flat array: atomics for numbers and bools,
 * handles for strings, allocated once for the descriptor's type. Single-element setters go through
 * ElementOf (index to flat element), then Store (compare and write under the recursive lock), then
 * Announce (the shared event generator), which comes after the lock is released. NormalizedOf and
 * ValueOfNormalized map minimum..maximum to and from -1,000,000..1,000,000, and AddNormalizedValue
 * chains them under one hold.
 */
#include "core/CParm.h"

#include <climits>
#include <cmath>
#include <type_traits>

#include "core/PortingStatus.h"

namespace {

// The scale's constants: 5e-7 and 0.9999 as single-precision values, the others double.
constexpr double kStep = static_cast<double>(5e-7f);
// Worked example: an int parameter 0..10 is read back as (10 - 0 + 0.9999) * fraction. At the top
// of the scale the fraction is about 1, giving 10.9999, which truncates to 10, so the maximum gets
// a full-width bin.
constexpr double kIntBinPad = static_cast<double>(0.9999f);
// An int at its maximum maps to 1 * 2000001 - 1,000,000 = 1,000,001, one past the scale's end;
// AddNormalizedValue clamps from there.
constexpr double kIntScale = static_cast<double>(2000001.0f);
// A double halfway through its range, 5 of 0..10, maps to 0.5 * 2000000.9999 - 1,000,000, about
// 0.49995, which truncates to 0.
constexpr double kDoubleScale = 2000000.9998999834;

// Truncation toward zero that cannot leave the int range (values are not
// clamped, so one far outside minimum..maximum must not overflow).
int TruncToInt(double value)
{
    // A NaN result, for instance from a stored NaN, becomes 0 instead of going through an
    // undefined conversion.
    if (std::isnan(value))
        return 0;
    // Values are not clamped, so an int of 20 on 0..10 normalizes to 3,000,002; far larger ratios
    // saturate here instead of overflowing.
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// Null when the value's object is not a CRefWString, since dynamic_cast then yields null, as it
// also does for a null pointer.
CRefHandle<CRefWString> StringOf(const CParmValue& value)
{
    CRefHandle<CRefCount> object = value.GetObject();
    return CRefHandle<CRefWString>(dynamic_cast<CRefWString*>(object.Get()));
}

} // namespace

CParm::CParm(const CParmDescriptor& descriptor, CRefHandle<CEventGenerator> generator)
    : m_descriptor(descriptor), m_generator(generator ? std::move(generator) : CEventGenerator::Create()),
      m_elementCount(1)
{
    // The element count is the product of the dimension sizes. No dimensions gives 1 (a single
    // value), and sizes 4 and 8 give 32. Any size of 0 gives 0 elements, so every index is
    // refused.
    const CIndex& sizes = m_descriptor.GetDimensions();
    for (int i = 0; i < sizes.GetCount(); ++i)
        m_elementCount *= sizes.GetComponent(i);
    const CParmValue& value = m_descriptor.GetDefault();
    // Only the array of the descriptor's type is allocated. Relaxed stores suffice because no
    // other thread can reach the parameter before construction ends.
    switch (GetType()) {
    case CParmValue::kDouble:
        m_doubles = std::make_unique<std::atomic<double>[]>(m_elementCount);
        for (std::size_t i = 0; i < m_elementCount; ++i)
            m_doubles[i].store(value.GetDouble(), std::memory_order_relaxed);
        break;
    case CParmValue::kInt:
        m_ints = std::make_unique<std::atomic<std::int32_t>[]>(m_elementCount);
        for (std::size_t i = 0; i < m_elementCount; ++i)
            m_ints[i].store(value.GetInt(), std::memory_order_relaxed);
        break;
    case CParmValue::kBool:
        m_bools = std::make_unique<std::atomic<bool>[]>(m_elementCount);
        for (std::size_t i = 0; i < m_elementCount; ++i)
            m_bools[i].store(value.GetBool(), std::memory_order_relaxed);
        break;
    case CParmValue::kObject: m_strings.assign(m_elementCount, StringOf(value)); break;
    default: break;
    }
    // Per-element limits start as copies of the descriptor's. Nothing in this file changes them
    // afterwards, so an empty vector means the descriptor's limits apply.
    if (m_descriptor.GetFlags() & CParmDescriptor::kFlagElementLimits) {
        m_minimums.assign(m_elementCount, m_descriptor.GetMinimum());
        m_maximums.assign(m_elementCount, m_descriptor.GetMaximum());
    }
}

CParm::~CParm() = default;

bool CParm::ElementOf(const CIndex& index, std::size_t& element) const
{
    const CIndex& sizes = m_descriptor.GetDimensions();
    // Both the shape check and the bound against m_elementCount must pass. element may be written
    // even when false is returned, and every caller here stops or falls back on false.
    if (!IsIndexInside(index, sizes))
        return false;
    element = FlattenIndex(index, sizes);
    return element < m_elementCount;
}

void CParm::Announce(const CIndex& index, const CParmValue& value) const
{
    m_generator->GenerateEvent(GetId(), index, value);
}

// Compares and stores under the lock; the caller announces after releasing it.
int CParm::Store(std::size_t element, const CParmValue& value)
{
    // The lock is recursive, so AddValue and AddNormalizedValue can call this while already
    // holding it. A double NaN never equals itself, so storing NaN always reports a change.
    CPortingLocker lock(m_lock);
    switch (GetType()) {
    case CParmValue::kDouble:
        if (m_doubles[element].load() == value.GetDouble())
            return kUnchanged;
        m_doubles[element].store(value.GetDouble());
        return kChanged;
    case CParmValue::kInt:
        if (m_ints[element].load() == value.GetInt())
            return kUnchanged;
        m_ints[element].store(value.GetInt());
        return kChanged;
    case CParmValue::kBool:
        if (m_bools[element].load() == value.GetBool())
            return kUnchanged;
        m_bools[element].store(value.GetBool());
        return kChanged;
    case CParmValue::kObject: {
        const CRefHandle<CRefWString> text = StringOf(value);
        if (m_strings[element] == text)
            return kUnchanged;
        m_strings[element] = text;
        return kChanged;
    }
    default: return kStatusFailed;
    }
}

int CParm::StoreAndAnnounce(const CIndex& index, int type, const CParmValue& value)
{
    std::size_t element = 0;
    // The type check comes first, so a typed setter never writes into the wrong array. An
    // unchanged value (1) is still announced; only a failure is not.
    if (GetType() != type || !ElementOf(index, element))
        return kStatusFailed;
    const int result = Store(element, value);
    if (result != kStatusFailed)
        Announce(index, value);
    return result;
}

// The element of `first`, when the run of `count` from it stays within the
// last dimension of a parameter of that type.
bool CParm::RunOf(const CIndex& first, int type, std::size_t count, std::size_t& element) const
{
    if (GetType() != type || !ElementOf(first, element))
        return false;
    // Worked example: with a last dimension of size 8 and first at component 5, a run of 3 covers
    // 5, 6 and 7 and is accepted, while a run of 4 is refused. ElementOf already checked start <
    // size, so size - start cannot wrap.
    const int last = first.GetCount() - 1;
    const std::size_t size = last < 0 ? 1 : m_descriptor.GetDimensions().GetComponent(last);
    const std::size_t start = last < 0 ? 0 : first.GetComponent(last);
    return count <= size - start;
}

template <class T>
int CParm::StoreRunAndAnnounce(const CIndex& first, int type, std::span<const T> values)
{
    std::size_t element = 0;
    if (!RunOf(first, type, values.size(), element))
        return kStatusFailed;
    // The run occupies stored[0..size), the flat elements from element on. Only double and bool
    // runs are instantiated here, so anything that is not double is taken as bool.
    std::atomic<T>* stored = nullptr;
    if constexpr (std::is_same_v<T, double>)
        stored = m_doubles.get() + element;
    else
        stored = m_bools.get() + element;
    int result = kUnchanged;
    {
        // The same comparison as Store; the lock's release publishes the stores,
        // and a reader needs of each element only that it is read in one piece.
        CPortingLocker lock(m_lock);
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (stored[i].load(std::memory_order_relaxed) == values[i])
                continue;
            stored[i].store(values[i], std::memory_order_relaxed);
            result = kChanged;
        }
    }
    // Each event gets a copy of first with its last component advanced by i, which stays below
    // that dimension's size as RunOf ensured. Every element is announced in order, changed or not,
    // once the lock is released.
    CParmClientIndex index(first, first.GetClientId());
    const int last = first.GetCount() - 1;
    const std::uint16_t start = first.GetComponent(last);
    CEventGenerator& generator = *m_generator;
    for (std::size_t i = 0; i < values.size(); ++i) {
        index.SetComponent(last, static_cast<std::uint16_t>(start + i));
        generator.GenerateEvent(GetId(), index, CParmValue(values[i]));
    }
    return result;
}

int CParm::SetDoubles(const CIndex& first, std::span<const double> values)
{
    return StoreRunAndAnnounce(first, CParmValue::kDouble, values);
}

int CParm::SetBools(const CIndex& first, std::span<const bool> values)
{
    return StoreRunAndAnnounce(first, CParmValue::kBool, values);
}

int CParm::SetDouble(const CIndex& index, double value)
{
    return StoreAndAnnounce(index, CParmValue::kDouble, CParmValue(value));
}

int CParm::SetInt(const CIndex& index, int value)
{
    return StoreAndAnnounce(index, CParmValue::kInt, CParmValue(value));
}

int CParm::SetBool(const CIndex& index, bool value)
{
    return StoreAndAnnounce(index, CParmValue::kBool, CParmValue(value));
}

int CParm::SetString(const CIndex& index, const CRefHandle<CRefWString>& value)
{
    return StoreAndAnnounce(index, CParmValue::kObject, CParmValue(value));
}

int CParm::SetValue(const CIndex& index, const CParmValue& value)
{
    // A value of another type is refused rather than reinterpreted.
    if (value.GetType() != GetType())
        return kStatusFailed;
    switch (GetType()) {
    case CParmValue::kDouble: return SetDouble(index, value.GetDouble());
    case CParmValue::kInt: return SetInt(index, value.GetInt());
    case CParmValue::kBool: return SetBool(index, value.GetBool());
    case CParmValue::kObject: return SetString(index, StringOf(value));
    default: return kStatusFailed;
    }
}

void CParm::GetValue(CParmValue& out, const CIndex& index) const
{
    std::size_t element = 0;
    if (!ElementOf(index, element)) {
        out = CParmValue();
        return;
    }
    switch (GetType()) {
    case CParmValue::kDouble: out = CParmValue(m_doubles[element].load()); break;
    case CParmValue::kInt: out = CParmValue(static_cast<int>(m_ints[element].load())); break;
    case CParmValue::kBool: out = CParmValue(m_bools[element].load()); break;
    case CParmValue::kObject: {
        // String handles are not atomic, so even copying one takes the lock that writers hold.
        CPortingLocker lock(m_lock);
        out = CParmValue(m_strings[element]);
        break;
    }
    default: out = CParmValue(); break;
    }
}

CParmValue CParm::GetValue(const CIndex& index) const
{
    CParmValue value;
    GetValue(value, index);
    return value;
}

double CParm::GetDouble(const CIndex& index) const { return GetValue(index).GetDouble(); }
int CParm::GetInt(const CIndex& index) const { return GetValue(index).GetInt(); }
bool CParm::GetBool(const CIndex& index) const { return GetValue(index).GetBool(); }
CRefHandle<CRefWString> CParm::GetString(const CIndex& index) const { return StringOf(GetValue(index)); }

int CParm::AddValue(const CIndex& index, const CParmValue& delta)
{
    std::size_t element = 0;
    if (delta.GetType() != GetType() || !ElementOf(index, element))
        return kStatusFailed;
    CParmValue sum;
    int result = kStatusFailed;
    {
        // The read and the write under one hold, so no other writer slips between.
        CPortingLocker lock(m_lock);
        switch (GetType()) {
        case CParmValue::kDouble: sum = CParmValue(m_doubles[element].load() + delta.GetDouble()); break;
        case CParmValue::kInt: {
            // The sum is widened to 64 bits before adding, then clamped: INT_MAX - 1 plus 5 gives
            // INT_MAX, not a wrapped negative.
            const std::int64_t total = static_cast<std::int64_t>(m_ints[element].load()) + delta.GetInt();
            sum = CParmValue(total > INT_MAX ? INT_MAX : total < INT_MIN ? INT_MIN : static_cast<int>(total));
            break;
        }
        // A bool is not added to; it takes the delta's value, so adding false clears it.
        case CParmValue::kBool: sum = CParmValue(delta.GetBool()); break;
        default: return kStatusFailed;
        }
        result = Store(element, sum);
    }
    if (result != kStatusFailed)
        Announce(index, sum);
    return result;
}

const CParmValue& CParm::MinimumOf(std::size_t element) const
{
    return m_minimums.empty() ? m_descriptor.GetMinimum() : m_minimums[element];
}

const CParmValue& CParm::MaximumOf(std::size_t element) const
{
    return m_maximums.empty() ? m_descriptor.GetMaximum() : m_maximums[element];
}

int CParm::NormalizedOf(std::size_t element) const
{
    // The descriptor's limits, as the scale is the parameter's, not the element's.
    switch (GetType()) {
    case CParmValue::kDouble: {
        const double minimum = m_descriptor.GetMinimum().GetDouble();
        const double span = m_descriptor.GetMaximum().GetDouble() - minimum;
        // A zero-width range would divide by zero, so every value then sits at the scale's bottom.
        if (span == 0)
            return kNormalizedMinimum;
        return TruncToInt((m_doubles[element].load() - minimum) / span * kDoubleScale - 1'000'000);
    }
    case CParmValue::kInt: {
        const double minimum = m_descriptor.GetMinimum().GetInt();
        const double span = m_descriptor.GetMaximum().GetInt() - minimum;
        if (span == 0)
            return kNormalizedMinimum;
        return TruncToInt((m_ints[element].load() - minimum) / span * kIntScale - 1'000'000);
    }
    case CParmValue::kBool: return m_bools[element].load() ? kNormalizedMaximum : kNormalizedMinimum;
    default: return 0;
    }
}

int CParm::GetNormalizedValue(const CIndex& index) const
{
    std::size_t element = 0;
    // A refused index reads as 0, the scale's middle, which cannot be told apart from a real
    // middle value.
    return ElementOf(index, element) ? NormalizedOf(element) : 0;
}

CParmValue CParm::ValueOfNormalized(int normalized) const
{
    // The sum is widened so that a normalized value near INT_MAX cannot overflow when 1,000,000 is
    // added. The fraction runs from 0 at -1,000,000 to about 1 at 1,000,000, and 0 gives about
    // 0.5.
    const double fraction = static_cast<double>(static_cast<std::int64_t>(normalized) + 1'000'000) * kStep;
    switch (GetType()) {
    case CParmValue::kDouble: {
        const double minimum = m_descriptor.GetMinimum().GetDouble();
        const double maximum = m_descriptor.GetMaximum().GetDouble();
        return CParmValue(minimum + (maximum - minimum) * fraction);
    }
    case CParmValue::kInt: {
        const double minimum = m_descriptor.GetMinimum().GetInt();
        const double maximum = m_descriptor.GetMaximum().GetInt();
        // Worked example on 0..10: normalized 0 gives 10.9999 * 0.5, about 5.5, truncated to 5.
        // Inputs beyond the scale are not clamped, so 3,000,000 gives about 21.
        return CParmValue(TruncToInt((maximum - minimum + kIntBinPad) * fraction + minimum));
    }
    case CParmValue::kBool: return CParmValue(normalized >= 0);
    default: return CParmValue();
    }
}

int CParm::SetNormalizedValue(const CIndex& index, int normalized)
{
    std::size_t element = 0;
    if (!ElementOf(index, element))
        return kStatusFailed;
    // A text has no scale: nothing is stored or announced.
    if (GetType() == CParmValue::kObject)
        return kChanged;
    return StoreAndAnnounce(index, GetType(), ValueOfNormalized(normalized));
}

int CParm::AddNormalizedValue(const CIndex& index, int& delta)
{
    // This returns at once, before the index is checked, so a refused index with delta 0 still
    // reports 0.
    if (delta == 0)
        return kChanged;
    std::size_t element = 0;
    if (!ElementOf(index, element))
        return kStatusFailed;
    CParmValue value;
    int result = kChanged;
    {
        // One hold covers reading the position, converting, storing and re-reading, so no other
        // writer can move the value between those steps.
        CPortingLocker lock(m_lock);
        const int current = NormalizedOf(element);
        // The target never leaves the scale, from whichever side it starts (an
        // int at its maximum stands at 1000001, one past the end).
        std::int64_t target = static_cast<std::int64_t>(current) + delta;
        if (target > kNormalizedMaximum)
            target = kNormalizedMaximum;
        else if (target < kNormalizedMinimum)
            target = kNormalizedMinimum;
        if (GetType() == CParmValue::kObject) {
            // NormalizedOf is 0 for strings, so delta becomes the clamped target itself, and
            // nothing is stored or announced.
            delta = static_cast<int>(target - NormalizedOf(element));
            return kChanged;
        }
        value = ValueOfNormalized(static_cast<int>(target));
        result = Store(element, value);
        // Worked example: an int 0..10 at 5 (position 0) with delta 100,000 has a target that maps
        // to about 6.05 and is stored as 6. The position of 6 is 200,000, so delta becomes
        // -100,000, the overshoot of the truncated value. An unchanged store leaves delta as it
        // was.
        if (result == kChanged)
            delta = static_cast<int>(target - NormalizedOf(element));
    }
    if (result != kStatusFailed)
        Announce(index, value);
    return result;
}

std::u16string CParm::GetLabel(bool plural) const
{
    const CParmLabelList& labels = m_descriptor.GetLabels();
    if (labels.GetCount() == 0)
        return {};
    // Label 0 is the singular; when there is only one label, it also serves for the plural.
    return labels.GetLabelText(plural && labels.GetCount() > 1 ? 1 : 0);
}

void CParm::FormatValue(CRefHandle<CRefWString>& out, const CIndex& index) const
{
    const CParmValue value = GetValue(index);
    const CParmLabelList& labels = m_descriptor.GetLabels();
    std::u16string text;
    if (value.GetType() == CParmValue::kEmpty) {
        text = value.ToWideText();
    } else if (GetType() == CParmValue::kObject) {
        text = value.GetString();
    } else if (labels.GetCount() == 0) {
        text = value.ToWideText();
    } else if (GetType() == CParmValue::kBool) {
        // One label names the quantity; two are the false and the true state.
        if (labels.GetCount() == 1)
            text = labels.GetLabelText(0) + u" " + value.ToWideText();
        else
            text = labels.GetLabelText(value.GetBool() ? 1 : 0);
    } else {
        // Label 0 is chosen only for exactly 1 or when there is a single label. For example, 1.0
        // takes label 0 ("second"), while 2 or 0.5 takes label 1 ("seconds").
        const bool single = GetType() == CParmValue::kDouble ? value.GetDouble() == 1.0 : value.GetInt() == 1;
        const int label = single || labels.GetCount() == 1 ? 0 : 1;
        text = value.ToWideText() + u" " + labels.GetLabelText(label);
    }
    out = CRefWString::Create(std::move(text));
}

// A refused index falls back to the descriptor's limit instead of failing, unlike the value
// getters.
double CParm::GetDoubleMin(const CIndex& index) const
{
    std::size_t element = 0;
    return ElementOf(index, element) ? MinimumOf(element).GetDouble() : m_descriptor.GetMinimum().GetDouble();
}

double CParm::GetDoubleMax(const CIndex& index) const
{
    std::size_t element = 0;
    return ElementOf(index, element) ? MaximumOf(element).GetDouble() : m_descriptor.GetMaximum().GetDouble();
}

int CParm::GetIntMin(const CIndex& index) const
{
    std::size_t element = 0;
    return ElementOf(index, element) ? MinimumOf(element).GetInt() : m_descriptor.GetMinimum().GetInt();
}

int CParm::GetIntMax(const CIndex& index) const
{
    std::size_t element = 0;
    return ElementOf(index, element) ? MaximumOf(element).GetInt() : m_descriptor.GetMaximum().GetInt();
}

CRefHandle<CRefWString> CParm::GetStringMin(const CIndex& index) const
{
    std::size_t element = 0;
    return StringOf(ElementOf(index, element) ? MinimumOf(element) : m_descriptor.GetMinimum());
}

CRefHandle<CRefWString> CParm::GetStringMax(const CIndex& index) const
{
    std::size_t element = 0;
    return StringOf(ElementOf(index, element) ? MaximumOf(element) : m_descriptor.GetMaximum());
}
