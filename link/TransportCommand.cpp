/*
 * Builds the fixed nine-byte transport command frame for one command code.
 */
#include "link/TransportCommand.h"

#include "link/FrameCodec.h"

TransportCommandFrame BuildTransportCommand(std::uint8_t code)
{
    // Byte 7 starts at 0 and StoreFrameChecksum fills it; the code is masked to 7 bits so it stays
    // a data byte.
    TransportCommandFrame frame{FrameByte::kSysExStart,   FrameByte::kManufacturer,    FrameByte::kAnyDevice,
                                FrameByte::kGroupConsole, FrameByte::kSubGroupStream, kTransportCommand,
                                std::uint8_t(code & 0x7F), 0,                         FrameByte::kSysExEnd};
    StoreFrameChecksum(frame.data(), kTransportCommandLength);
    return frame;
}
