/*
 * Builds the reply reader with a length that is never negative, and reads its 5-byte values and
 * zero-ended texts, every read bounded by the reply's data.
 */
#include "projects/CCardReply.h"

#include <algorithm>

#include "link/FrameCodec.h"

CCardReply::CCardReply(const std::uint8_t* message, int length)
    : m_message(message)
    , m_length(message ? std::max(length, 0) : 0)
{
}

std::uint32_t CCardReply::Value32(int offset) const
{
    return Has(offset, 5) ? DecodeValue32(m_message + offset) : 0;
}

std::string CCardReply::Text(int offset, int maxLength) const
{
    std::string text;
    if (!Has(offset))
        return text;
    // Example: length 30, offset 18 and maxLength 16 give end min(28, 34) = 28, so ten bytes at
    // most.
    const int end = std::min(DataEnd(), offset + std::max(maxLength, 0));
    for (int i = offset; i < end && m_message[i] != 0; ++i)
        text.push_back(static_cast<char>(m_message[i]));
    return text;
}
