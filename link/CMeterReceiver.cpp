#include "link/CMeterReceiver.h"

#include <algorithm>
#include <cmath>

#include "core/CEvent.h"
#include "core/CEventQueueList.h"
#include "core/CParmRegistry.h"
#include "core/PortingTime.h"
#include "link/CMidiAccess.h"
#include "link/CMidiMessageRecord.h"
#include "link/CMixerRegistry.h"
#include "link/FrameCodec.h"

namespace {

constexpr int kLevelsAt = 9;          // the packed levels follow the three meter points
constexpr int kClassNoneClearParm = 200;
constexpr float kSilentDb = -100.0f;
constexpr float kRegularFloorDb = -50.0f;
constexpr int kMaxMeterPoint[3] = {4, 1, 2};

std::uint32_t NowMilliseconds()
{
    return static_cast<std::uint32_t>(GetMicroseconds() / 1000);
}

int Previous(int position)
{
    return (position + CMeterReceiver::kHistoryFrames - 1) % CMeterReceiver::kHistoryFrames;
}

} // namespace

CMeterReceiver::CMeterReceiver(std::uint32_t queueId, CMixerRegistry& registry)
    : m_queueId(queueId)
    , m_registry(registry)
    , m_slots(std::make_unique<std::array<CSlot, kConsoleSlots>>())
{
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

    for (const tToken token : m_registry.GetMixerTokens()) {
        if (m_slotCount == kConsoleSlots)
            break;
        CSlot& slot = (*m_slots)[static_cast<std::size_t>(m_slotCount++)];
        slot.inputDevice = m_registry.InputDeviceOf(token);
        slot.outputDevice = m_registry.OutputDeviceOf(token);
    }
    ClearPeaksAndHistory(true);
}

CMeterReceiver::~CMeterReceiver()
{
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
    SendStream(m_currentSlot, on);
}

void CMeterReceiver::SendStream(int slot, bool on)
{
    std::uint8_t frame[] = {FrameByte::kSysExStart, FrameByte::kManufacturer, FrameByte::kAnyDevice,
                            FrameByte::kGroupConsole, FrameByte::kSubGroupStream, kMeterStreamCommand,
                            static_cast<std::uint8_t>(on ? 1 : 0), 0, FrameByte::kSysExEnd};
    StoreFrameChecksum(frame, sizeof frame);
    const int device = (*m_slots)[static_cast<std::size_t>(slot)].outputDevice;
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
        for (std::uint16_t meter = 0; meter < kMetersPerConsole; ++meter) {
            m_index = CParmClientIndex(CIndex(slot, meter), 0);
            m_peak->SetDouble(m_index, kSilentDb);
            m_overload->SetBool(m_index, false);
        }
    }
    for (CSlot& slot : *m_slots) {
        const int newest = Previous(slot.position);
        for (int frame = 0; frame < kHistoryFrames; ++frame) {
            if (frame == newest && !all)
                continue;
            slot.raw[static_cast<std::size_t>(frame)].fill(0.0f);
            slot.regular[static_cast<std::size_t>(frame)].fill(kSilentDb);
        }
        if (all)
            slot.averages.fill(0.0f);
    }
}

