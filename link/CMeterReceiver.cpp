/*
 * Receives consoles' meter frames as SysEx events and turns each one into regular levels,
 * averages, held peaks and overloads written into shared parameters. Each slot keeps a 128-frame
 * ring of raw level bytes, regular dB levels and arrival times. A frame goes from OnMidiEvent to
 * ProcessFrame, which updates the meter points, unpacks the levels and runs UpdateLevels,
 * UpdateAverages and either UpdateHeldPeaks or RaiseInfinitePeaks before Publish. All of this runs
 * under m_mutex and uses m_index, m_levels and the m_*Db arrays as scratch for the frame in hand.
 * Tick events reset every meter once after 500 ms of silence, and a class-none event clears peaks.
 */
#include "link/CMeterReceiver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "core/CEvent.h"
#include "core/CEventQueueList.h"
#include "core/CParmRegistry.h"
#include "core/PortingTime.h"
#include "link/CMidiAccess.h"
#include "link/CMixerRegistry.h"
#include "link/FrameCodec.h"
#include "link/SysExEvent.h"

namespace {

constexpr int kLevelsAt = 9;          // the packed levels follow the three meter points
constexpr int kClassNoneClearParm = 200;
constexpr float kSilentDb = -100.0f;
constexpr float kRegularFloorDb = -50.0f;
// Highest valid value of each meter point (full, simple, master); a frame reporting a higher one
// is ignored by UpdateMeterPoints.
constexpr int kMaxMeterPoint[3] = {4, 1, 2};

std::uint32_t NowMilliseconds()
{
    // Truncation to 32 bits wraps about every 49.7 days, so callers compare times only by unsigned
    // differences.
    return static_cast<std::uint32_t>(GetMicroseconds() / 1000);
}

constexpr float RawLevel(std::uint8_t level)
{
    // Byte 0 is 0.0 and byte 255 is 1.0.
    return static_cast<float>(level) / 255.0f;
}

// The lowest byte whose raw level is an overload.
constexpr std::uint8_t kOverloadByte = [] {
    std::uint8_t level = 0;
    // Byte 253 gives 0.99216, below the limit, and byte 254 gives 0.99608, so the loop stops at
    // 254.
    while (RawLevel(level) < CMeterReceiver::kOverloadLevel)
        ++level;
    return level;
}();
static_assert(kOverloadByte == 254);

// The raw levels are bytes / 255, so their levels in dB are a table by the byte.
using CByteLevels = std::array<double, 256>;
const CByteLevels& LevelsDbOfBytes()
{
    // Built once, on first use, and shared by every slot.
    static const CByteLevels table = [] {
        CByteLevels levels{};
        for (std::size_t byte = 0; byte < levels.size(); ++byte)
            levels[byte] = CMeterReceiver::LevelToDb(RawLevel(static_cast<std::uint8_t>(byte)));
        return levels;
    }();
    return table;
}

// A whole row of meters at silence, and without overload.
constexpr std::array<double, kMetersPerConsole> kSilentRow = [] {
    std::array<double, kMetersPerConsole> row{};
    row.fill(kSilentDb);
    return row;
}();
constexpr std::array<bool, kMetersPerConsole> kNoOverloadRow{};

int Previous(int position)
{
    // Steps one back around the ring: position 0 gives 127 and position 5 gives 4.
    return (position + CMeterReceiver::kHistoryFrames - 1) % CMeterReceiver::kHistoryFrames;
}

} // namespace

