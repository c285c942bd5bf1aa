#pragma once

#include <cstdint>

// The header of one system-exclusive buffer. The layer owns header and data;
// the driver borrows them from the moment a buffer is queued (input) or sent
// (output) until it hands the buffer back through the callback.
struct CMidiBufferHeader
{
    enum Flag : std::uint32_t
    {
        kDone = 1,      // handed back by the driver
        kPrepared = 2,  // prepared for the device
        kInQueue = 4,   // held by the driver
        kError = 8,     // handed back incomplete: an input message cut short, an output never written
    };

    std::uint8_t* data = nullptr;
    std::uint32_t bufferLength = 0;   // capacity of an input buffer; bytes to send of an output buffer
    std::uint32_t bytesRecorded = 0;  // bytes the driver filled into an input buffer
    std::uint64_t user = 0;           // the layer's own field
    std::uint32_t flags = 0;
    CMidiBufferHeader* next = nullptr; // the driver's queue link while queued
};
