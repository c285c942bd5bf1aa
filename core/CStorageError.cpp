/*
 * Builds each storage error's text from the shared "Storage" prefix and one fixed message, both
 * handed to CBaseError. A subclass only chooses its message, so every error of one class carries
 * the same text. The public default constructor gives the generic message for failures that have
 * no more specific class.
 */
#include "core/CStorageError.h"

namespace {
constexpr const char* kPrefix = "Storage";
}

CStorageError::CStorageError() : CBaseError(kPrefix, ": Unexpected error occurred!") {}

// The only way subclasses reach the base; message goes to CBaseError after the prefix.
CStorageError::CStorageError(const char* message) : CBaseError(kPrefix, message) {}

CStorageDirCreateError::CStorageDirCreateError() : CStorageError(": Error creating directory") {}
CStorageDeleteFileError::CStorageDeleteFileError() : CStorageError(": Delete file failed") {}
CStorageRenameFileError::CStorageRenameFileError() : CStorageError(": Rename file failed") {}
CStorageRemoveDirectoryError::CStorageRemoveDirectoryError()
    : CStorageError(": Remove directory failed")
{
}
CStorageRenameDirectoryError::CStorageRenameDirectoryError()
    : CStorageError(": Rename directory failed")
{
}
CStorageCurrentDirectoryError::CStorageCurrentDirectoryError()
    : CStorageError(": Unable To Obtain Current Directory")
{
}
CStorageFileCreateError::CStorageFileCreateError() : CStorageError(": Error creating file") {}
CStorageFileOpenError::CStorageFileOpenError() : CStorageError(": Error opening file") {}
