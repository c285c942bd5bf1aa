/*
 * Implements a growable in-memory file over a byte vector and a position. Reads stop at the end,
 * writes past the end grow the vector, and seeking past the end is allowed until a read or write
 * uses that position.
 */
#include "tests/support/MemoryStorageFile.h"

#include <algorithm>
#include <cstring>

std::int64_t MemoryStorageFile::Read(void* buffer, std::size_t count)
{
    // A position past the end leaves nothing to read, so Read returns 0.
    const std::size_t left = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
    const std::size_t n = std::min(count, left);
    if (n > 0)
        std::memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += n;
    return static_cast<std::int64_t>(n);
}

std::int64_t MemoryStorageFile::Write(const void* buffer, std::size_t count)
{
    // Growth zero-fills any gap: with size 4 and position 10, writing 2 bytes makes size 12 with
    // bytes 4 to 9 zero.
    if (m_position + count > m_bytes.size())
        m_bytes.resize(m_position + count);
    if (count > 0)
        std::memcpy(m_bytes.data() + m_position, buffer, count);
    m_position += count;
    return static_cast<std::int64_t>(count);
}

std::int64_t MemoryStorageFile::Seek(std::int64_t offset, int origin)
{
    std::int64_t base = 0;
    // Any origin other than current or end counts from the start.
    if (origin == kFromCurrent)
        base = static_cast<std::int64_t>(m_position);
    else if (origin == kFromEnd)
        base = static_cast<std::int64_t>(m_bytes.size());
    const std::int64_t target = base + offset;
    // A negative target returns -1 and leaves the position unchanged.
    if (target < 0)
        return -1;
    m_position = static_cast<std::size_t>(target);
    return target;
}

int MemoryStorageFile::GetSize(std::uint64_t& size)
{
    size = m_bytes.size();
    return 0;
}

int MemoryStorageFile::SetSize(std::uint64_t size)
{
    m_bytes.resize(static_cast<std::size_t>(size));
    // Shrinking pulls the position back to the new end.
    m_position = std::min<std::size_t>(m_position, m_bytes.size());
    return 1;
}
