#pragma once

// The version request (host to console) and the version reply (console to
// host), both of group 0x20 and without checksum.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "link/IdTag.h"
#include "link/MixerToken.h"

// Byte 5 of the request: what is asked.
inline constexpr std::uint8_t kAskSearch = 0x7F; // whatever the console runs answers
inline constexpr std::uint8_t kAskMainVersion = 0x00;
inline constexpr std::uint8_t kAskBootLoaderVersion = 0x01;

// Byte 5 of the reply: which program answers.
inline constexpr std::uint8_t kProgramMain = 0;
inline constexpr std::uint8_t kProgramBootLoader = 1;

inline constexpr int kVersionRequestLength = 12;
inline constexpr int kMinVersionReplyLength = 31;
inline constexpr int kMaxVersionReplyLength = 412;

using tModelId = std::array<std::uint8_t, 4>;
inline constexpr tModelId kModelIdVR2200{0x07, 0x01, 0x00, 0x06};
inline constexpr tModelId kModelIdVR4400{0x07, 0x01, 0x00, 0x07};

// F0 4E 7F 20 00 what token(5) F7; returns kVersionRequestLength.
int BuildVersionRequest(std::uint8_t what, tToken token, std::uint8_t* out);

// Length 31..412, F0 4E .. 20 01 header, F7 at the end, a known model
// identifier and a program byte of 0 or 1.
bool IsVersionReply(const std::uint8_t* message, int length);

// The fields of a version reply. Texts are Latin-1 bytes as the console sent
// them; each is its field minus the field's last (terminating) byte.
struct CVersionReply
{
    std::uint8_t program = kProgramMain;
    tToken token = kNoToken;
    tModelId modelId{};
    std::string modelName;
    tIdTag idTag{};
    std::uint32_t versionNumber = 0;
    std::string versionText;
    std::string consoleName;
};

// The reply's fields, or nothing when the message is no version reply or a
// field length points past the end of the message.
std::optional<CVersionReply> ParseVersionReply(const std::uint8_t* message, int length);
// The same fields without the tests of the header and the model: for a reply
// whose frame the caller has judged itself (the firmware transfer takes its
// manufacturer byte from the image and any model). At least the shortest
// reply's length.
std::optional<CVersionReply> ReadVersionReplyFields(const std::uint8_t* message, int length);
