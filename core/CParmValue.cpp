/*
 * Holds one typed value in an eight-byte union beside an optional counted object, and converts it
 * to text or to a byte record. Every write of the object goes through ReplaceObject, so the value
 * always owns exactly one reference on it. The scalar setters drop that reference before storing.
 * ToRecord and GetValueParameter are the two directions of the same record layout: a double in all
 * eight payload bytes, an int in the first four, a bool in byte 0, and the object pointer carried
 * on its own.
 */
#include "core/CParmValue.h"

#include <cstring>
#include <locale>
#include <ostream>
#include <sstream>

#include "core/CEvent.h"
#include "core/CRefWString.h"
#include "core/StringConversions.h"

CParmValue::CParmValue(const CRefHandle<CRefCount>& object) : m_type(kObject)
{
    // m_object starts null, so ReplaceObject only adds the one reference this value keeps; a null
    // handle leaves an object-typed value without an object.
    ReplaceObject(object.Get());
}

CParmValue::CParmValue(const CParmValue& other) : m_payload(other.m_payload), m_type(other.m_type)
{
    // The payload and type are copied bytewise; the object gets its own reference rather than
    // sharing the other value's.
    ReplaceObject(other.m_object);
}

CParmValue& CParmValue::operator=(const CParmValue& other)
{
    m_payload = other.m_payload;
    m_type = other.m_type;
    // On self-assignment ReplaceObject sees the same pointer and returns, so the count is left
    // unchanged.
    ReplaceObject(other.m_object);
    return *this;
}

// The new object is add-ref'd before the old one is released, so replacing works even when the old
// object holds the only other reference to the new one.
void CParmValue::ReplaceObject(CRefCount* object)
{
    if (object == m_object)
        return;
    if (object)
        object->AddRef();
    CRefCount* old = m_object;
    m_object = object;
    if (old)
        old->Release();
}

double CParmValue::GetDouble() const noexcept { return m_type == kDouble ? m_payload.m_double : 0.0; }
int CParmValue::GetInt() const noexcept { return m_type == kInt ? m_payload.m_int : 0; }
bool CParmValue::GetBool() const noexcept { return m_type == kBool && m_payload.m_bool; }
CRefHandle<CRefCount> CParmValue::GetObject() const { return CRefHandle<CRefCount>(m_object); }

std::u16string CParmValue::GetString() const
{
    // A null object, or an object of any other class, gives an empty string.
    const auto* text = dynamic_cast<const CRefWString*>(m_object);
    return text ? text->GetString() : std::u16string();
}

void CParmValue::SetDouble(double value)
{
    ReplaceObject(nullptr);
    // Zeroing the whole union first leaves no stale bytes of an earlier double behind when a
    // narrower member is stored.
    m_payload = {};
    m_payload.m_double = value;
    m_type = kDouble;
}

void CParmValue::SetInt(int value)
{
    ReplaceObject(nullptr);
    m_payload = {};
    m_payload.m_int = value;
    m_type = kInt;
}

void CParmValue::SetBool(bool value)
{
    ReplaceObject(nullptr);
    m_payload = {};
    m_payload.m_bool = value;
    m_type = kBool;
}

void CParmValue::SetObject(const CRefHandle<CRefCount>& object)
{
    ReplaceObject(object.Get());
    m_type = kObject;
}

std::string CParmValue::ToText() const
{
    // Object values go through the string, so a non-string object prints as empty text.
    if (m_type == kObject)
        return WideToNarrow(GetString());
    std::ostringstream stream;
    // The classic locale keeps '.' as the decimal mark; with default precision 4.3 prints "4.3",
    // 1.0 prints "1", 1234567.0 prints "1.23457e+06".
    stream.imbue(std::locale::classic());
    switch (m_type) {
    case kDouble: stream << m_payload.m_double; break;
    case kInt: stream << m_payload.m_int; break;
    case kBool: stream << (m_payload.m_bool ? "true" : "false"); break;
    default: stream << "Illegal value"; break;
    }
    return stream.str();
}

std::u16string CParmValue::ToWideText() const
{
    // Strings stay wide here instead of taking the narrow round trip through ToText.
    return m_type == kObject ? GetString() : NarrowToWide(ToText());
}

std::ostream& operator<<(std::ostream& stream, const CParmValue& value)
{
    return stream << value.ToText();
}

SParmValueRecord ToRecord(const CParmValue& value)
{
    // Zero-initialised, so unused payload bytes and the object pointer of a scalar value are 0.
    SParmValueRecord record{};
    record.object = value.GetObject().Get();
    record.type = value.GetType();
    switch (value.GetType()) {
    case CParmValue::kDouble: {
        const double number = value.GetDouble();
        std::memcpy(record.payload, &number, sizeof number);
        break;
    }
    case CParmValue::kInt: {
        const std::int32_t number = value.GetInt();
        std::memcpy(record.payload, &number, sizeof number);
        break;
    }
    case CParmValue::kBool: record.payload[0] = value.GetBool() ? 1 : 0; break;
    default: break;
    }
    return record;
}

int GetValueParameter(int id, const CEvent& event, CParmValue& out)
{
    SParmValueRecord record{};
    // A failure status (-1 absent, -2 too small) is passed back and `out` stays untouched.
    const int result = GetRecordParameter(id, event, record);
    if (result != kStatusOk)
        return result;
    CParmValue value;
    switch (record.type) {
    case CParmValue::kDouble: {
        double number = 0;
        std::memcpy(&number, record.payload, sizeof number);
        value.SetDouble(number);
        break;
    }
    case CParmValue::kInt: {
        std::int32_t number = 0;
        std::memcpy(&number, record.payload, sizeof number);
        value.SetInt(number);
        break;
    }
    case CParmValue::kBool: value.SetBool(record.payload[0] != 0); break;
    case CParmValue::kObject: value.SetObject(CRefHandle<CRefCount>(record.object)); break;
    // An unknown type leaves the fresh value empty, and that empty value is still copied to `out`
    // with status 0.
    default: break;
    }
    out = value;
    return kStatusOk;
}
