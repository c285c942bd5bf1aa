/*
 * Frees a file by destroying its object when closed, and makes CWinStorage the storage of this
 * computer.
 */
#include "core/CStorage.h"

#include "core/CWinStorage.h"

CStorage::~CStorage() = default;

void CStorage::CloseFile(std::unique_ptr<CStorageFile> file)
{
    file.reset();
}

std::unique_ptr<CStorage> CreateStorage()
{
    return std::make_unique<CWinStorage>();
}
