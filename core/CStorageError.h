/*
 * Declares a generic storage error with a public constructor and, below it, one class per failing
 * operation. A handler can catch every storage failure through the base or one operation by its
 * class. Subclasses reach the base only through its protected message constructor, so outside code
 * cannot make a base error with its own text.
 */
#pragma once

#include "core/CBaseError.h"

// Errors of the storage operations; their texts start with "Storage".
class CStorageError : public CBaseError
{
public:
    CStorageError();

protected:
    explicit CStorageError(const char* message);
};

class CStorageDirCreateError : public CStorageError
{
public:
    CStorageDirCreateError();
};

class CStorageDeleteFileError : public CStorageError
{
public:
    CStorageDeleteFileError();
};

class CStorageRenameFileError : public CStorageError
{
public:
    CStorageRenameFileError();
};

class CStorageRemoveDirectoryError : public CStorageError
{
public:
    CStorageRemoveDirectoryError();
};

class CStorageRenameDirectoryError : public CStorageError
{
public:
    CStorageRenameDirectoryError();
};

class CStorageCurrentDirectoryError : public CStorageError
{
public:
    CStorageCurrentDirectoryError();
};

class CStorageFileCreateError : public CStorageError
{
public:
    CStorageFileCreateError();
};

class CStorageFileOpenError : public CStorageError
{
public:
    CStorageFileOpenError();
};
