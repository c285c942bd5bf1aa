/*
 * Keeps the consoles found on the MIDI ports, keyed by token, and answers lookups about them under
 * m_mutex. Each output port gets a fresh token. A version reply that carries one of these tokens
 * names its output device by the token's position, and its record is made or updated; a new
 * console is then asked, through the communicator, for the version of the other program. Every
 * change to the records or their devices draws a new device-change count, so a saved count tells
 * whether devices may have moved. GetMixerRegistry builds the single process-wide registry over
 * the MIDI manager and forwards lost ports to the application as events.
 */
#include "link/CMixerRegistry.h"

#include <QCoreApplication>

#include <algorithm>

#include "core/StringConversions.h"
#include "link/CMidiAccess.h"
#include "link/CMidiManagerAccess.h"
#include "link/CMidiPortEvent.h"
#include "link/CVRCommunicator.h"

namespace {

// Tokens are never given twice in a process: one counter, counting up only.
constexpr tToken kFirstToken = 0x37;
// Example: the first registry over three outputs gets 0x37, 0x38 and 0x39; a later
// AssignPortTokens, in that registry or another, continues at 0x3A.
std::atomic<tToken> g_nextToken{kFirstToken};
// Device change counts are drawn from one sequence for every registry, so a
// count read of one never matches another (one made later at the same place).
std::atomic<std::uint32_t> g_nextDeviceChange{1};

} // namespace

// The first count is drawn from the shared sequence, which starts at 1, so a fresh registry's
// count is never the 0 a link keeps for a count not read yet.
CMixerRegistry::CMixerRegistry(CMidiAccess& midi, std::uint32_t queueId)
    : m_midi(midi)
    , m_deviceChanges(g_nextDeviceChange.fetch_add(1))
{
    // Port tokens are assigned before the communicator is made, so they already exist when it is
    // built.
    AssignPortTokens();
    m_communicator = std::make_unique<CVRCommunicator>(*this, midi, queueId);
}

CMixerRegistry::~CMixerRegistry() = default;

void CMixerRegistry::NoteDeviceChange()
{
    // Each call draws a new value from the shared sequence rather than stepping this registry's
    // own count, so counts are not repeated across registries.
    m_deviceChanges.store(g_nextDeviceChange.fetch_add(1), std::memory_order_release);
}

void CMixerRegistry::AssignPortTokens()
{
    // The count is read before the lock is taken, so the MIDI access is never called under
    // m_mutex. The old tokens are discarded, and each output position gets a new one.
    const int outputs = m_midi.GetOutputDeviceCount();
    std::lock_guard lock(m_mutex);
    m_portTokens.clear();
    for (int i = 0; i < outputs; ++i)
        m_portTokens.push_back(g_nextToken.fetch_add(1));
}

std::vector<tToken> CMixerRegistry::GetPortTokens() const
{
    std::lock_guard lock(m_mutex);
    return m_portTokens;
}

int CMixerRegistry::PositionOfToken(tToken token) const
{
    // Callers hold m_mutex. The position is the output device: a token at position 2 names output
    // 2, and a token that belongs to no current port gives -1.
    const auto it = std::find(m_portTokens.begin(), m_portTokens.end(), token);
    return it == m_portTokens.end() ? -1 : static_cast<int>(it - m_portTokens.begin());
}

void CMixerRegistry::OnVersionReply(const std::uint8_t* message, int length, int inputDevice)
{
    const std::optional<CVersionReply> reply = ParseVersionReply(message, length);
    // A reply that does not parse is ignored.
    if (!reply)
        return;
    int outputDevice = -1;
    {
        std::lock_guard lock(m_mutex);
        outputDevice = PositionOfToken(reply->token);
        // A reply whose token is not one of this registry's current port tokens is dropped, for
        // instance one issued before AssignPortTokens last ran.
        if (outputDevice < 0)
            return;
        NoteDeviceChange();
        const auto known = m_mixers.find(reply->token);
        // A known console gets its devices and that program's version refreshed. Its console name,
        // ids and ready flag are kept, and no further version request is sent.
        if (known != m_mixers.end()) {
            CMixerRecord& record = known->second;
            record.inputDevice = inputDevice;
            record.outputDevice = outputDevice;
            if (reply->program == kProgramMain) {
                record.modelName = reply->modelName;
                record.mainVersionText = reply->versionText;
                record.mainVersionNumber = reply->versionNumber;
            } else {
                record.bootLoaderVersionText = reply->versionText;
                record.bootLoaderVersionNumber = reply->versionNumber;
            }
            return;
        }
        CMixerRecord record;
        record.inputDevice = inputDevice;
        record.outputDevice = outputDevice;
        record.mixerName = reply->consoleName;
        record.modelId = reply->modelId;
        record.idTag = reply->idTag;
        if (reply->program == kProgramMain) {
            record.modelName = reply->modelName;
            record.mainVersionText = reply->versionText;
            record.mainVersionNumber = reply->versionNumber;
            // ready follows the program that answered: true for the main program, false for the
            // boot loader.
            record.ready = true;
        } else {
            record.bootLoaderVersionText = reply->versionText;
            record.bootLoaderVersionNumber = reply->versionNumber;
            record.ready = false;
        }
        m_mixers.emplace(reply->token, std::move(record));
    }
    // Ask for the version of the program that did not answer. Sent outside
    // the map lock: the communicator reads the registry under its own lock.
    const std::uint8_t other = reply->program == kProgramMain ? kAskBootLoaderVersion : kAskMainVersion;
    // Example: a boot-loader reply from a new console asks for the main version, on the output
    // device found above and under the same token.
    m_communicator->RequestVersion(other, outputDevice, reply->token);
}

