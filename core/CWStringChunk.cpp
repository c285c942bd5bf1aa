/*
 * Maps a caller's UTF-16 string to a payload of little-endian code units, either two-way or,
 * through the WriteOnly tag, write-only from a const source.
 */
#include "core/CWStringChunk.h"

#include <vector>

// Both members refer to the same string, so that string must outlive the chunk, and a later write
// sends whatever the last read stored.
CWStringChunk::CWStringChunk(RIFFId id, std::u16string& target, std::uint32_t length)
    : CRIFFChunk(id), m_target(&target), m_source(target), m_length(length)
{
}

CWStringChunk::CWStringChunk(RIFFId id, const std::u16string& source, std::uint32_t length, WriteOnly)
    : CRIFFChunk(id), m_target(nullptr), m_source(source), m_length(length)
{
}

void CWStringChunk::ReadData(CRIFFBase& stream, std::uint32_t size)
{
    if (!m_target)
        return;
    // The payload has been checked to lie inside the file, so its size is a
    // safe bound for the buffer.
    std::vector<std::uint8_t> bytes(size);
    const std::size_t got = stream.ReadPayload(bytes.data(), bytes.size());
    std::u16string text;
    // An odd final byte is dropped, and reading stops at the first zero unit, so padding never
    // reaches the caller's string.
    for (std::size_t i = 0; i + 1 < got; i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    *m_target = std::move(text);
}

void CWStringChunk::WriteData(CRIFFBase& stream)
{
    if (m_length > 0 && m_source.size() > m_length)
        return;
    const std::size_t units = m_length > 0 ? m_length : m_source.size();
    // Example: L = 4 and the text "ab" give 8 bytes, 61 00 62 00 and then four zeros; with L = 0
    // the same text gives 4 bytes.
    std::vector<std::uint8_t> bytes(units * 2, 0);
    for (std::size_t i = 0; i < m_source.size(); ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(m_source[i]);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(m_source[i] >> 8);
    }
    stream.WritePayload(bytes.data(), bytes.size());
}
