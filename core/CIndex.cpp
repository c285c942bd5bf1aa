/*
 * Equality, row-major flattening, bounds testing and conversion of a CIndex to and from the
 * SIndexRecord bytes that change events carry. Components past the count take part only in the
 * record, never in comparison or flattening.
 */
#include "core/CIndex.h"

#include "core/CEvent.h"

// Compares only the first m_count components, so stale values beyond the count never make two
// indexes differ.
bool CIndex::operator==(const CIndex& other) const noexcept
{
    if (m_count != other.m_count)
        return false;
    for (int i = 0; i < m_count; ++i)
        if (m_components[i] != other.m_components[i])
            return false;
    return true;
}

// Each component is weighted by the product of the sizes after it. For sizes (4,5,6) and index
// (1,2,3): 1*30 + 2*6 + 3*1 = 45.
std::size_t FlattenIndex(const CIndex& index, const CIndex& sizes)
{
    std::size_t element = 0;
    for (int i = 0; i < index.GetCount(); ++i) {
        std::size_t stride = 1;
        for (int j = i + 1; j < index.GetCount(); ++j)
            stride *= sizes.GetComponent(j);
        element += index.GetComponent(i) * stride;
    }
    return element;
}

bool IsIndexInside(const CIndex& index, const CIndex& sizes)
{
    if (index.GetCount() != sizes.GetCount())
        return false;
    for (int i = 0; i < index.GetCount(); ++i)
        if (index.GetComponent(i) >= sizes.GetComponent(i))
            return false;
    return true;
}

// All three components are copied, including any beyond the count. The client id comes through the
// virtual GetClientId, so a plain CIndex records 0.
SIndexRecord ToRecord(const CIndex& index)
{
    SIndexRecord record{};
    for (int i = 0; i < CIndex::kMaxComponents; ++i)
        record.components[i] = index.GetComponent(i);
    record.count = static_cast<std::uint8_t>(index.GetCount());
    record.clientId = index.GetClientId();
    return record;
}

// out is assigned only on success. Any failing status from GetRecordParameter is returned
// unchanged, and the record's count is clamped by SetCount.
int GetIndexParameter(int id, const CEvent& event, CParmClientIndex& out)
{
    SIndexRecord record{};
    const int result = GetRecordParameter(id, event, record);
    if (result != kStatusOk)
        return result;
    CParmClientIndex index;
    for (int i = 0; i < CIndex::kMaxComponents; ++i)
        index.SetComponent(i, record.components[i]);
    index.SetCount(record.count);
    index.SetClientId(record.clientId);
    out = index;
    return kStatusOk;
}
