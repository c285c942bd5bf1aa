#pragma once

#include <cstdint>

// How long each step of the card protocol waits for the console before its
// job acts on the silence: the one place each card deadline is written. All
// in milliseconds of the porting clock (CProjectManagerData::ArmDeadline).
// The jobs' retry counts, below them, say how often a silence is answered
// by asking again.
namespace CardTiming {

// A data packet of a backup or a download, and the console's 'R' before the
// first packet of an upload.
inline constexpr std::uint64_t kDataPacketDeadlineMilliseconds = 100;
// The console's answer to a request or a data frame sent to it: the backup's
// transfer mode and listing requests, a restore's requests and packets, an
// upload's write request and packets, and any frame sent again.
inline constexpr std::uint64_t kReplyDeadlineMilliseconds = 500;
// After the console's status CardStatus::kBusy to a restore or an upload packet.
inline constexpr std::uint64_t kBusyDeadlineMilliseconds = 5'000;
// Each request of the card information and project list exchange.
inline constexpr std::uint64_t kCardInfoDeadlineMilliseconds = 2'000;
// The console's status to a rename; after it the card is read again.
inline constexpr std::uint64_t kRenameDeadlineMilliseconds = 5'000;
// The console's status to a delete request.
inline constexpr std::uint64_t kDeleteDeadlineMilliseconds = 180'000;
// The console's notice that it has unpacked a restored archive.
inline constexpr std::uint64_t kUnpackDeadlineMilliseconds = 180'000;

// A backup's data time-outs in a row that ask the console to send again;
// the next gives up.
inline constexpr int kBackupDataRetries = 4;
// A backup's listing requests and frames sent again on time-outs before it
// gives up.
inline constexpr int kBackupResendLimit = 10;
// A restore's resends of one frame the console asks for; more NAKs are left
// to the deadline.
inline constexpr int kRestoreResendLimit = 8;
// A single-file transfer's time-outs in a row answered by asking again; the
// next one fails the transfer.
inline constexpr int kMaxTransferTimeouts = 4;
// The card information and project list are read again after a time-out or
// a bad checksum while the retry count is at most this; beyond it the
// exchange ends with "Error out".
inline constexpr int kMaxCardInfoRetries = 1;

} // namespace CardTiming
