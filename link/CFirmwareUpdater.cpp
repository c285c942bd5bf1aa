/*
 * Controls firmware updates from the user-interface side. It holds the OFI image read from a file,
 * the target console's token and a busy flag, and it makes the single CFirmwareReceiver on the
 * first StartUpdate. The usual order is LoadImage, then SetTarget, then StartUpdate, which checks
 * that the image fits the target, sets busy and hands the stored image to the receiver. The
 * callback given to the receiver clears busy again, and while busy is set, loading, unloading and
 * starting are refused. Free helpers turn version texts into numbers and the image's build time
 * into display text.
 */
#include "link/CFirmwareUpdater.h"

#include <algorithm>
#include <charconv>

#include "core/StringConversions.h"
#include "link/CFirmwareReceiver.h"
#include "link/CMixerRegistry.h"

namespace {

constexpr std::size_t kMaxDateText = 24;
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string Number(unsigned value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Pads on the left only: "7" at width 2 with '0' gives "07"; a text already that wide is returned
// unchanged.
std::string PaddedLeft(std::string text, std::size_t width, char fill)
{
    if (text.size() < width)
        text.insert(0, width - text.size(), fill);
    return text;
}

// "Below" means the console's version is lower than the image's, so an update is required; a
// differing version that is not below means the console is newer.
int CompareStatus(bool below, bool differs)
{
    if (below)
        return kUpdateRequired;
    return differs ? kUpdateConsoleNewer : kUpdateSameVersion;
}

} // namespace

double VersionTextToNumber(const std::string& narrow)
{
    std::string_view text(narrow);
    if (text.substr(0, 2) == "BL")
        text.remove_prefix(2);
    // Only the error code is checked, so trailing text is ignored: "1.20b" gives 1.2, and "v1.2"
    // gives 0.
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

bool IsOtherVersion(const std::string& first, const std::string& second)
{
    return static_cast<float>(VersionTextToNumber(first)) != static_cast<float>(VersionTextToNumber(second));
}

std::string FirmwareDateText(const COFIHeaderInfo& header)
{
    const unsigned hour = header.hour;
    // An hour of 15 shows as 3 and 23 as 11.
    const unsigned dialHour = hour % 12 == 0 ? 12 : hour % 12;
    const char* month = header.month < std::size(kMonthNames) ? kMonthNames[header.month] : "???";
    // The minute is zero-padded to two digits and the year space-padded to four; hour 15, minute 7
    // ends the text with "3:07PM".
    std::string text = Number(header.day) + " " + month + " " + PaddedLeft(Number(header.year), 4, ' ') + " "
                       + Number(dialHour) + ":" + PaddedLeft(Number(header.minute), 2, '0')
                       + (hour >= 12 ? "PM" : "AM");
    if (text.size() > kMaxDateText)
        text.resize(kMaxDateText);
    return text;
}

CFirmwareUpdater::CFirmwareUpdater(CMixerRegistry& registry, std::uint32_t queueId)
    : m_registry(registry)
    , m_queueId(queueId)
{
}

// Defined here rather than in the header because deleting the unique_ptr of CFirmwareReceiver
// needs the complete type.
CFirmwareUpdater::~CFirmwareUpdater() = default;

bool CFirmwareUpdater::LoadImage(const std::u16string& path)
{
    if (IsBusy())
        return false;
    // The old image is dropped before reading, so a failed read leaves none; the new one is built
    // separately and stored only when the read succeeds.
    UnloadImage();
    if (path.empty())
        return true;
    auto image = std::make_unique<COFIData>();
    if (CFirmwareReceiver::ReadImageFile(path, *image) != 0)
        return false;
    m_image = std::move(image);
    m_path = path;
    return true;
}

void CFirmwareUpdater::UnloadImage()
{
    if (IsBusy())
        return;
    m_image.reset();
    m_path.clear();
}

std::u16string CFirmwareUpdater::ImageMainVersion() const
{
    return m_image ? m_image->header.mainVersion : std::u16string();
}

std::u16string CFirmwareUpdater::ImageBootLoaderVersion() const
{
    return m_image ? m_image->header.bootLoaderVersion : std::u16string();
}

std::u16string CFirmwareUpdater::ImageTargetName() const
{
    return m_image ? m_image->header.targetName : std::u16string();
}

std::uint32_t CFirmwareUpdater::ImageBuildNumber() const
{
    return m_image ? m_image->header.buildNumber : 0;
}

std::string CFirmwareUpdater::ImageDateText() const
{
    return m_image ? FirmwareDateText(m_image->header) : std::string();
}

void CFirmwareUpdater::SetTarget(tToken token)
{
    // The target is stored even when no receiver exists yet; StartUpdate attaches a newly made
    // receiver to the stored target.
    m_target.store(token);
    if (m_receiver && token != kNoToken)
        m_receiver->AttachToMixer(token);
}

void CFirmwareUpdater::ReattachReceiver()
{
    const tToken token = m_target.load();
    if (m_receiver && token != kNoToken)
        m_receiver->AttachToMixer(token);
}

bool CFirmwareUpdater::ImageFitsTarget() const
{
    // A token the registry no longer holds gives a negative index, and then no image fits.
    if (!m_image || m_registry.IndexOfToken(m_target.load()) < 0)
        return false;
    const COFIHeaderInfo& h = m_image->header;
    const tModelId image{h.familyCodeHigh, h.familyCodeLow, h.memberCodeHigh, h.memberCodeLow};
    return m_registry.ModelIdOf(m_target.load()) == image;
}

bool CFirmwareUpdater::CanUpdate() const
{
    return m_registry.GetSearchState() != kSearchStateOffline && !IsBusy() && m_image && ImageFitsTarget();
}

bool CFirmwareUpdater::NeedsBootLoaderUpdate(bool forced) const
{
    if (!m_image || !m_image->header.includesBootLoader)
        return false;
    if (forced || m_image->header.forceBootLoaderUpdate)
        return true;
    return IsOtherVersion(WideToNarrow(m_registry.BootLoaderVersionTextOf(m_target.load())),
                          WideToNarrow(m_image->header.bootLoaderVersion));
}

bool CFirmwareUpdater::HasKnownTarget() const
{
    // Both status queries need the search to be online, not just not offline as CanUpdate
    // requires, plus a known target and an image.
    return m_registry.GetSearchState() == kSearchStateOnline && m_registry.IndexOfToken(m_target.load()) >= 0
           && m_image;
}

int CFirmwareUpdater::BootLoaderUpdateStatus() const
{
    if (!HasKnownTarget())
        return kUpdateNotPossible;
    // Compared as floats, matching IsOtherVersion, so "1.2" and "1.20" count as the same version.
    const auto image = static_cast<float>(VersionTextToNumber(WideToNarrow(m_image->header.bootLoaderVersion)));
    const auto console =
        static_cast<float>(VersionTextToNumber(WideToNarrow(m_registry.BootLoaderVersionTextOf(m_target.load()))));
    return CompareStatus(console < image, console != image);
}

int CFirmwareUpdater::MainOsUpdateStatus() const
{
    if (!HasKnownTarget())
        return kUpdateNotPossible;
    const std::uint32_t image = m_image->header.buildNumber;
    // The main system compares plain numbers: the console's main version number against the
    // image's build number.
    const std::uint32_t console = m_registry.MainVersionNumberOf(m_target.load());
    return CompareStatus(console < image, console != image);
}

bool CFirmwareUpdater::StartUpdate(CProgress* progress, bool forced)
{
    if (m_registry.GetSearchState() == kSearchStateOffline || IsBusy() || !m_image || !ImageFitsTarget())
        return false;
    // Made only once, so its progress display and queue are fixed from this call on; its callback
    // clears busy.
    if (!m_receiver) {
        m_receiver = std::make_unique<CFirmwareReceiver>(m_registry, m_queueId, progress, kDeviceByte,
                                                         [this] { ClearBusy(); });
        m_receiver->AttachToMixer(m_target.load());
    }
    // Busy is set before Begin, so a second StartUpdate or a LoadImage in the meantime is refused.
    m_busy.store(true);
    // Decided from the console's boot-loader version in the registry, before the receiver begins.
    const bool bootLoader = NeedsBootLoaderUpdate(forced);
    // The image that was checked and shown goes, not what the file holds now.
    return m_receiver->Begin(*m_image, bootLoader, kDeviceByte);
}

void CFirmwareUpdater::RebootFromBootLoader()
{
    if (m_receiver)
        m_receiver->SendFinish();
}

CFirmwareUpdater& GetFirmwareUpdater()
{
    // Never deleted, like the registry it works over: the receiver may still
    // be reached from the event-queue thread while the program ends.
    static CFirmwareUpdater* updater = new CFirmwareUpdater(GetMixerRegistry());
    return *updater;
}
