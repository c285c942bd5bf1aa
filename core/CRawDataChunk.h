#pragma once

#include <cstddef>
#include <cstdint>

#include "core/CRIFFChunk.h"

// A data chunk over the caller's buffer of capacity bytes, each byte XORed
// with a one-byte key when the key is not 0. Reading takes at most capacity
// bytes; the count read (or, on writing, the capacity) goes to count when
// given. The caller's buffer is unchanged after a write.
class CRawDataChunk : public CRIFFChunk
{
public:
    CRawDataChunk(RIFFId id, std::uint8_t* buffer, std::size_t capacity, std::uint8_t key = 0,
                  std::size_t* count = nullptr);

    ChunkKind Kind() const override { return kDataChunk; }
    void ReadData(CRIFFBase& stream, std::uint32_t size) override;
    void WriteData(CRIFFBase& stream) override;

private:
    void Scramble(std::size_t count);

    std::uint8_t* m_buffer;
    std::size_t m_capacity;
    std::uint8_t m_key;
    std::size_t* m_count;
};
