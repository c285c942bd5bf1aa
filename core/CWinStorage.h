#pragma once

#include <filesystem>
#include <string>

#include "core/CStorage.h"

// The storage on the POSIX file system. It keeps the name it has on every
// platform; every path goes through MakeLongPath first.
class CWinStorage : public CStorage
{
public:
    void CreateDirectory(const std::u16string& path) override;
    void RenameDirectory(const std::u16string& oldPath, const std::u16string& newPath) override;
    void RemoveDirectory(const std::u16string& path) override;
    std::unique_ptr<CStorageFile> OpenFile(const std::u16string& path, unsigned flags) override;
    void DeleteFile(const std::u16string& path) override;
    bool Exists(const std::u16string& path) override;
    void RenameFile(const std::u16string& oldPath, const std::u16string& newPath) override;
};

// The absolute form of path: a relative path is taken against the current
// folder (CStorageCurrentDirectoryError when that is unknown), and "." and
// ".." components are folded away textually. Throws std::invalid_argument for
// a path that is not valid UTF-16 or holds a NUL character.
std::filesystem::path MakeLongPath(const std::u16string& path);
