/*
 * Moves one payload straight between the caller's buffer and the stream, XORing with the key when
 * it is not 0.
 */
#include "core/CRawDataChunk.h"

CRawDataChunk::CRawDataChunk(RIFFId id, std::uint8_t* buffer, std::size_t capacity, std::uint8_t key,
                             std::size_t* count)
    : CRIFFChunk(id), m_buffer(buffer), m_capacity(capacity), m_key(key), m_count(count)
{
}

void CRawDataChunk::ReadData(CRIFFBase& stream, std::uint32_t)
{
    // At most m_capacity bytes are read and the declared size is ignored; a longer payload's rest
    // is skipped later by Ascend.
    const std::size_t got = stream.ReadPayload(m_buffer, m_capacity);
    // Only the bytes read are unscrambled; the rest of the buffer keeps its old contents.
    Scramble(got);
    if (m_count)
        *m_count = got;
}

void CRawDataChunk::WriteData(CRIFFBase& stream)
{
    // Scrambled in place for the write, and back again even when it fails.
    struct Unscramble
    {
        CRawDataChunk& chunk;
        // XOR with the same key undoes itself, so scrambling again restores the buffer, and this
        // destructor runs even when WritePayload throws.
        ~Unscramble() { chunk.Scramble(chunk.m_capacity); }
    };
    Scramble(m_capacity);
    {
        Unscramble restore{*this};
        stream.WritePayload(m_buffer, m_capacity);
    }
    // Reached only after a successful write.
    if (m_count)
        *m_count = m_capacity;
}

void CRawDataChunk::Scramble(std::size_t count)
{
    if (m_key == 0)
        return;
    for (std::size_t i = 0; i < count; ++i)
        m_buffer[i] ^= m_key;
}
