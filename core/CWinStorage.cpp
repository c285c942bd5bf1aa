/*
 * Implements the storage operations with POSIX calls on native paths built by MakeLongPath. Each
 * operation passes its paths through NativePath, which turns a malformed path into that
 * operation's own error type, then makes its system call and throws the same error type on
 * failure. Renames never overwrite an existing target: RenameWithoutReplacing asks the kernel for
 * that and falls back to link-and-unlink or a check before renaming.
 */
#include "core/CWinStorage.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "core/CStorageError.h"
#include "core/CWinStorageFile.h"

std::filesystem::path MakeLongPath(const std::u16string& path)
{
    // Checked before conversion because a NUL would cut short the C string handed to the system
    // calls.
    if (path.find(u'\0') != std::u16string::npos)
        throw std::invalid_argument("path holds a NUL character");
    std::filesystem::path result;
    try {
        result = std::filesystem::path(path);
    } catch (const std::exception&) {
        throw std::invalid_argument("path is not valid UTF-16");
    }
    if (result.is_relative()) {
        std::error_code error;
        const std::filesystem::path current = std::filesystem::current_path(error);
        if (error)
            throw CStorageCurrentDirectoryError();
        result = current / result;
    }
    // Example: "/srv/a/../b/./c" becomes "/srv/b/c"; symbolic links are not followed, so ".." may
    // reach a different folder than the file system would.
    return result.lexically_normal();
}

namespace {

// The native form of path; a path that cannot name a file is reported as the
// failure of the operation itself.
template <typename Error>
std::string NativePath(const std::u16string& path)
{
    try {
        return MakeLongPath(path).string();
    } catch (const std::invalid_argument&) {
        throw Error();
    }
}

bool PathExists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// rename(2) replaces an existing target; ours never does.
bool RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Other errors, EEXIST for an existing target among them, are refusals; only these three mean
    // the flag itself is unsupported.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // The file system cannot refuse by itself: a hard link fails on an
    // existing target, and is the atomic way for plain files.
    struct stat info;
    if (::lstat(from.c_str(), &info) != 0)
        return false;
    if (S_ISREG(info.st_mode)) {
        if (::link(from.c_str(), to.c_str()) != 0)
            return false;
        if (::unlink(from.c_str()) != 0) {
            ::unlink(to.c_str());
            return false;
        }
        return true;
    }
    // Other file types, folders among them, are checked for an existing target and then renamed as
    // two separate steps.
    return !PathExists(to) && ::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

void CWinStorage::CreateDirectory(const std::u16string& path)
{
    if (::mkdir(NativePath<CStorageDirCreateError>(path).c_str(), 0777) != 0)
        throw CStorageDirCreateError();
}

void CWinStorage::RenameDirectory(const std::u16string& oldPath, const std::u16string& newPath)
{
    if (!RenameWithoutReplacing(NativePath<CStorageRenameDirectoryError>(oldPath),
                                NativePath<CStorageRenameDirectoryError>(newPath)))
        throw CStorageRenameDirectoryError();
}

void CWinStorage::RemoveDirectory(const std::u16string& path)
{
    if (::rmdir(NativePath<CStorageRemoveDirectoryError>(path).c_str()) != 0)
        throw CStorageRemoveDirectoryError();
}

std::unique_ptr<CStorageFile> CWinStorage::OpenFile(const std::u16string& path, unsigned flags)
{
    return std::make_unique<CWinStorageFile>(path, flags);
}

void CWinStorage::DeleteFile(const std::u16string& path)
{
    const std::string native = NativePath<CStorageDeleteFileError>(path);
    struct stat info;
    // unlink(2) would not remove a folder either, but say so plainly.
    if (::lstat(native.c_str(), &info) != 0 || S_ISDIR(info.st_mode) || ::unlink(native.c_str()) != 0)
        throw CStorageDeleteFileError();
}

bool CWinStorage::Exists(const std::u16string& path)
{
    try {
        // lstat counts a dangling symbolic link as existing, and an unusable path answers false
        // instead of throwing.
        return PathExists(MakeLongPath(path).string());
    } catch (const std::invalid_argument&) {
        return false;
    }
}

void CWinStorage::RenameFile(const std::u16string& oldPath, const std::u16string& newPath)
{
    if (!RenameWithoutReplacing(NativePath<CStorageRenameFileError>(oldPath),
                                NativePath<CStorageRenameFileError>(newPath)))
        throw CStorageRenameFileError();
}