void CMeterReceiver::ResetLocked()
{
    for (std::uint16_t slot = 0; slot < kConsoleSlots; ++slot) {
        for (std::uint16_t meter = 0; meter < kMetersPerConsole; ++meter) {
            m_index = CParmClientIndex(CIndex(slot, meter), 0);
            m_regular->SetDouble(m_index, kSilentDb);
            m_average->SetDouble(m_index, kSilentDb);
        }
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
    int kind = -1;
    if (GetIntParameter(kEventParmMidiKind, event, kind) != kStatusOk || kind != kMidiSystemExclusive)
        return;
    CEventParameter bytes(kEventParmMidiBytes, 0, nullptr);
    CMidiMessageRecord record;
    if (event.GetParameter(bytes) != kStatusOk || GetRecordParameter(kEventParmMidiRecord, event, record) != kStatusOk)
        return;
    const auto* message = static_cast<const std::uint8_t*>(bytes.data);
    const int length = bytes.size;
    if (length < 2 || message[0] != FrameByte::kSysExStart || message[length - 1] != FrameByte::kSysExEnd)
        return;
    int meters = 0;
    if (IsMeterFrame(length, message, kSmallFrameCommand, kSmallFrameLength, kSmallFrameLength))
        meters = kSmallFrameMeters;
    else if (IsMeterFrame(length, message, kLargeFrameCommand, kLargeFrameLength, kLargeFrameLength))
        meters = kLargeFrameMeters;
    else
        return;

    std::lock_guard lock(m_mutex);
    const std::uint32_t now = NowMilliseconds();
    m_lastFrameTime = now;
    m_silent = false;
    for (int slot = 0; slot < m_slotCount; ++slot) {
        if ((*m_slots)[static_cast<std::size_t>(slot)].inputDevice != record.deviceIndex)
            continue;
        m_currentSlot = slot;
        ProcessFrame(message, length, meters, now);
    }
}

void CMeterReceiver::OnTick()
{
    std::lock_guard lock(m_mutex);
    if (m_silent || static_cast<std::uint32_t>(NowMilliseconds() - m_lastFrameTime) <= kSilenceMilliseconds)
        return;
    ResetLocked();
    m_silent = true;
}

CMeterReceiver::CFrameSettings CMeterReceiver::SettingsFor(std::uint32_t interval) const
{
    // Frames stamped within one millisecond (a backlog) count as 1 ms apart.
    const float dt = static_cast<float>(std::max<std::uint32_t>(interval, 1));
    const float framesPerSecond = 1000.0f / dt;
    CFrameSettings settings;
    settings.decay = static_cast<float>(m_decayRate->GetInt(CIndex(0))) / framesPerSecond;
    // Below 1 the average would step past the level it follows.
    settings.divisor = std::max(1.0f, static_cast<float>(m_averageCoefficient->GetInt(CIndex(0))) * framesPerSecond / 30.0f);
    const double hold = m_holdTime->GetDouble(CIndex(0));
    settings.hold = hold >= m_holdTime->GetDoubleMax(CIndex(0)) ? -1 : static_cast<std::int64_t>(hold * 1000.0);
    return settings;
}

void CMeterReceiver::ProcessFrame(const std::uint8_t* frame, int length, int meters, std::uint32_t now)
{
    CSlot& slot = (*m_slots)[static_cast<std::size_t>(m_currentSlot)];
    const int p = slot.position;
    const int q = Previous(p);
    slot.times[static_cast<std::size_t>(p)] = now;
    UpdateMeterPoints(slot, frame);
    Unpack7Bit(frame + kLevelsAt, m_levels.data(), length - 2 - kLevelsAt);
    auto& raw = slot.raw[static_cast<std::size_t>(p)];
    for (int i = 0; i < meters; ++i)
        raw[static_cast<std::size_t>(i)] = static_cast<float>(m_levels[static_cast<std::size_t>(i)]) / 255.0f;

    if (!slot.firstFrame) {
        const CFrameSettings settings = SettingsFor(now - slot.times[static_cast<std::size_t>(q)]);
        for (int i = 0; i < meters; ++i) {
            m_index = CParmClientIndex(CIndex(static_cast<std::uint16_t>(m_currentSlot), static_cast<std::uint16_t>(i)), 0);
            UpdateLevel(slot, i, p, q, settings);
            UpdateAverage(slot, i, p, settings);
            UpdatePeak(slot, i, p, settings);
        }
    }
    slot.firstFrame = false;
    slot.position = (p + 1) % kHistoryFrames;
}

void CMeterReceiver::UpdateLevel(CSlot& slot, int meter, int p, int q, const CFrameSettings& settings)
{
    const auto i = static_cast<std::size_t>(meter);
    float level = static_cast<float>(LevelToDb(slot.raw[static_cast<std::size_t>(p)][i]));
    const float previous = slot.regular[static_cast<std::size_t>(q)][i];
    if (previous - level > settings.decay)
        level = previous - settings.decay;
    level = std::clamp(level, kRegularFloorDb, 0.0f);
    slot.regular[static_cast<std::size_t>(p)][i] = level;
    m_regular->SetDouble(m_index, level);
}

void CMeterReceiver::UpdateAverage(CSlot& slot, int meter, int p, const CFrameSettings& settings)
{
    const auto i = static_cast<std::size_t>(meter);
    const float raw = slot.raw[static_cast<std::size_t>(p)][i];
    float& average = slot.averages[i];
    const float step = raw - average;
    if (step > -0.001f && step < 0.001f)
        average = raw;
    else
        average += step / settings.divisor;
    m_average->SetDouble(m_index, std::clamp(LevelToDb(average), -100.0, 0.0));
}

void CMeterReceiver::UpdatePeak(CSlot& slot, int meter, int p, const CFrameSettings& settings)
{
    const auto i = static_cast<std::size_t>(meter);
    if (settings.hold < 0) {
        const float level = slot.regular[static_cast<std::size_t>(p)][i];
        if (level > m_peak->GetDouble(m_index))
            m_peak->SetDouble(m_index, level);
        if (slot.raw[static_cast<std::size_t>(p)][i] >= kOverloadLevel)
            m_overload->SetBool(m_index, true);
        return;
    }
    // Ages, not a window start: a clock below the hold time or the 32-bit
    // wrap must not empty the window.
    const std::uint32_t newest = slot.times[static_cast<std::size_t>(p)];
    const auto hold = static_cast<std::uint32_t>(settings.hold);
    bool overload = false;
    int loudest = -1;
    float loudestRaw = 0.0f;
    int frame = p;
    for (int walked = 0; walked < kHistoryFrames; ++walked, frame = Previous(frame)) {
        const auto f = static_cast<std::size_t>(frame);
        if (static_cast<std::uint32_t>(newest - slot.times[f]) > hold)
            break;
        const float raw = slot.raw[f][i];
        if (raw > loudestRaw) {
            loudestRaw = raw;
            loudest = frame;
        }
        if (raw >= kOverloadLevel) {
            overload = true;
            break;
        }
    }
    m_peak->SetDouble(m_index, loudest < 0 ? kSilentDb : slot.regular[static_cast<std::size_t>(loudest)][i]);
    m_overload->SetBool(m_index, overload);
}

void CMeterReceiver::UpdateMeterPoints(CSlot& slot, const std::uint8_t* frame)
{
    const int points[3] = {frame[6], frame[7], frame[8]};
    bool changed = false;
    for (int k = 0; k < 3; ++k) {
        if (points[k] > kMaxMeterPoint[k])
            return;
        changed = changed || points[k] != slot.meterPoints[k];
    }
    if (!changed)
        return;
    const CParmClientIndex index(CIndex(static_cast<std::uint16_t>(m_currentSlot)), 0);
    for (int k = 0; k < 3; ++k) {
        slot.meterPoints[k] = points[k];
        m_meterPoints[k]->SetInt(index, points[k]);
        GetEventQueueList().BroadcastEvent(
            MakeParmChangedEvent(m_meterPoints[k]->GetId(), index, CParmValue(points[k])));
    }
}
