#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/COFIData.h"
#include "link/EventQueueId.h"
#include "link/MixerToken.h"

class CFirmwareReceiver;
class CMixerRegistry;
class CProgress;

// Update status values; the firmware window names them "Not Possible", "Not
// Recommended", "Not Required" and "Required".
inline constexpr int kUpdateNotPossible = 0;
inline constexpr int kUpdateConsoleNewer = 1;
inline constexpr int kUpdateSameVersion = 2;
inline constexpr int kUpdateRequired = 3;

// A version text as a number: a leading "BL" is dropped and the decimal number
// at the start is read ("BL1.02" gives 1.02, an unreadable text 0), whatever
// the locale.
double VersionTextToNumber(const std::string& narrow);
// Whether two version texts name different versions, compared as
// single-precision numbers the way the update status compares them.
bool IsOtherVersion(const std::string& first, const std::string& second);
// The image's build date as "%d %s %4d %d:%2.2d%s" (day, month name, year,
// hour on a 12-hour dial, minute, "AM" or "PM"), at most 24 characters. A
// month above 11 shows "???"; midnight is 12 AM and noon 12 PM.
std::string FirmwareDateText(const COFIHeaderInfo& header);

// The controller of firmware updates: the loaded OFI image, the console chosen
// as target, the busy flag the application consults (no active sensing, no
// quitting, no port changes while it is set) and the one transfer receiver.
// Its operations run on the user-interface thread; the busy flag is also
// cleared by the receiver on the event-queue thread.
class CFirmwareUpdater
{
public:
    static constexpr std::uint8_t kDeviceByte = 0x7F;

    // The receiver it makes listens on the queue of that id.
    explicit CFirmwareUpdater(CMixerRegistry& registry, std::uint32_t queueId = kMainEventQueueId);
    ~CFirmwareUpdater();
    CFirmwareUpdater(const CFirmwareUpdater&) = delete;
    CFirmwareUpdater& operator=(const CFirmwareUpdater&) = delete;

    // False while busy (the loaded image stays). Otherwise drops the current
    // image; an empty path gives true with no image; a file that cannot be
    // read as an OFI image with valid block checksums gives false and no image.
    bool LoadImage(const std::u16string& path);
    // Drops the image and the path, unless busy.
    void UnloadImage();
    bool HasImage() const { return m_image != nullptr; }
    const std::u16string& ImagePath() const { return m_path; }

    // The image's "osvn", "blvn" and "tnam"; empty without image.
    std::u16string ImageMainVersion() const;
    std::u16string ImageBootLoaderVersion() const;
    std::u16string ImageTargetName() const;
    // "osb#"; 0 without image.
    std::uint32_t ImageBuildNumber() const;
    // FirmwareDateText of the image; empty without image.
    std::string ImageDateText() const;

    // Stores the target and, when a receiver exists and the token is not -1,
    // attaches the receiver to that console.
    void SetTarget(tToken token);
    tToken GetTarget() const { return m_target.load(); }
    // Attaches the receiver to the stored target again; nothing without
    // receiver or target.
    void ReattachReceiver();

    // The target's model identifier equals the image's four model bytes.
    bool ImageFitsTarget() const;
    // Not offline, not busy, an image loaded that fits the target.
    bool CanUpdate() const;
    // Whether the boot-loader images go too: never without one in the image;
    // always when forced or the image forces it; else when the target's
    // boot-loader version is another number than the image's.
    bool NeedsBootLoaderUpdate(bool forced) const;
    // Status values from the boot-loader version texts as numbers, and from
    // the target's main version number against the image's build number.
    int BootLoaderUpdateStatus() const;
    int MainOsUpdateStatus() const;

    // Starts the transfer to the target; false when offline, busy, without
    // image or with an image for another model, or when the receiver refuses
    // to begin. The image loaded is the one sent: the file is not read again.
    // The first call's progress display serves every later update.
    bool StartUpdate(CProgress* progress, bool forced);
    // The restart of a console from its boot loader; nothing before the first
    // update made the receiver.
    void RebootFromBootLoader();

    bool IsBusy() const { return m_busy.load(); }
    void ClearBusy() { m_busy.store(false); }
    // Null until the first StartUpdate.
    CFirmwareReceiver* GetReceiver() const { return m_receiver.get(); }

private:
    bool HasKnownTarget() const;

    CMixerRegistry& m_registry;
    const std::uint32_t m_queueId;
    std::u16string m_path;
    std::unique_ptr<COFIData> m_image;
    std::unique_ptr<CFirmwareReceiver> m_receiver;
    std::atomic<bool> m_busy{false};
    std::atomic<tToken> m_target{kNoToken};
};

// The process-wide controller over the process-wide registry, created on
// first use.
CFirmwareUpdater& GetFirmwareUpdater();
