/*
 * Keeps one error text, fixed at construction and returned alike by what, GetText and Text;
 * without arguments the text is a generic message.
 */
#include "core/CBaseError.h"

CBaseError::CBaseError() : m_text("Unexpected error occurred!") {}

CBaseError::CBaseError(const char* prefix, const char* message)
    : m_text(std::string(prefix) + message)
{
}

CBaseError::~CBaseError() = default;

void CBaseError::GetText(std::string& text) const
{
    text = m_text;
}

const char* CBaseError::what() const noexcept
{
    return m_text.c_str();
}