CMeterReceiver::CMeterReceiver(std::uint32_t queueId, CMixerRegistry& registry)
    : m_queueId(queueId)
    , m_registry(registry)
    , m_slots(std::make_unique<std::array<CSlot, kConsoleSlots>>())
{
    // The parameters are registered first so that the GetParm calls below find them.
    RegisterConsoleParameters();
    CParmRegistry& parms = GetParmRegistry();
    m_regular = parms.GetParm(kParmRegularMeter);
    m_peak = parms.GetParm(kParmPeakMeter);
    m_average = parms.GetParm(kParmAverageMeter);
    m_overload = parms.GetParm(kParmOverload);
    m_decayRate = parms.GetParm(kParmMeterDecayRate);
    m_averageCoefficient = parms.GetParm(kParmMeterAverageCoefficient);
    m_holdTime = parms.GetParm(kParmPeakHoldTime);
    m_meterPoints[kMeterPointFull] = parms.GetParm(kParmMeterPointFullChannels);
    m_meterPoints[kMeterPointSimple] = parms.GetParm(kParmMeterPointSimpleChannels);
    m_meterPoints[kMeterPointMaster] = parms.GetParm(kParmMeterPointMaster);

    // Slots follow the order of the registry's tokens; once all kConsoleSlots are taken the rest
    // get no slot.
    for (const tToken token : m_registry.GetMixerTokens()) {
        if (m_slotCount == kConsoleSlots)
            break;
        CSlot& slot = (*m_slots)[static_cast<std::size_t>(m_slotCount++)];
        slot.inputDevice = m_registry.InputDeviceOf(token);
        slot.outputDevice = m_registry.OutputDeviceOf(token);
    }
    // Resets peaks, overloads, history and averages; levels and averages in the parameters stay as
    // they are until ResetAllMeters or a silence reset.
    ClearPeaksAndHistory(true);
}

CMeterReceiver::~CMeterReceiver()
{
    // Unregisters before the stream-off, so no frame is processed while the consoles are being
    // stopped.
    StopMeterStream();
}

double CMeterReceiver::LevelToDb(double linear)
{
    return linear <= 0.003 ? -100.0 : 20.0 * std::log10(linear);
}

bool CMeterReceiver::IsMeterFrame(int length, const std::uint8_t* message, std::uint8_t command, int minimum,
                                  int maximum) const
{
    return IsConsoleMessage(m_acceptedDevice, length, message, command, minimum, maximum);
}

void CMeterReceiver::StartMeterStream()
{
    // Registering waits for a delivery in progress, which may want the mutex.
    for (const int eventClass : {kEventClassMidi, kEventClassNone, kEventClassTick})
        GetEventQueueList().RegisterReceiver(m_queueId, this, eventClass);
    // Stream-on goes to every slot under the lock, so no frame is processed midway through the
    // sends.
    std::lock_guard lock(m_mutex);
    for (int slot = 0; slot < m_slotCount; ++slot)
        SendStream(slot, true);
}

void CMeterReceiver::StopMeterStream()
{
    for (const int eventClass : {kEventClassMidi, kEventClassNone, kEventClassTick})
        GetEventQueueList().UnregisterReceiver(m_queueId, this, eventClass);
    std::lock_guard lock(m_mutex);
    for (int slot = 0; slot < m_slotCount; ++slot)
        SendStream(slot, false);
}

void CMeterReceiver::SetMeterStream(bool on)
{
    std::lock_guard lock(m_mutex);
    // m_currentSlot is the slot that received the last frame, or slot 0 before any frame.
    SendStream(m_currentSlot, on);
}

void CMeterReceiver::SendStream(int slot, bool on)
{
    std::uint8_t frame[] = {FrameByte::kSysExStart, FrameByte::kManufacturer, FrameByte::kAnyDevice,
                            FrameByte::kGroupConsole, FrameByte::kSubGroupStream, kMeterStreamCommand,
                            static_cast<std::uint8_t>(on ? 1 : 0), 0, FrameByte::kSysExEnd};
    // The checksum byte must be filled before sending; it sits just before the end byte.
    StoreFrameChecksum(frame, sizeof frame);
    const int device = (*m_slots)[static_cast<std::size_t>(slot)].outputDevice;
    // A slot with no output device (-1) sends nothing.
    if (device >= 0)
        m_registry.GetMidiAccess().SendSysEx(device, frame, sizeof frame);
}