void CMixerRegistry::RestartSearch()
{
    {
        std::lock_guard lock(m_mutex);
        // Every record is dropped before the requests go out, so consoles reappear only as their
        // replies arrive.
        m_mixers.clear();
        NoteDeviceChange();
    }
    ResendVersionRequests();
}

void CMixerRegistry::ResendVersionRequests() { m_communicator->RequestVersionsOnAllPorts(); }

int CMixerRegistry::GetMixerCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_mixers.size());
}

std::vector<tToken> CMixerRegistry::GetMixerTokens() const
{
    std::lock_guard lock(m_mutex);
    std::vector<tToken> tokens;
    for (const auto& entry : m_mixers)
        tokens.push_back(entry.first);
    return tokens;
}

std::optional<CMixerRecord> CMixerRegistry::GetRecord(tToken token) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_mixers.find(token);
    if (it == m_mixers.end())
        return std::nullopt;
    // Returns a copy, so the caller holds no reference into the map once the lock is released.
    return it->second;
}

template <class T, class F>
T CMixerRegistry::Read(tToken token, T absent, F field) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_mixers.find(token);
    // Copies one field under the lock; a token with no record yields absent.
    return it == m_mixers.end() ? absent : static_cast<T>(field(it->second));
}

int CMixerRegistry::IndexOfToken(tToken token) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_mixers.find(token);
    // The position in the map's iteration order, which can change as consoles are added or
    // removed.
    return it == m_mixers.end() ? -1 : static_cast<int>(std::distance(m_mixers.begin(), it));
}

tToken CMixerRegistry::TokenOfInputDevice(int device) const
{
    std::lock_guard lock(m_mutex);
    // The first record in iteration order with that device wins; kNoToken when none matches.
    for (const auto& [token, record] : m_mixers)
        if (record.inputDevice == device)
            return token;
    return kNoToken;
}

tToken CMixerRegistry::TokenOfOutputDevice(int device) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& [token, record] : m_mixers)
        if (record.outputDevice == device)
            return token;
    return kNoToken;
}

tToken CMixerRegistry::FindByIdTag(const tIdTag& tag) const
{
    std::lock_guard lock(m_mutex);
    // Compares with IdTagEquals; the first match in iteration order wins.
    for (const auto& [token, record] : m_mixers)
        if (IdTagEquals(record.idTag, tag))
            return token;
    return kNoToken;
}

tIdTag CMixerRegistry::IdTagOf(tToken token) const
{
    return Read(token, tIdTag{}, [](const CMixerRecord& r) { return r.idTag; });
}

tModelId CMixerRegistry::ModelIdOf(tToken token) const
{
    return Read(token, tModelId{}, [](const CMixerRecord& r) { return r.modelId; });
}

int CMixerRegistry::MixerModelOf(tToken token) const
{
    return Read(token, kModelUnknown, [](const CMixerRecord& r) {
        // Trace: bytes 2 and 3 of the model id being 0 and 6 give kModelVR2200, and 0 and 7 give
        // kModelVR4400; anything else, or no record, gives kModelUnknown.
        if (r.modelId[2] != 0)
            return kModelUnknown;
        if (r.modelId[3] == 6)
            return kModelVR2200;
        if (r.modelId[3] == 7)
            return kModelVR4400;
        return kModelUnknown;
    });
}

bool CMixerRegistry::IsLargeModel(tToken token) const { return MixerModelOf(token) == kModelVR4400; }

bool CMixerRegistry::IsMixerReady(tToken token) const
{
    return Read(token, false, [](const CMixerRecord& r) { return r.ready; });
}

void CMixerRegistry::SetMixerReady(tToken token, bool ready)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_mixers.find(token);
    if (it != m_mixers.end())
        it->second.ready = ready;
}

std::u16string CMixerRegistry::DisplayNameOf(tToken token) const
{
    return Read(token, std::u16string(), [](const CMixerRecord& r) { return r.DisplayName(); });
}

