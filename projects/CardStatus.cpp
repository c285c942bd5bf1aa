/*
 * Looks up each card status code in one table that holds its backup and restore failure texts, and
 * IsKnown and both text functions share the same linear search. A code missing from the table gets
 * its side's fixed unknown text. A listed code with a null text gives an empty string, which
 * callers read as no failure.
 */
#include "projects/CardStatus.h"

#include <array>

namespace {

struct CStatusTexts
{
    int code;
    const char* backup;
    const char* restore;
};

// nullptr: the job goes on (or ignores the code) rather than failing.
constexpr std::array<CStatusTexts, 14> kStatusTexts{{
    {CardStatus::kNoError, nullptr, nullptr},
    {CardStatus::kResend, "Backup error: NAK from mixer", nullptr},
    {CardStatus::kBusy, nullptr, nullptr},
    {CardStatus::kFileNotFound, "Backup error: File not found", "Restore error: File not found"},
    {CardStatus::kUnexpectedMessage, "Received enexpected message", nullptr},
    {CardStatus::kMediaFull, "Backup error: Media full!", "Restore error: Media full!"},
    {CardStatus::kCannotResend, "Backup error: Can not resend", "Restore error: Can not resend"},
    {CardStatus::kGeneralError, "Backup error: General error", "Restore error: General error"},
    {CardStatus::kReceiveTimeout, "Backup error: RCV timeout", "Restore error: RCV timeout"},
    {CardStatus::kMalformedMessage, "Backup error: malformed message", "Restore error: malformed message"},
    {CardStatus::kOutOfMemory, "Backup error: Out of memory", "Restore error: Out of memory"},
    {CardStatus::kCancelled, "Backup error: Cancelled", "Restore error: Cancelled"},
    {CardStatus::kFailed, "Backup error: Failed", "Restore error: Failed"},
    {CardStatus::kFatal, "Backup error: Game over!!", "Restore error: Game over!!"},
}};

constexpr const char* kBackupUnknown = "Backup error: unknown error!!";
constexpr const char* kRestoreUnknown = "Unknown error occured.";

// Checks the 14 rows in order and returns the first row with the code, or nullptr when no row has
// it, for example FromByte(0xFF), which is -1.
const CStatusTexts* Find(int code)
{
    for (const CStatusTexts& texts : kStatusTexts)
        if (texts.code == code)
            return &texts;
    return nullptr;
}

} // namespace

bool CardStatus::IsKnown(int code) { return Find(code) != nullptr; }

std::string BackupStatusText(int code)
{
    const CStatusTexts* texts = Find(code);
    if (!texts)
        return kBackupUnknown;
    // A std::string cannot be built from a null pointer, hence the explicit check: kBusy gives an
    // empty string, kResend the NAK text.
    return texts->backup ? texts->backup : std::string();
}

std::string RestoreStatusText(int code)
{
    const CStatusTexts* texts = Find(code);
    if (!texts)
        return kRestoreUnknown;
    return texts->restore ? texts->restore : std::string();
}
