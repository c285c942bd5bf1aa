#pragma once

#include <string>

#include "core/CRefCount.h"
#include "core/CRefHandle.h"

// A counted UTF-16 string: the string value of parameters and the carrier of
// formatted parameter text.
class CRefWString : public CRefCount
{
public:
    static CRefHandle<CRefWString> Create(std::u16string text);

    const std::u16string& GetString() const noexcept { return m_text; }

private:
    explicit CRefWString(std::u16string text) : m_text(std::move(text)) {}

    const std::u16string m_text;
};
