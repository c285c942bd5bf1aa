#pragma once

#include <cstdint>
#include <string>

#include "core/CIndex.h"
#include "core/CParmLabelList.h"
#include "core/CParmValue.h"

// The description a parameter is created from.
class CParmDescriptor
{
public:
    static constexpr int kFlagSecondValues = 0x1;     // a second value array (never read)
    static constexpr int kFlagElementLimits = 0x2;    // per-element minimum and maximum

    // The name is narrow (Latin-1) text. The value type is the default's. A bool
    // parameter's minimum and maximum become false and true, a string
    // parameter's empty object values, whatever was passed.
    CParmDescriptor(int id, const std::string& name, const CParmValue& minimum, const CParmValue& maximum,
                    const CParmValue& defaultValue, const CIndex& dimensions = CIndex(),
                    const CParmLabelList& labels = CParmLabelList::Empty(), int flags = 0, int extra = 0);

    int GetId() const noexcept { return m_id; }
    const std::u16string& GetName() const noexcept { return m_name; }
    const CParmValue& GetMinimum() const noexcept { return m_minimum; }
    const CParmValue& GetMaximum() const noexcept { return m_maximum; }
    const CParmValue& GetDefault() const noexcept { return m_default; }
    // Count = number of dimensions; components = their sizes.
    const CIndex& GetDimensions() const noexcept { return m_dimensions; }
    const CParmLabelList& GetLabels() const noexcept { return m_labels; }
    int GetFlags() const noexcept { return m_flags; }
    int GetExtra() const noexcept { return m_extra; }
    CParmValue::EType GetValueType() const noexcept { return m_valueType; }

private:
    int m_id;
    std::u16string m_name;
    CParmValue m_minimum;
    CParmValue m_maximum;
    CParmValue m_default;
    CIndex m_dimensions;
    CParmLabelList m_labels;
    int m_flags;
    int m_extra;
    CParmValue::EType m_valueType;
};
