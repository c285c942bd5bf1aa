/*
 * Holds a storage file as a byte vector, with a position shared by Read, Write, Seek and Tell. It
 * is always open for reading and writing and has a file time of 0.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "core/CStorageFile.h"

// A storage file held in memory, for chunk-stream tests that need exact bytes
// without touching the disk.
class MemoryStorageFile : public CStorageFile
{
public:
    MemoryStorageFile() = default;
    // The given bytes become the initial contents, and the position starts at 0.
    explicit MemoryStorageFile(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    // The current contents, including any zero-filled gaps left by writes past the end.
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

    std::int64_t Read(void* buffer, std::size_t count) override;
    std::int64_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::int64_t Tell() override { return static_cast<std::int64_t>(m_position); }
    int GetSize(std::uint64_t& size) override;
    int SetSize(std::uint64_t size) override;
    bool IsOpenedForReadWrite() const override { return true; }
    bool IsOpenedForWrite() const override { return true; }
    std::uint64_t GetFileTime() override { return 0; }
    int Flush() override { return 0; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};
