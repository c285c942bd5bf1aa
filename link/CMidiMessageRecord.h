#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// The 24-byte record of a MIDI event (parameter 401), little-endian; bytes a
// kind does not fill are zero. Bytes 16-19 are either three bytes (channel or
// status, data 1, data 2) or one 32-bit value (length, value, direction).
struct CMidiMessageRecord
{
    std::int32_t deviceIndex = 0;
    std::int32_t reserved = 0;
    std::int64_t time = 0;  // microseconds; 0 for port notices
    std::uint8_t tail[8] = {};

    std::uint8_t GetChannel() const { return tail[0]; }
    std::uint8_t GetStatus() const { return tail[0]; }
    std::uint8_t GetData1() const { return tail[1]; }
    std::uint8_t GetData2() const { return tail[2]; }
    std::int32_t GetValue() const
    {
        std::int32_t value;
        std::memcpy(&value, tail, sizeof value);
        return value;
    }
    std::int32_t GetLength() const { return GetValue(); }
    std::int32_t GetDirection() const { return GetValue(); }

    static CMidiMessageRecord ForBytes(int device, std::uint64_t time, std::uint8_t first, std::uint8_t data1,
                                       std::uint8_t data2)
    {
        CMidiMessageRecord record;
        record.deviceIndex = device;
        record.time = static_cast<std::int64_t>(time);
        record.tail[0] = first;
        record.tail[1] = data1;
        record.tail[2] = data2;
        return record;
    }
    static CMidiMessageRecord ForValue(int device, std::uint64_t time, std::int32_t value)
    {
        CMidiMessageRecord record;
        record.deviceIndex = device;
        record.time = static_cast<std::int64_t>(time);
        std::memcpy(record.tail, &value, sizeof value);
        return record;
    }
};

static_assert(sizeof(CMidiMessageRecord) == 24);
static_assert(std::endian::native == std::endian::little, "the record is stored in host order");
