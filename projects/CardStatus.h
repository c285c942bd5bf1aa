#pragma once

#include <cstdint>
#include <string>

// Status codes of the card protocol (byte 8 of a status frame, both
// directions), and the texts both sides attach to them. The card jobs share
// these tables; the texts are the program's own, spelled as the console's
// users know them.
namespace CardStatus {
inline constexpr int kNoError = 0;
inline constexpr int kResend = 1;
inline constexpr int kBusy = 2;
inline constexpr int kFileNotFound = 3;
inline constexpr int kUnexpectedMessage = 4;
inline constexpr int kMediaFull = 5;
inline constexpr int kCannotResend = 6;
inline constexpr int kGeneralError = 7;
inline constexpr int kReceiveTimeout = 8;
inline constexpr int kMalformedMessage = 9;
inline constexpr int kOutOfMemory = 10;
inline constexpr int kCancelled = 11;
inline constexpr int kFailed = 12;
inline constexpr int kFatal = 127;

// A code the console may send: kNoError to kFailed, and kFatal. A negative
// byte is an unknown code.
bool IsKnown(int code);
// The status byte as the console sent it: a signed byte.
inline int FromByte(std::uint8_t byte) { return static_cast<std::int8_t>(byte); }
} // namespace CardStatus

// The texts the host sends with its own status replies.
namespace HostStatusText {
inline constexpr const char* kNoError = "no error";
inline constexpr const char* kShortPacket = "short packet";
inline constexpr const char* kPacketNumberUnmatched = "Packet num unmatched";
inline constexpr const char* kUnknownError = "Unknown error";
inline constexpr const char* kUnexpectedMessage = "unexpected message";
inline constexpr const char* kDirectoryCounterUnmatched = "Dir counter unmatched";
inline constexpr const char* kCannotWriteData = "Can't write data";
inline constexpr const char* kChecksum = "Checksum";
inline constexpr const char* kTimeout = "Timeout";
inline constexpr const char* kAbort = "Abort";
} // namespace HostStatusText

// What a job's progress window or a transfer's failure says when the
// console stops answering or the exchange with it goes wrong.
inline constexpr const char* kCommunicationsErrorText = "Communications error.  Check connection with mixer.";

// The failure message a backup shows when the console answers with the code;
// empty for the codes that are no failure of the backup (kNoError go on,
// kBusy).
std::string BackupStatusText(int code);
// The failure message a restore shows; empty for the codes the restore goes on
// after (kNoError next packet, kResend, kBusy, kUnexpectedMessage ignored).
// An unknown code gives "Unknown error occured." (the restore first answers
// it with kUnexpectedMessage).
std::string RestoreStatusText(int code);
