#pragma once

#include <vector>

#include "core/COFIHeaderInfo.h"
#include "core/COFIImage.h"

// The contents of an OFI file: its header and its images, owned.
struct COFIData
{
    COFIHeaderInfo header;
    std::vector<COFIImage> images;

    // Every header field, image, block and data byte.
    bool operator==(const COFIData& other) const;
};
