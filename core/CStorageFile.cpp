/*
 * Gives storage files a default fill that goes through their own Write.
 */
#include "core/CStorageFile.h"

#include <algorithm>
#include <array>

CStorageFile::~CStorageFile() = default;

std::int64_t CStorageFile::WriteFill(std::uint8_t value, std::size_t count)
{
    std::array<std::uint8_t, 256> piece;
    piece.fill(value);
    std::int64_t total = 0;
    while (count > 0) {
        const std::size_t n = std::min(count, piece.size());
        const std::int64_t written = Write(piece.data(), n);
        if (written < 0)
            return -1;
        total += written;
        // A short piece ends the loop with the bytes so far: a fill of 600 takes pieces of 256,
        // 256 and 88, and a second piece that takes 100 returns 356.
        if (static_cast<std::size_t>(written) < n)
            break;
        count -= n;
    }
    return total;
}