void CMeterReceiver::SendMeterPoint(int slot, int kind, int value)
{
    if (slot < 0 || slot >= m_slotCount || kind < kMeterPointFull || kind > kMeterPointMaster || value < 0
        || value > 0x7F)
        return;
    std::uint8_t points[3];
    for (int k = 0; k < 3; ++k)
        points[k] = static_cast<std::uint8_t>(m_meterPoints[k]->GetInt(CIndex(static_cast<std::uint16_t>(slot))) & 0x7F);
    points[kind] = static_cast<std::uint8_t>(value);
    std::uint8_t frame[] = {FrameByte::kSysExStart, FrameByte::kManufacturer, FrameByte::kAnyDevice,
                            FrameByte::kGroupConsole, FrameByte::kSubGroupStream, kMeterPointCommand,
                            points[0], points[1], points[2], 0, FrameByte::kSysExEnd};
    StoreFrameChecksum(frame, sizeof frame);
    std::lock_guard lock(m_mutex);
    const int device = (*m_slots)[static_cast<std::size_t>(slot)].outputDevice;
    if (device >= 0)
        m_registry.GetMidiAccess().SendSysEx(device, frame, sizeof frame);
}

void CMeterReceiver::ClearPeaksAndHistory(bool all)
{
    std::lock_guard lock(m_mutex);
    ClearLocked(all);
}

void CMeterReceiver::ResetAllMeters()
{
    std::lock_guard lock(m_mutex);
    ResetLocked();
}

void CMeterReceiver::ClearLocked(bool all)
{
    for (std::uint16_t slot = 0; slot < kConsoleSlots; ++slot) {
        // Every slot's parameters are cleared, even those beyond m_slotCount; m_index is left
        // pointing at the last slot.
        m_index = CParmClientIndex(CIndex(slot, 0), 0);
        m_peak->SetDoubles(m_index, kSilentRow);
        m_overload->SetBools(m_index, kNoOverloadRow);
    }
    for (CSlot& slot : *m_slots) {
        // The newest frame is the one just before the write position; ProcessFrame decays the next
        // frame's levels from it.
        const int newest = Previous(slot.position);
        for (int frame = 0; frame < kHistoryFrames; ++frame) {
            // A partial clear keeps the newest frame so that levels keep decaying smoothly instead
            // of restarting from silence.
            if (frame == newest && !all)
                continue;
            slot.raw[static_cast<std::size_t>(frame)].fill(0);
            slot.regular[static_cast<std::size_t>(frame)].fill(kSilentDb);
        }
        if (all)
            slot.averages.fill(0.0f);
    }
}

void CMeterReceiver::ResetLocked()
{
    for (std::uint16_t slot = 0; slot < kConsoleSlots; ++slot) {
        m_index = CParmClientIndex(CIndex(slot, 0), 0);
        // Regular and average parameters fall to silence here; ClearLocked then does the peaks and
        // overloads.
        m_regular->SetDoubles(m_index, kSilentRow);
        m_average->SetDoubles(m_index, kSilentRow);
    }
    ClearLocked(true);
    // The frame after a gap must not measure its interval across the gap.
    for (CSlot& slot : *m_slots)
        slot.firstFrame = true;
}

void CMeterReceiver::OnEvent(const CRefHandle<CEvent>& event)
{
    if (!event)
        return;
    switch (event->GetClass()) {
    case kEventClassMidi:
        OnMidiEvent(*event);
        break;
    case kEventClassTick:
        OnTick();
        break;
    case kEventClassNone: {
        // Only a class-none event whose parameter 200 reads 0 clears; the newest frame and the
        // averages are kept.
        int clear = -1;
        if (GetIntParameter(kClassNoneClearParm, *event, clear) == kStatusOk && clear == 0)
            ClearPeaksAndHistory(false);
        break;
    }
    default:
        break;
    }
}

