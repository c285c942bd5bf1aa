/*
 * Builds chunk-file bytes by hand from small pieces. Id and the integer encoders make fields,
 * Concat joins them, and Chunk and File lay out id, size and payload.
 */
#include "tests/support/RIFFBytes.h"

namespace RIFFBytes {

Bytes Id(const char (&id)[5])
{
    // Copies the four characters and leaves out the terminating null.
    return Bytes(id, id + 4);
}

Bytes LittleEndian32(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

Bytes BigEndian32(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes result;
    for (const Bytes& part : parts)
        result.insert(result.end(), part.begin(), part.end());
    return result;
}

Bytes Chunk(const char (&id)[5], const Bytes& payload)
{
    Bytes result = ChunkWithSize(id, static_cast<std::uint32_t>(payload.size()), payload);
    // The size field keeps the odd length and only the bytes get the pad, so a 3-byte payload
    // takes 12 bytes with a size of 3.
    if (payload.size() % 2 != 0)
        result.push_back(0);
    return result;
}

Bytes ChunkWithSize(const char (&id)[5], std::uint32_t size, const Bytes& payload)
{
    return Concat({Id(id), LittleEndian32(size), payload});
}

Bytes File(const char (&formType)[5], const Bytes& chunks)
{
    // The form type counts toward the outer size, which is 4 plus the length of the chunks.
    return Chunk("RIFF", Concat({Id(formType), chunks}));
}

} // namespace RIFFBytes
