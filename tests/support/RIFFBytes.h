#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Hand-made chunk bytes, to check the chunk library against files built
// without it and to make damaged files.
namespace RIFFBytes {

using Bytes = std::vector<std::uint8_t>;

Bytes Id(const char (&id)[5]);
Bytes LittleEndian32(std::uint32_t value);
Bytes BigEndian32(std::uint32_t value);
Bytes Concat(std::initializer_list<Bytes> parts);
// id, little-endian size, payload and a pad byte for an odd payload.
Bytes Chunk(const char (&id)[5], const Bytes& payload);
// The same with a size of one's own choosing and no pad byte.
Bytes ChunkWithSize(const char (&id)[5], std::uint32_t size, const Bytes& payload);
// "RIFF", size, form type, then the chunks.
Bytes File(const char (&formType)[5], const Bytes& chunks);

} // namespace RIFFBytes
