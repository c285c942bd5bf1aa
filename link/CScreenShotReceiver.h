#pragma once

#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "core/CEventReceiver.h"
#include "link/EventQueueId.h"
#include "link/MixerToken.h"

class CJobProgress;
class CMixerRegistry;

// MIDI File Dump messages (universal non-real-time, sub-ID 07) of the screen dump.
namespace FileDump {
inline constexpr std::uint8_t kNonRealTime = 0x7E;
inline constexpr std::uint8_t kDump = 0x07;
inline constexpr std::uint8_t kHeader = 0x01;
inline constexpr std::uint8_t kDataPacket = 0x02;
inline constexpr std::uint8_t kRequest = 0x03;
inline constexpr std::uint8_t kEndOfFile = 0x7B;
inline constexpr std::uint8_t kCancel = 0x7D;
// F0 7E 7F 07 03 7F "BIN " "lcd0" F7.
inline constexpr int kRequestLength = 15;
// F0 7E dd 07 02 pp bc, the encoded bytes, checksum, F7.
inline constexpr int kPacketOverhead = 9;
inline constexpr int kPacketDataAt = 7;
// Header: the file length from byte 10 (four 7-bit groups, low first), the name from byte 14.
inline constexpr int kHeaderLengthAt = 10;
inline constexpr int kHeaderNameAt = 14;
inline constexpr int kMaxNameLength = 255;
} // namespace FileDump

// Saves a picture of a console's display as a PNG file. It asks the target
// console for its display memory (the file "lcd0", 320 x 240 pixels of one
// bit, 9,600 bytes) by MIDI File Dump and draws it into a 324 x 244 image with
// a black frame of two pixels. The host only requests and listens: no
// handshake goes back to the console.
//
// StartCapture runs on the user-interface thread; the dump arrives on the
// event-queue thread. A console that sends nothing of its dump for about
// 2 s fails the capture ("Screen shot failed."). Every end of a capture
// switches the target's meter stream back on. A path that could never be
// saved (SaveTargetRefusal) fails at the start, with the reason on a second
// line, before the console is asked for anything. Only a complete picture is
// written, whole or not at all (an earlier file at the path stays as it was
// otherwise).
class CScreenShotReceiver : public CEventReceiver
{
public:
    static constexpr int kPictureWidth = 320;
    static constexpr int kPictureHeight = 240;
    static constexpr int kFrameWidth = 2;
    static constexpr int kImageWidth = kPictureWidth + 2 * kFrameWidth;
    static constexpr int kImageHeight = kPictureHeight + 2 * kFrameWidth;
    static constexpr int kPictureBytes = kPictureWidth * kPictureHeight / 8;
    static constexpr const char* kFileName = "lcd0";

    static constexpr const char* kCaption = "Screen Shot";
    static constexpr const char* kTakingLabel = "Taking a screen shot from the mixer...";
    static constexpr const char* kDoneLabel = "Done";
    static constexpr const char* kFailedLabel = "Screen shot failed.";
    static constexpr const char* kCloseButton = "Close";
    // A capture with no dump message from the target for this long has failed.
    static constexpr std::uint64_t kSilenceDeadlineMilliseconds = 2'000;

    // Registers for MIDI input (class 3) and ticks (class 2) on the queue.
    // The progress display is not owned and must outlive the receiver.
    // Without a registry it uses the process-wide one.
    explicit CScreenShotReceiver(CJobProgress* progress, std::uint32_t queueId = kMainEventQueueId,
                                 CMixerRegistry* registry = nullptr);
    ~CScreenShotReceiver() override;

    // The console to capture; without one, a capture takes the registry's first console.
    void SetTarget(tToken token) { m_target.store(token); }
    tToken GetTarget() const { return m_target.load(); }
    // The "/window/hideprog" preference, asked at each start: the progress
    // display hides at 100 % when it answers true.
    void SetAutoHideSource(std::function<bool()> autoHide);

    // Starts a capture into the PNG file at `path`; nothing while one runs.
    void StartCapture(const QString& path);
    bool IsIdle() const { return m_idle.load(); }

    void OnEvent(const CRefHandle<CEvent>& event) override;

    // The picture as drawn so far; read it only while no capture runs.
    const QImage& GetImage() const { return m_image; }

private:
    enum class EEnd { kHidden, kDone, kFailed };

    CMixerRegistry& Registry() const;
    tToken ChooseTarget() const;
    void ClearFrame();
    void RequestDump(int outputDevice);
    void OnTick(std::uint64_t now);
    void OnDumpMessage(int inputDevice, const std::uint8_t* message, int length);
    void OnDumpHeader(const std::uint8_t* message, int length);
    void OnDumpData(const std::uint8_t* message, int length);
    void OnEndOfFile();
    void OnCancel();
    bool SaveImage() const;
    void Finish(EEnd how);
    void ShowFailure(const std::string& text);
    void SetPixel(bool set);

    CJobProgress* const m_progress;
    const std::uint32_t m_queueId;
    CMixerRegistry* const m_registry;
    std::function<bool()> m_autoHide;
    std::atomic<tToken> m_target{kNoToken};

    // Guards the capture's state between the two threads.
    std::mutex m_mutex;
    std::atomic<bool> m_idle{true};
    bool m_starting = false; // user-interface thread only
    tToken m_captureTarget = kNoToken;
    QString m_path;
    QImage m_image;
    int m_fileLength = 0;
    int m_bytesReceived = 0;
    int m_expectedPacket = 0;
    int m_pixel = 0;
    std::uint64_t m_lastHeard = 0; // microseconds, porting clock: start or last dump message
};