std::u16string CMixerRegistry::MixerNameOf(tToken token) const
{
    return Read(token, std::u16string(), [](const CMixerRecord& r) { return NarrowToWide(r.mixerName); });
}

std::u16string CMixerRegistry::ModelNameOf(tToken token) const
{
    return Read(token, std::u16string(), [](const CMixerRecord& r) { return NarrowToWide(r.modelName); });
}

std::u16string CMixerRegistry::MainVersionTextOf(tToken token) const
{
    return Read(token, std::u16string(), [](const CMixerRecord& r) { return NarrowToWide(r.mainVersionText); });
}

std::u16string CMixerRegistry::BootLoaderVersionTextOf(tToken token) const
{
    return Read(token, std::u16string(),
                [](const CMixerRecord& r) { return NarrowToWide(r.bootLoaderVersionText); });
}

std::uint32_t CMixerRegistry::MainVersionNumberOf(tToken token) const
{
    return Read(token, std::uint32_t{0}, [](const CMixerRecord& r) { return r.mainVersionNumber; });
}

std::uint32_t CMixerRegistry::BootLoaderVersionNumberOf(tToken token) const
{
    return Read(token, std::uint32_t{0}, [](const CMixerRecord& r) { return r.bootLoaderVersionNumber; });
}

int CMixerRegistry::OutputDeviceOf(tToken token) const
{
    return Read(token, -1, [](const CMixerRecord& r) { return r.outputDevice; });
}

int CMixerRegistry::InputDeviceOf(tToken token) const
{
    return Read(token, -1, [](const CMixerRecord& r) { return r.inputDevice; });
}

int CMixerRegistry::SetOutputDevice(tToken token, int device)
{
    // The range is checked against the current device count before the lock is taken. An
    // out-of-range device or an unknown token changes nothing and returns -1.
    if (device < 0 || device >= m_midi.GetOutputDeviceCount())
        return -1;
    std::lock_guard lock(m_mutex);
    const auto it = m_mixers.find(token);
    if (it == m_mixers.end())
        return -1;
    it->second.outputDevice = device;
    // The count is bumped so that a link which cached the old device sees a new count.
    NoteDeviceChange();
    return 0;
}

int CMixerRegistry::SetInputDevice(tToken token, int device)
{
    if (device < 0 || device >= m_midi.GetInputDeviceCount())
        return -1;
    std::lock_guard lock(m_mutex);
    const auto it = m_mixers.find(token);
    if (it == m_mixers.end())
        return -1;
    it->second.inputDevice = device;
    NoteDeviceChange();
    return 0;
}

int CMixerRegistry::SetMtcInPort(int device)
{
    if (device < 0 || device >= m_midi.GetInputDeviceCount())
        return -1;
    // An atomic store outside m_mutex; only the range is checked.
    m_mtcInPort.store(device);
    return 0;
}

void CMixerRegistry::UpdateOfflineState()
{
    // Example: no records gives kSearchStateOffline, and any record gives online. The count is
    // taken under the lock, and the store happens after it is released.
    m_searchState.store(GetMixerCount() == 0 ? kSearchStateOffline : kSearchStateOnline);
}

void CMixerRegistry::UpdateFromCommunicator(tToken token)
{
    // The communicator's record is fetched before m_mutex is taken. Only the model name and the
    // versions are copied; the devices, console name, ids and ready flag stay as they were.
    const CMixerRecord source = m_communicator->GetOwnRecord();
    std::lock_guard lock(m_mutex);
    const auto it = m_mixers.find(token);
    if (it == m_mixers.end())
        return;
    it->second.modelName = source.modelName;
    it->second.mainVersionText = source.mainVersionText;
    it->second.mainVersionNumber = source.mainVersionNumber;
    it->second.bootLoaderVersionText = source.bootLoaderVersionText;
    it->second.bootLoaderVersionNumber = source.bootLoaderVersionNumber;
}

CMixerRegistry& GetMixerRegistry()
{
    // Created on first use and never deleted: receivers and senders on other
    // threads may still reach it while the program ends.
    static CMixerRegistry* registry = [] {
        // The access object is static too, so the registry's reference to it stays valid for the
        // rest of the process.
        static CMidiManagerAccess access;
        auto* made = new CMixerRegistry(access);
        // A lost port is the application's to handle, on its own thread.
        made->GetCommunicator().SetPortClosedHandler([](int direction, int device) {
            // With no application object the notice is dropped. Qt takes ownership of the posted
            // event, whose first field is always 0.
            if (QCoreApplication* application = QCoreApplication::instance())
                QCoreApplication::postEvent(application, new CMidiPortEvent(0, direction, device));
        });
        return made;
    }();
    return *registry;
}
