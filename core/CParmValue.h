#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <type_traits>

#include "core/CRefCount.h"
#include "core/CRefHandle.h"

class CEvent;

// A typed value: what parameters store and change events carry. Copied by
// value; it holds one reference on its object (a CRefWString for strings).
class CParmValue
{
public:
    enum EType : std::uint8_t { kEmpty = 0, kDouble = 1, kInt = 2, kBool = 3, kObject = 4 };

    CParmValue() = default;
    // Inline, as every parameter set makes one for its announcement.
    CParmValue(double value) : m_type(kDouble) { m_payload.m_double = value; }
    CParmValue(int value) : m_type(kInt) { m_payload.m_int = value; }
    CParmValue(bool value) : m_type(kBool) { m_payload.m_bool = value; }
    CParmValue(const char*) = delete; // would silently become a bool
    // Type 4 with the object (null allowed).
    explicit CParmValue(const CRefHandle<CRefCount>& object);
    template <class T>
        requires std::is_base_of_v<CRefCount, T>
    explicit CParmValue(const CRefHandle<T>& object) : CParmValue(CRefHandle<CRefCount>(object))
    {
    }
    CParmValue(const CParmValue& other);
    CParmValue& operator=(const CParmValue& other);
    ~CParmValue()
    {
        if (m_object)
            ReplaceObject(nullptr);
    }

    EType GetType() const noexcept { return m_type; }
    // The payload read as each type; 0 / false when the value is of another type.
    double GetDouble() const noexcept;
    int GetInt() const noexcept;
    bool GetBool() const noexcept;
    CRefHandle<CRefCount> GetObject() const;
    // The object's string when it is a CRefWString, else empty.
    std::u16string GetString() const;

    void SetDouble(double value);
    void SetInt(int value);
    // Releases and clears the object.
    void SetBool(bool value);
    void SetObject(const CRefHandle<CRefCount>& object);

    // The text form, the same in every locale: a double in the default
    // notation with six significant digits ("4.3", "1"), an int, "true" or
    // "false", the string, or "Illegal value" for an empty value.
    std::u16string ToWideText() const;
    // The same as narrow (Latin-1) text.
    std::string ToText() const;

private:
    void ReplaceObject(CRefCount* object);

    union {
        double m_double;
        std::int32_t m_int;
        bool m_bool;
        unsigned char m_bytes[8];
    } m_payload{};
    CRefCount* m_object = nullptr;
    EType m_type = kEmpty;
};

std::ostream& operator<<(std::ostream& stream, const CParmValue& value);

// A value as the bytes of a change event's parameter 102: its object pointer
// first, so the event holds a reference on it while it exists.
struct SParmValueRecord
{
    CRefCount* object;
    unsigned char payload[8];
    std::uint8_t type;
};
SParmValueRecord ToRecord(const CParmValue& value);

// The value in a parameter of the event (102), copied out with its object
// add-ref'd: 0; -1 when absent; -2 when the parameter is too small.
int GetValueParameter(int id, const CEvent& event, CParmValue& out);
