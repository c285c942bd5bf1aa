/*
 * Keeps loopback pairs in two lists. m_present holds every pair added by a test or found as a
 * socket and not yet lost. m_devices is the snapshot taken at each RefreshDevices, and every
 * index-based call reads it, so indices hold still between refreshes and input and output of one
 * index name the same pair. Opening builds a device on the pair and hands it out only if the pair
 * accepts the attach. PumpAll drives manual-mode pairs by asking each, again and again, for one
 * hop at a time.
 */
#include "platform/midi/CLoopbackMidiDriver.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/midi/CLoopbackSocketLink.h"

CLoopbackMidiDriver::CLoopbackMidiDriver(Mode mode) : m_mode(mode) {}

CLoopbackMidiDriver::~CLoopbackMidiDriver() = default;

std::shared_ptr<CLoopbackMidiPair> CLoopbackMidiDriver::AddDevicePair(const std::string& name)
{
    // The threaded flag comes from the driver's mode, so every pair of one driver runs the same
    // way.
    auto pair = std::make_shared<CLoopbackMidiPair>(name, m_mode == Mode::kThreaded);
    std::lock_guard lock(m_mutex);
    // Only m_present grows; counts and indices see the pair once RefreshDevices copies m_present
    // into m_devices.
    m_present.push_back(pair);
    return pair;
}

void CLoopbackMidiDriver::SetSocketFolder(const std::string& folder)
{
    std::lock_guard lock(m_mutex);
    m_socketFolder = folder;
}

int CLoopbackMidiDriver::GetDeviceIndex(const CLoopbackMidiPair& pair) const
{
    std::lock_guard lock(m_mutex);
    // Matched by address; a pair added since the last refresh, or dropped by it, gives -1.
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        if (m_devices[i].get() == &pair)
            return static_cast<int>(i);
    return -1;
}

std::shared_ptr<CLoopbackMidiPair> CLoopbackMidiDriver::GetDevicePair(int index) const
{
    std::lock_guard lock(m_mutex);
    return PairAt(index);
}

// The caller holds m_mutex; GetDevicePair and GetInputDeviceName take it first.
std::shared_ptr<CLoopbackMidiPair> CLoopbackMidiDriver::PairAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_devices.size()))
        return nullptr;
    return m_devices[static_cast<std::size_t>(index)];
}

int CLoopbackMidiDriver::PumpAll(int maxHops)
{
    int hops = 0;
    bool moved = true;
    // A pass where no pair moved anything ends the loop, as does the hop limit: maxHops 3 with one
    // pair holding five sent buffers runs three far-end hops and returns 3.
    while (moved && hops < maxHops) {
        moved = false;
        // The pairs are copied under the lock and pumped without it. The union also reaches pairs
        // added but not yet refreshed, and lost pairs still listed, which get their close notice.
        std::vector<std::shared_ptr<CLoopbackMidiPair>> pairs;
        {
            std::lock_guard lock(m_mutex);
            pairs = m_present;
            for (const auto& pair : m_devices)
                if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end())
                    pairs.push_back(pair);
        }
        for (const auto& pair : pairs) {
            // A pair's far-end buffers all drain first, so replies its handler sends are queued
            // before the one host hop, which takes every pending byte.
            while (hops < maxHops && pair->DeliverToFarEnd()) {
                ++hops;
                moved = true;
            }
            if (hops < maxHops && pair->DeliverToHost()) {
                ++hops;
                moved = true;
            }
        }
    }
    return hops;
}

void CLoopbackMidiDriver::RefreshDevices()
{
    std::lock_guard lock(m_mutex);
    // Lost devices leave the list; a lost socket's link goes with them.
    std::erase_if(m_present, [](const auto& pair) { return pair->IsLost(); });
    std::erase_if(m_links, [](const auto& entry) { return entry.second->GetPair()->IsLost(); });
    if (!m_socketFolder.empty())
        ScanSocketFolder();
    // Pairs added since the last refresh and newly connected sockets take indices after those
    // already listed.
    m_devices = m_present;
}

void CLoopbackMidiDriver::ScanSocketFolder()
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> sockets;
    // An error ends the scan quietly: a missing folder or a failing entry only means fewer
    // sockets. Sorting the full paths gives the name order.
    for (fs::directory_iterator it(m_socketFolder, error), end; !error && it != end; it.increment(error))
        if (it->is_socket(error))
            sockets.push_back(it->path());
    std::sort(sockets.begin(), sockets.end());
    for (const fs::path& path : sockets) {
        // A socket already linked keeps its pair; only new paths get connected.
        if (m_links.count(path.string()))
            continue;
        auto pair = std::make_shared<CLoopbackMidiPair>(path.filename().string(), m_mode == Mode::kThreaded);
        auto link = std::make_unique<CLoopbackSocketLink>(path.string(), pair);
        if (!link->IsConnected())
            continue;  // a socket nobody listens on any more
        // The link is kept by path so the next scan skips it and RefreshDevices can drop it when
        // its pair is lost.
        m_present.push_back(pair);
        m_links.emplace(path.string(), std::move(link));
    }
}

int CLoopbackMidiDriver::GetInputDeviceCount()
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_devices.size());
}

int CLoopbackMidiDriver::GetOutputDeviceCount()
{
    // Each index is one pair carrying both directions, so the output list is the input list.
    return GetInputDeviceCount();
}

int CLoopbackMidiDriver::GetInputDeviceName(int index, std::string& name)
{
    std::lock_guard lock(m_mutex);
    auto pair = PairAt(index);
    if (!pair)
        return kMidiBadDeviceId;
    name = pair->GetName();
    return kMidiOk;
}

int CLoopbackMidiDriver::GetOutputDeviceName(int index, std::string& name)
{
    return GetInputDeviceName(index, name);
}

int CLoopbackMidiDriver::OpenInput(int index, CMidiInputListener& listener, std::unique_ptr<CMidiInputDevice>& device)
{
    auto pair = GetDevicePair(index);
    if (!pair)
        return kMidiBadDeviceId;
    auto input = std::make_unique<CLoopbackInputDevice>(pair, listener);
    // The pair refuses if it is lost or its input is taken; then the unattached device dies here
    // and device is left as it was.
    const int result = pair->AttachInput(input.get());
    if (result == kMidiOk)
        device = std::move(input);
    return result;
}

int CLoopbackMidiDriver::OpenOutput(int index, CMidiOutputListener& listener, std::unique_ptr<CMidiOutputDevice>& device)
{
    auto pair = GetDevicePair(index);
    if (!pair)
        return kMidiBadDeviceId;
    auto output = std::make_unique<CLoopbackOutputDevice>(pair, listener);
    const int result = pair->AttachOutput(output.get());
    if (result == kMidiOk)
        device = std::move(output);
    return result;
}