void CMeterReceiver::OnMidiEvent(const CEvent& event)
{
    const std::optional<CSysExEvent> sysEx = ReadSysExEvent(event);
    // Fragments are ignored; only whole SysEx messages can be meter frames.
    if (!sysEx || !sysEx->IsWhole())
        return;
    const std::uint8_t* message = sysEx->bytes;
    const int length = sysEx->length;
    int meters = 0;
    // The length alone decides the meter count: 96 bytes carry 74 meters and 128 bytes carry every
    // meter.
    if (IsMeterFrame(length, message, kSmallFrameCommand, kSmallFrameLength, kSmallFrameLength))
        meters = kSmallFrameMeters;
    else if (IsMeterFrame(length, message, kLargeFrameCommand, kLargeFrameLength, kLargeFrameLength))
        meters = kLargeFrameMeters;
    else
        return;

    std::lock_guard lock(m_mutex);
    const std::uint32_t now = NowMilliseconds();
    // Any valid frame holds off the silence reset, even one from a device no slot uses.
    m_lastFrameTime = now;
    m_silent = false;
    // A device shared by several slots feeds each of them the same frame; m_currentSlot ends at
    // the last one that matched.
    for (int slot = 0; slot < m_slotCount; ++slot) {
        if ((*m_slots)[static_cast<std::size_t>(slot)].inputDevice != sysEx->inputDevice)
            continue;
        m_currentSlot = slot;
        ProcessFrame(message, length, meters, now);
    }
}

void CMeterReceiver::OnTick()
{
    std::lock_guard lock(m_mutex);
    // While silent, or within 500 ms of the last frame, nothing is done; the unsigned difference
    // stays correct across the 32-bit wrap.
    if (m_silent || static_cast<std::uint32_t>(NowMilliseconds() - m_lastFrameTime) <= kSilenceMilliseconds)
        return;
    ResetLocked();
    // m_silent stops further resets until a frame arrives.
    m_silent = true;
}

CMeterReceiver::CFrameSettings CMeterReceiver::SettingsFor(std::uint32_t interval) const
{
    // Frames stamped within one millisecond (a backlog) count as 1 ms apart.
    const float dt = static_cast<float>(std::max<std::uint32_t>(interval, 1));
    const float framesPerSecond = 1000.0f / dt;
    CFrameSettings settings;
    // The decay rate is per second; for example, frames 40 ms apart give 25 frames per second, and
    // a rate of 50 gives 2 dB per frame.
    settings.decay = static_cast<float>(m_decayRate->GetInt(CIndex(0))) / framesPerSecond;
    // Below 1 the average would step past the level it follows.
    settings.divisor = std::max(1.0f, static_cast<float>(m_averageCoefficient->GetInt(CIndex(0))) * framesPerSecond / 30.0f);
    const double hold = m_holdTime->GetDouble(CIndex(0));
    // The hold parameter is in seconds: 1.5 gives 1500 ms, and the parameter's maximum means an
    // infinite hold.
    settings.hold = hold >= m_holdTime->GetDoubleMax(CIndex(0)) ? -1 : static_cast<std::int64_t>(hold * 1000.0);
    return settings;
}

void CMeterReceiver::ProcessFrame(const std::uint8_t* frame, int length, int meters, std::uint32_t now)
{
    CSlot& slot = (*m_slots)[static_cast<std::size_t>(m_currentSlot)];
    const int p = slot.position;
    const int q = Previous(p);
    // The time is stored before the peak walk, which measures every frame's age against this one.
    slot.times[static_cast<std::size_t>(p)] = now;
    UpdateMeterPoints(slot, frame);
    // The packed levels run from byte 9 up to the last two bytes, which are not unpacked: 85 bytes
    // in a 96-byte frame.
    Unpack7Bit(frame + kLevelsAt, m_levels.data(), length - 2 - kLevelsAt);
    std::copy_n(m_levels.begin(), meters, slot.raw[static_cast<std::size_t>(p)].begin());

    // The first frame after construction or a reset only fills the ring, because it has no earlier
    // frame to give an interval or a decay base.
    if (!slot.firstFrame) {
        const CFrameSettings settings = SettingsFor(now - slot.times[static_cast<std::size_t>(q)]);
        // Publish writes through m_index, so it must point at this slot before the update steps
        // run.
        m_index = CParmClientIndex(CIndex(static_cast<std::uint16_t>(m_currentSlot), 0), 0);
        UpdateLevels(slot, meters, p, q, settings);
        UpdateAverages(slot, meters, settings);
        const bool timedHold = settings.hold >= 0;
        if (timedHold)
            UpdateHeldPeaks(slot, meters, p, static_cast<std::uint32_t>(settings.hold));
        Publish(meters, timedHold);
        // With an infinite hold, regular and average values are still published; peaks and
        // overloads are then only raised, never lowered.
        if (!timedHold)
            RaiseInfinitePeaks(slot, meters, p);
    }
    slot.firstFrame = false;
    // The next frame overwrites the oldest entry in the ring.
    slot.position = (p + 1) % kHistoryFrames;
}

