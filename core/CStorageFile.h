#pragma once

#include <cstddef>
#include <cstdint>

// An open file of a storage. The file operations report failure by their
// result (-1, or 0 for SetSize) and never throw.
class CStorageFile
{
public:
    // Seek origins.
    static constexpr int kFromStart = 0;
    static constexpr int kFromCurrent = 1;
    static constexpr int kFromEnd = 2;

    virtual ~CStorageFile();

    // Bytes read (0 at the end of the file), or -1.
    virtual std::int64_t Read(void* buffer, std::size_t count) = 0;
    // Bytes written, or -1.
    virtual std::int64_t Write(const void* buffer, std::size_t count) = 0;
    // Writes count bytes of value through Write in pieces of at most 256 bytes;
    // the bytes written, or -1 when a piece fails.
    virtual std::int64_t WriteFill(std::uint8_t value, std::size_t count);
    // Origin kFromCurrent or kFromEnd, any other value from the start; the new
    // position, or -1.
    virtual std::int64_t Seek(std::int64_t offset, int origin) = 0;
    virtual std::int64_t Tell() = 0;
    // 0 with the size, or -1 with size 0.
    virtual int GetSize(std::uint64_t& size) = 0;
    // Cuts or extends the file; the position becomes the smaller of the old
    // position and the new size. 1 on success, 0 on failure.
    virtual int SetSize(std::uint64_t size) = 0;
    virtual bool IsOpenedForReadWrite() const = 0;
    // Opened write-only or for reading and writing.
    virtual bool IsOpenedForWrite() const = 0;
    // Last write time in 100-ns units since 1601-01-01, 0 on failure.
    virtual std::uint64_t GetFileTime() = 0;
    // 0, or -1.
    virtual int Flush() = 0;
};
