#pragma once

#include <memory>
#include <string>

#include "core/CStorageFile.h"

// The file-system interface: creates, renames, removes and opens. Paths are
// UTF-16. The storage operations throw CStorageError subclasses.
class CStorage
{
public:
    virtual ~CStorage();

    virtual void CreateDirectory(const std::u16string& path) = 0;
    // Never replaces an existing file or folder at newPath.
    virtual void RenameDirectory(const std::u16string& oldPath, const std::u16string& newPath) = 0;
    virtual void RemoveDirectory(const std::u16string& path) = 0;
    // flags: see CWinStorageFile. Throws CStorageFileCreateError or
    // CStorageFileOpenError.
    virtual std::unique_ptr<CStorageFile> OpenFile(const std::u16string& path, unsigned flags) = 0;
    // Closes and frees the file; null is ignored.
    virtual void CloseFile(std::unique_ptr<CStorageFile> file);
    virtual void DeleteFile(const std::u16string& path) = 0;
    virtual bool Exists(const std::u16string& path) = 0;
    // Never replaces an existing file or folder at newPath.
    virtual void RenameFile(const std::u16string& oldPath, const std::u16string& newPath) = 0;
};

// The storage of this computer's file system.
std::unique_ptr<CStorage> CreateStorage();
