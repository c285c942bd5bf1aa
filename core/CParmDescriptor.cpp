/*
 * Builds a parameter description, fixing the value type once at construction from the default
 * value.
 */
#include "core/CParmDescriptor.h"

#include "core/StringConversions.h"

CParmDescriptor::CParmDescriptor(int id, const std::string& name, const CParmValue& minimum,
                                 const CParmValue& maximum, const CParmValue& defaultValue,
                                 const CIndex& dimensions, const CParmLabelList& labels, int flags, int extra)
    : m_id(id), m_name(NarrowToWide(name)), m_minimum(minimum), m_maximum(maximum), m_default(defaultValue),
      m_dimensions(dimensions), m_labels(labels), m_flags(flags), m_extra(extra),
      m_valueType(defaultValue.GetType())
{
    // Doubles and ints keep the passed minimum and maximum as given, even when these are of
    // another type than the default; only bool and string limits are overwritten.
    if (m_valueType == CParmValue::kBool) {
        m_minimum = CParmValue(false);
        m_maximum = CParmValue(true);
    } else if (m_valueType == CParmValue::kObject) {
        m_minimum = CParmValue(CRefHandle<CRefCount>());
        m_maximum = CParmValue(CRefHandle<CRefCount>());
    }
}
