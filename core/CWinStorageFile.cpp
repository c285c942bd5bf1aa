/*
 * Wraps one POSIX file descriptor, opened in the constructor from flags translated by AccessFlags
 * and CreationFlags, and closed in the destructor. Read and Write loop over partial transfers and
 * retry after EINTR, so a short count from Read means end of file. Most methods answer -1 on
 * failure, while SetSize answers 1 for success and 0 for failure. GetFileTime reports the
 * modification time as 100-nanosecond ticks since 1601.
 */
#include "core/CWinStorageFile.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "core/CStorageError.h"
#include "core/CWinStorage.h"
#include "core/RegularFile.h"

namespace {

int AccessFlags(unsigned flags)
{
    // kWriteOnly is tested first, so it wins when both access bits are set.
    if (flags & CWinStorageFile::kWriteOnly)
        return O_WRONLY;
    if (flags & CWinStorageFile::kReadWrite)
        return O_RDWR;
    return O_RDONLY;
}

int CreationFlags(unsigned flags)
{
    // kOpenAlways keeps an existing file's content, kCreateNew fails on an existing file, and
    // kTruncateExisting empties a file that must already exist.
    if (flags & CWinStorageFile::kOpenAlways)
        return O_CREAT;
    if (flags & CWinStorageFile::kCreateNew)
        return O_CREAT | O_EXCL;
    if (flags & CWinStorageFile::kTruncateExisting)
        return O_TRUNC;
    return 0;
}

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t kSecondsBefore1970 = 11644473600ULL;

} // namespace

CWinStorageFile::CWinStorageFile(const std::u16string& path, unsigned flags) : m_flags(flags)
{
    const bool openAlways = (flags & kOpenAlways) != 0;
    // The lambda always throws, so no code after a fail() call runs with a bad path or descriptor.
    auto fail = [openAlways]() {
        if (openAlways)
            throw CStorageFileCreateError();
        throw CStorageFileOpenError();
    };
    std::string native;
    try {
        native = MakeLongPath(path).string();
    } catch (const std::invalid_argument&) {
        fail();
    }
    const int access = AccessFlags(flags);
    const int creation = CreationFlags(flags);
    // Truncating a file opened read-only is undefined in POSIX (and refused on
    // other systems): refuse it rather than lose the file's content.
    if ((creation & O_TRUNC) && access == O_RDONLY)
        fail();
    // Opened without blocking and kept only when it is a regular file: a FIFO
    // or a device at the path would otherwise hold the caller until some other
    // program opened its far end.
    do {
        m_descriptor = ::open(native.c_str(), access | creation | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    } while (m_descriptor < 0 && errno == EINTR);
    if (m_descriptor < 0 || !KeepOnlyRegularFile(m_descriptor)) {
        m_descriptor = -1;
        fail();
    }
    // The position moves to the end only once, here; since O_APPEND is not used, later writes go
    // wherever the position is at that time.
    if (flags & kAppend)
        ::lseek(m_descriptor, 0, SEEK_END);
}

CWinStorageFile::~CWinStorageFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

std::int64_t CWinStorageFile::Read(void* buffer, std::size_t count)
{
    auto* bytes = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < count) {
        const ssize_t n = ::read(m_descriptor, bytes + total, count - total);
        if (n < 0 && errno == EINTR)
            continue;
        // A read error discards the count of bytes already read and answers -1.
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        total += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(total);
}

std::int64_t CWinStorageFile::Write(const void* buffer, std::size_t count)
{
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t total = 0;
    while (total < count) {
        const ssize_t n = ::write(m_descriptor, bytes + total, count - total);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that makes no progress counts as a failure, which keeps the loop from spinning.
        if (n <= 0)
            return -1;
        total += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(total);
}

std::int64_t CWinStorageFile::Seek(std::int64_t offset, int origin)
{
    int whence = SEEK_SET;
    // Any origin other than the two named ones is measured from the start of the file.
    if (origin == kFromCurrent)
        whence = SEEK_CUR;
    else if (origin == kFromEnd)
        whence = SEEK_END;
    return ::lseek(m_descriptor, offset, whence);
}

std::int64_t CWinStorageFile::Tell()
{
    return ::lseek(m_descriptor, 0, SEEK_CUR);
}

int CWinStorageFile::GetSize(std::uint64_t& size)
{
    struct stat info;
    if (::fstat(m_descriptor, &info) != 0) {
        size = 0;
        return -1;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return 0;
}

int CWinStorageFile::SetSize(std::uint64_t size)
{
    // A size beyond the range of off_t cannot be passed to ftruncate and is refused.
    if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return 0;
    const off_t position = ::lseek(m_descriptor, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(m_descriptor, static_cast<off_t>(size)) != 0)
        return 0;
    const off_t end = static_cast<off_t>(size);
    ::lseek(m_descriptor, position < end ? position : end, SEEK_SET);
    return 1;
}

bool CWinStorageFile::IsOpenedForReadWrite() const
{
    return (m_flags & kReadWrite) != 0;
}

bool CWinStorageFile::IsOpenedForWrite() const
{
    return (m_flags & (kWriteOnly | kReadWrite)) != 0;
}

std::uint64_t CWinStorageFile::GetFileTime()
{
    struct stat info;
    // A failed fstat or a time before 1970 answers 0.
    if (::fstat(m_descriptor, &info) != 0 || info.st_mtim.tv_sec < 0)
        return 0;
    const auto seconds = static_cast<std::uint64_t>(info.st_mtim.tv_sec) + kSecondsBefore1970;
    // Example: a file modified at the Unix epoch yields 11644473600 × 10^7 ticks.
    return seconds * 10'000'000ULL + static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 100;
}

int CWinStorageFile::Flush()
{
    return ::fsync(m_descriptor) == 0 ? 0 : -1;
}
