#pragma once

#include <string>

#include "core/CStorageFile.h"

// A file of the POSIX file system, opened at construction.
class CWinStorageFile : public CStorageFile
{
public:
    // Open flags. Access: kWriteOnly, else kReadWrite, else read only.
    // Creation: kOpenAlways, else kCreateNew, else kTruncateExisting, else the
    // file must exist.
    static constexpr unsigned kWriteOnly = 0x1;
    static constexpr unsigned kReadWrite = 0x2;
    static constexpr unsigned kAppend = 0x8;
    static constexpr unsigned kOpenAlways = 0x100;
    static constexpr unsigned kTruncateExisting = 0x200;
    static constexpr unsigned kCreateNew = 0x400;

    // Throws CStorageFileCreateError when kOpenAlways was given and the open
    // fails, CStorageFileOpenError for any other failure (also for a folder).
    CWinStorageFile(const std::u16string& path, unsigned flags);
    ~CWinStorageFile() override;
    CWinStorageFile(const CWinStorageFile&) = delete;
    CWinStorageFile& operator=(const CWinStorageFile&) = delete;

    std::int64_t Read(void* buffer, std::size_t count) override;
    std::int64_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::int64_t Tell() override;
    int GetSize(std::uint64_t& size) override;
    int SetSize(std::uint64_t size) override;
    bool IsOpenedForReadWrite() const override;
    bool IsOpenedForWrite() const override;
    std::uint64_t GetFileTime() override;
    int Flush() override;

private:
    int m_descriptor = -1;
    unsigned m_flags = 0;
};
