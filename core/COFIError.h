#pragma once

#include "core/CBaseError.h"

// Errors of the OFI firmware image file; their texts start with "OFI".
class COFIError : public CBaseError
{
public:
    COFIError();

protected:
    explicit COFIError(const char* message);
};

class COFIIncompatibleVersion : public COFIError
{
public:
    COFIIncompatibleVersion();
};

class COFICheckSumMismatch : public COFIError
{
public:
    COFICheckSumMismatch();
};

// A memory block without its stored size before its data, with data of
// another size, data larger than its region, an empty region, or a region
// that runs past the 32-bit address space.
class COFIBadMemoryBlock : public COFIError
{
public:
    COFIBadMemoryBlock();
};
