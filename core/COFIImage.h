#pragma once

#include <vector>

#include "core/COFIMemoryBlock.h"

// One image of an OFI file: its memory blocks in file order.
struct COFIImage
{
    // "pobs": set for a boot-loader image, which goes to the console only when
    // the boot loader is updated.
    bool bootLoader = false;
    std::vector<COFIMemoryBlock> blocks; // "mbpv"

    bool operator==(const COFIImage& other) const;
};
