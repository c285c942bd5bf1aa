#include "core/COFIError.h"

namespace {
constexpr const char* kPrefix = "OFI";
}

COFIError::COFIError() : CBaseError(kPrefix, ": Unexpected error occurred!") {}

COFIError::COFIError(const char* message) : CBaseError(kPrefix, message) {}

// The texts are the ones users and logs have always seen, spelling included.
COFIIncompatibleVersion::COFIIncompatibleVersion() : COFIError(": Incompitable OFI File Version.") {}

COFICheckSumMismatch::COFICheckSumMismatch()
    : COFIError(": Check sum mismatch.  File is probably corrupted.")
{
}

COFIBadMemoryBlock::COFIBadMemoryBlock()
    : COFIError(": Malformed memory block.  File is probably corrupted.")
{
}