void CMeterReceiver::UpdateLevels(CSlot& slot, int meters, int p, int q, const CFrameSettings& settings)
{
    const auto& previous = slot.regular[static_cast<std::size_t>(q)];
    auto& regular = slot.regular[static_cast<std::size_t>(p)];
    const CByteLevels& levelsDb = LevelsDbOfBytes();
    for (std::size_t i = 0; i < static_cast<std::size_t>(meters); ++i) {
        float level = static_cast<float>(levelsDb[m_levels[i]]);
        // A level may fall by at most the decay per frame: for example, a previous level of -10
        // dB, a new level of -30 dB and a decay of 2 dB give -12 dB.
        if (previous[i] - level > settings.decay)
            level = previous[i] - settings.decay;
        // Levels below -50 dB, including silence, show as -50.
        level = std::clamp(level, kRegularFloorDb, 0.0f);
        regular[i] = level;
        m_regularDb[i] = level;
    }
}

void CMeterReceiver::UpdateAverages(CSlot& slot, int meters, const CFrameSettings& settings)
{
    const CByteLevels& levelsDb = LevelsDbOfBytes();
    for (std::size_t i = 0; i < static_cast<std::size_t>(meters); ++i) {
        // The average is kept as a raw level from 0 to 1, not in dB.
        float& average = slot.averages[i];
        const float raw = RawLevel(m_levels[i]);
        const float step = raw - average;
        // Once within 0.001 of the raw level, the average snaps to it exactly instead of
        // approaching it forever.
        if (step > -0.001f && step < 0.001f) {
            average = raw;
            // The raw level is the byte's, so is its level in dB.
            m_averageDb[i] = std::clamp(levelsDb[m_levels[i]], -100.0, 0.0);
        } else {
            average += step / settings.divisor;
            m_averageDb[i] = std::clamp(LevelToDb(average), -100.0, 0.0);
        }
    }
}

