#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/CEventReceiver.h"
#include "core/CIndex.h"
#include "core/CParm.h"
#include "link/ConsoleParameters.h"

class CMixerRegistry;

// The one receiver of every console's meter frames. It switches the consoles'
// meter streams on and off, keeps a history of the last 128 frames per console
// slot and turns it into the regular (decaying) level, held peak, average and
// overload of each meter (parameters 10 to 13) under the user's decay rate,
// average coefficient and peak-hold time (14 to 16). It publishes each
// console's meter points (17 to 19) as the frames report them.
//
// Slots are the registry's consoles in map order when the receiver is made, at
// most ten; consoles found later get none. Frames arrive on the event-queue
// thread; start, stop, clear and meter points come from the user-interface
// thread. One mutex serialises them with frame processing; it is never held
// while registering with the queue, which waits for a delivery in progress.
class CMeterReceiver : public CEventReceiver
{
public:
    static constexpr int kHistoryFrames = 128;
    static constexpr int kSmallFrameMeters = 74;
    static constexpr int kLargeFrameMeters = kMetersPerConsole;
    static constexpr int kSmallFrameLength = 96;
    static constexpr int kLargeFrameLength = 128;
    static constexpr std::uint8_t kSmallFrameCommand = 0x10;
    static constexpr std::uint8_t kLargeFrameCommand = 0x11;
    static constexpr std::uint8_t kMeterPointCommand = 0x18;
    static constexpr std::uint8_t kMeterStreamCommand = 0x19;
    // Kinds of SendMeterPoint.
    static constexpr int kMeterPointFull = 0;
    static constexpr int kMeterPointSimple = 1;
    static constexpr int kMeterPointMaster = 2;
    // A raw level at least this high is an overload (bytes 254 and 255).
    static constexpr float kOverloadLevel = 0.99426f;
    // After this long without a frame every meter falls to silence once.
    static constexpr std::uint32_t kSilenceMilliseconds = 500;

    // Builds the slots from the registry and clears everything; it does not
    // register with the queue yet. The registry must outlive the receiver.
    CMeterReceiver(std::uint32_t queueId, CMixerRegistry& registry);
    // Stops the stream.
    ~CMeterReceiver() override;

    void OnEvent(const CRefHandle<CEvent>& event) override;

    // Registers for MIDI, class-0 and tick events, then sends stream-on to
    // every slot's console. Stop unregisters, then sends stream-off.
    void StartMeterStream();
    void StopMeterStream();
    // Sends the stream command to the current slot's console only.
    void SetMeterStream(bool on);
    // Sends the slot's current meter points (17 to 19) with the one of the
    // kind replaced by the value. The parameters change only when the
    // console's next frame reports the new point. An unknown slot or kind, or
    // a value that is not a 7-bit data byte, sends nothing.
    void SendMeterPoint(int slot, int kind, int value);
    // Peaks to -100 dB and overloads off for every meter, and the history but
    // the newest frame cleared; `all` clears the newest frame and the averages too.
    void ClearPeaksAndHistory(bool all);
    // Levels and averages to -100 dB, then ClearPeaksAndHistory(true).
    void ResetAllMeters();
    // The console frame test with the accepted device byte (0x7F).
    bool IsMeterFrame(int length, const std::uint8_t* message, std::uint8_t command, int minimum,
                      int maximum) const;

    int GetSlotCount() const { return m_slotCount; }
    // -100 dB at or below 0.003, else 20 log10(x).
    static double LevelToDb(double linear);

private:
    // The raw levels are kept as the bytes received: the raw level is the
    // byte / 255, so bytes compare as their raw levels do. A row holds the
    // meters and a few unused lanes after them, so that the peak walk runs
    // over whole vector widths.
    static constexpr int kLevelLanes = (kMetersPerConsole + 15) / 16 * 16;
    using CLevelRow = std::array<std::uint8_t, kLevelLanes>;
    struct CSlot
    {
        int inputDevice = -1;
        int outputDevice = -1;
        bool firstFrame = true;
        int position = 0;
        std::array<std::uint32_t, kHistoryFrames> times{};
        std::array<CLevelRow, kHistoryFrames> raw{};
        std::array<std::array<float, kMetersPerConsole>, kHistoryFrames> regular{};
        std::array<float, kMetersPerConsole> averages{};
        int meterPoints[3] = {-1, -1, -1};
    };
    // What the user's settings give for one frame.
    struct CFrameSettings
    {
        float decay = 0;       // dB per frame
        float divisor = 1;     // of the average's step
        std::int64_t hold = 0; // milliseconds; -1 infinite
    };

    void OnMidiEvent(const CEvent& event);
    void OnTick();
    void ProcessFrame(const std::uint8_t* frame, int length, int meters, std::uint32_t now);
    CFrameSettings SettingsFor(std::uint32_t interval) const;
    void UpdateMeterPoints(CSlot& slot, const std::uint8_t* frame);
    // Each fills its values of the frame's meters; Publish writes them.
    void UpdateLevels(CSlot& slot, int meters, int p, int q, const CFrameSettings& settings);
    void UpdateAverages(CSlot& slot, int meters, const CFrameSettings& settings);
    void UpdateHeldPeaks(const CSlot& slot, int meters, int p, std::uint32_t hold);
    void Publish(int meters, bool peaks);
    // The infinite hold writes a peak only when it rises, an overload only when set.
    void RaiseInfinitePeaks(const CSlot& slot, int meters, int p);
    void ClearLocked(bool all);
    void ResetLocked();
    void SendStream(int slot, bool on);

    const std::uint32_t m_queueId;
    CMixerRegistry& m_registry;
    std::mutex m_mutex;
    // Allocated once: about two thirds of a megabyte of history.
    std::unique_ptr<std::array<CSlot, kConsoleSlots>> m_slots;
    int m_slotCount = 0;
    std::uint8_t m_acceptedDevice = 0x7F;
    int m_currentSlot = 0;
    std::uint32_t m_lastFrameTime = 0;
    bool m_silent = true;
    CRefHandle<CParm> m_regular;
    CRefHandle<CParm> m_peak;
    CRefHandle<CParm> m_average;
    CRefHandle<CParm> m_overload;
    CRefHandle<CParm> m_decayRate;
    CRefHandle<CParm> m_averageCoefficient;
    CRefHandle<CParm> m_holdTime;
    CRefHandle<CParm> m_meterPoints[3]; // 17, 18, 19
    CParmClientIndex m_index;
    // Unpacked levels of the frame in hand, and the values it gives.
    std::array<std::uint8_t, kMetersPerConsole + 8> m_levels{};
    std::array<double, kMetersPerConsole> m_regularDb{};
    std::array<double, kMetersPerConsole> m_averageDb{};
    std::array<double, kMetersPerConsole> m_peakDb{};
    std::array<bool, kMetersPerConsole> m_overloads{};
};