// The timed hold walks the ring backwards from p while the frames' ages are
// within the hold, at most the whole ring: for each meter the frame with the
// highest raw level above 0.0 (the newest of equals), stopping at the first
// overload. Ages, not a window start: a clock below the hold time or the
// 32-bit wrap must not empty the window. The window is the same for every
// meter, so the frames run outside and the meters inside, each frame's row in
// order; a meter whose walk met an overload takes no part in the frames after.
void CMeterReceiver::UpdateHeldPeaks(const CSlot& slot, int meters, int p, std::uint32_t hold)
{
    const std::uint32_t newest = slot.times[static_cast<std::size_t>(p)];
    int frames = 0;
    // The age of the frame at p is 0, so at least one frame is always walked.
    for (int frame = p; frames < kHistoryFrames; ++frames, frame = Previous(frame))
        if (static_cast<std::uint32_t>(newest - slot.times[static_cast<std::size_t>(frame)]) > hold)
            break;

    // Per lane: the loudest level so far, its frame + 1 (0 for none) and
    // whether the walk goes on.
    std::array<std::uint8_t, kLevelLanes> loudestLevel;
    std::array<std::uint8_t, kLevelLanes> loudestFrame;
    std::array<std::uint8_t, kLevelLanes> walking;
    loudestLevel.fill(0);
    loudestFrame.fill(0);
    walking.fill(1);
    int frame = p;
    for (int walked = 0; walked < frames; ++walked, frame = Previous(frame)) {
        const CLevelRow& row = slot.raw[static_cast<std::size_t>(frame)];
        const auto frameMark = static_cast<std::uint8_t>(frame + 1);
        for (std::size_t i = 0; i < kLevelLanes; ++i) {
            const std::uint8_t level = row[i];
            // The test uses bitwise operators and selects, without branches, so the loop over
            // lanes can be vectorised; strict > keeps the newer of equal levels.
            const bool louder = (walking[i] != 0) & (level > loudestLevel[i]);
            loudestLevel[i] = louder ? level : loudestLevel[i];
            loudestFrame[i] = louder ? frameMark : loudestFrame[i];
            // The overload frame itself can still be the loudest; only older frames are skipped.
            walking[i] = (walking[i] != 0) & (level < kOverloadByte);
        }
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(meters); ++i) {
        const int at = loudestFrame[i] - 1;
        // The peak is the regular, decayed dB level stored for the loudest raw frame, not the raw
        // level; a meter whose levels were all zero shows silence.
        m_peakDb[i] = at < 0 ? kSilentDb : slot.regular[static_cast<std::size_t>(at)][i];
        // An overload is reported when any frame walked before the stop was at byte 254 or above.
        m_overloads[i] = walking[i] == 0;
    }
}

void CMeterReceiver::Publish(int meters, bool peaks)
{
    const auto count = static_cast<std::size_t>(meters);
    m_regular->SetDoubles(m_index, std::span(m_regularDb.data(), count));
    m_average->SetDoubles(m_index, std::span(m_averageDb.data(), count));
    if (!peaks)
        return;
    m_peak->SetDoubles(m_index, std::span(m_peakDb.data(), count));
    m_overload->SetBools(m_index, std::span(m_overloads.data(), count));
}

void CMeterReceiver::RaiseInfinitePeaks(const CSlot& slot, int meters, int p)
{
    const auto& regular = slot.regular[static_cast<std::size_t>(p)];
    for (std::size_t i = 0; i < static_cast<std::size_t>(meters); ++i) {
        const CParmClientIndex index(CIndex(static_cast<std::uint16_t>(m_currentSlot), static_cast<std::uint16_t>(i)), 0);
        // Each meter has its own parameter index (slot, meter), unlike the row writes through
        // m_index.
        if (regular[i] > m_peak->GetDouble(index))
            m_peak->SetDouble(index, regular[i]);
        if (m_levels[i] >= kOverloadByte)
            m_overload->SetBool(index, true);
    }
}

void CMeterReceiver::UpdateMeterPoints(CSlot& slot, const std::uint8_t* frame)
{
    // Bytes 6 to 8 of a frame report the full, simple and master points.
    const int points[3] = {frame[6], frame[7], frame[8]};
    bool changed = false;
    for (int k = 0; k < 3; ++k) {
        // One point out of range discards the whole report, so a bad frame never changes any
        // point.
        if (points[k] > kMaxMeterPoint[k])
            return;
        // The stored points start at -1, so the first valid frame always publishes.
        changed = changed || points[k] != slot.meterPoints[k];
    }
    if (!changed)
        return;
    const CParmClientIndex index(CIndex(static_cast<std::uint16_t>(m_currentSlot)), 0);
    // When any point differs, all three are written and a change event is broadcast for each.
    for (int k = 0; k < 3; ++k) {
        slot.meterPoints[k] = points[k];
        m_meterPoints[k]->SetInt(index, points[k]);
        GetEventQueueList().BroadcastEvent(
            MakeParmChangedEvent(m_meterPoints[k]->GetId(), index, CParmValue(points[k])));
    }
}
