#include "link/CScreenShotReceiver.h"

#include <QBuffer>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/CEventQueueList.h"
#include "core/CFolderSaveFile.h"
#include "core/CJobProgress.h"
#include "core/PortingTime.h"
#include "core/SafeFileName.h"
#include "link/CMidiAccess.h"
#include "link/CMixerRegistry.h"
#include "link/CVRCommunicator.h"
#include "link/FrameCodec.h"
#include "link/SysExEvent.h"

namespace {

constexpr QRgb kSetColour = 0xFF000000;   // a set bit is black
constexpr QRgb kClearColour = 0xFFFFFFFF; // a clear bit white
constexpr int kBitsPerByte = 8;
constexpr int kPictureWidth = CScreenShotReceiver::kPictureWidth;
constexpr int kPicturePixels = kPictureWidth * CScreenShotReceiver::kPictureHeight;
constexpr int kFrameWidth = CScreenShotReceiver::kFrameWidth;
constexpr int kPictureBytes = CScreenShotReceiver::kPictureBytes;
// A packet's count byte holds at most 127: 128 encoded bytes, 112 decoded.
constexpr int kMaxPacketBytes = 112;

const std::uint8_t kDumpRequest[FileDump::kRequestLength] = {
    FrameByte::kSysExStart, FileDump::kNonRealTime, FrameByte::kAnyDevice, FileDump::kDump, FileDump::kRequest,
    0x7F, 'B', 'I', 'N', ' ', 'l', 'c', 'd', '0', FrameByte::kSysExEnd};

} // namespace

CScreenShotReceiver::CScreenShotReceiver(CJobProgress* progress, std::uint32_t queueId, CMixerRegistry* registry)
    : m_progress(progress)
    , m_queueId(queueId)
    , m_registry(registry)
    , m_image(kImageWidth, kImageHeight, QImage::Format_RGB32)
{
    ClearFrame();
    CEventQueueList& queues = GetEventQueueList();
    queues.RegisterReceiver(m_queueId, this, kEventClassMidi);
    queues.RegisterReceiver(m_queueId, this, kEventClassTick);
}

CScreenShotReceiver::~CScreenShotReceiver()
{
    // No delivery may reach a receiver being destroyed.
    UnregisterAll();
}

CMixerRegistry& CScreenShotReceiver::Registry() const { return m_registry ? *m_registry : GetMixerRegistry(); }

void CScreenShotReceiver::SetAutoHideSource(std::function<bool()> autoHide) { m_autoHide = std::move(autoHide); }

void CScreenShotReceiver::ClearFrame()
{
    m_image.fill(kSetColour);
    for (int y = 0; y < kPictureHeight; ++y)
        std::fill_n(reinterpret_cast<QRgb*>(m_image.scanLine(y + kFrameWidth)) + kFrameWidth, kPictureWidth,
                    kClearColour);
}

tToken CScreenShotReceiver::ChooseTarget() const
{
    const tToken target = m_target.load();
    if (target != kNoToken)
        return target;
    const std::vector<tToken> consoles = Registry().GetMixerTokens();
    return consoles.empty() ? kNoToken : consoles.front();
}

void CScreenShotReceiver::StartCapture(const QString& path)
{
    if (!m_idle.load() || m_starting)
        return;
    // The progress calls may pump the user interface's events: no lock is
    // held over them, and a second start meanwhile is refused.
    m_starting = true;
    m_progress->SetAutoHide(m_autoHide && m_autoHide());
    m_progress->Reset();
    m_progress->SetCaption(kCaption);
    m_progress->SetLabel(kTakingLabel);
    m_progress->EnableCancel(true);
    m_progress->Show(true);
    // A file that could never be kept is said before the console is asked
    // for anything: the meter stream is left as it is. The progress texts
    // are Latin-1, as the name the user typed mostly is.
    if (const QString refusal = SaveTargetRefusal(path); !refusal.isEmpty()) {
        m_starting = false;
        ShowFailure(std::string(kFailedLabel) + "\n" + refusal.toLatin1().toStdString());
        return;
    }
    const tToken target = ChooseTarget();
    CVRCommunicator& communicator = Registry().GetCommunicator();
    communicator.SetMeterStream(target, false);
    const int device = Registry().OutputDeviceOf(target);
    if (device < 0) {
        // No console to ask: the capture ends before it began.
        m_starting = false;
        m_progress->Show(false);
        communicator.SetMeterStream(target, true);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_path = path;
        m_captureTarget = target;
        m_fileLength = 0;
        m_bytesReceived = 0;
        m_expectedPacket = 0;
        m_pixel = 0;
        m_lastHeard = GetMicroseconds();
        m_idle = false;
    }
    m_starting = false;
    RequestDump(device);
}

void CScreenShotReceiver::RequestDump(int outputDevice)
{
    Registry().GetMidiAccess().SendSysEx(outputDevice, kDumpRequest, FileDump::kRequestLength);
}

void CScreenShotReceiver::OnEvent(const CRefHandle<CEvent>& event)
{
    if (!event)
        return;
    if (event->GetClass() == kEventClassTick) {
        std::uint64_t time = 0;
        if (GetInt64Parameter(kEventParmTickTime, *event, time) != kStatusOk)
            time = GetMicroseconds();
        std::lock_guard lock(m_mutex);
        if (!m_idle)
            OnTick(time);
    } else if (const std::optional<CSysExEvent> sysEx = ReadSysExEvent(*event)) {
        std::lock_guard lock(m_mutex);
        if (!m_idle)
            OnDumpMessage(sysEx->inputDevice, sysEx->bytes, sysEx->length);
    }
}

void CScreenShotReceiver::OnTick(std::uint64_t now)
{
    if (m_progress->IsCancelled())
        Finish(EEnd::kHidden);
    else if (now > m_lastHeard + kSilenceDeadlineMilliseconds * 1000)
        Finish(EEnd::kFailed);  // a console that went quiet sends no end of file
}

void CScreenShotReceiver::OnDumpMessage(int inputDevice, const std::uint8_t* message, int length)
{
    if (length < 4 || message[0] != FrameByte::kSysExStart || message[1] != FileDump::kNonRealTime)
        return;
    // Another console's dump is not this picture.
    if (inputDevice != Registry().InputDeviceOf(m_captureTarget))
        return;
    m_lastHeard = GetMicroseconds();
    const std::uint8_t kind = message[3];
    if (kind == FileDump::kDump && length > 4 && message[4] == FileDump::kHeader)
        OnDumpHeader(message, length);
    else if (kind == FileDump::kDump && length > 4 && message[4] == FileDump::kDataPacket)
        OnDumpData(message, length);
    else if (kind == FileDump::kEndOfFile)
        OnEndOfFile();
    else if (kind == FileDump::kCancel)
        OnCancel();
}

void CScreenShotReceiver::OnDumpHeader(const std::uint8_t* message, int length)
{
    if (length > FileDump::kHeaderLengthAt + 3) {
        const std::uint8_t* bytes = message + FileDump::kHeaderLengthAt;
        m_fileLength = bytes[0] | bytes[1] << 7 | bytes[2] << 14 | bytes[3] << 21;
    }
    std::string name;
    for (int i = FileDump::kHeaderNameAt;
         i < length && message[i] != FrameByte::kSysExEnd && name.size() < FileDump::kMaxNameLength; ++i)
        name.push_back(static_cast<char>(message[i]));
    if (name != kFileName)
        Finish(EEnd::kHidden);
}

void CScreenShotReceiver::OnDumpData(const std::uint8_t* message, int length)
{
    // A count that claims more bytes than the packet carries, or more than a
    // packet can hold, ends the capture as a lost packet does: nothing is read
    // past the message or written past the buffer.
    std::array<std::uint8_t, kMaxPacketBytes> data{};
    const int encoded = length < FileDump::kPacketOverhead ? 0 : message[FileDump::kPacketDataAt - 1] + 1;
    const bool malformed = length < FileDump::kPacketOverhead || encoded > length - FileDump::kPacketOverhead
        || Unpacked7BitSize(encoded) > static_cast<int>(data.size());
    if (malformed || message[5] != m_expectedPacket) {
        Finish(EEnd::kHidden);
        return;
    }
    m_expectedPacket = (m_expectedPacket + 1) % 128;
    const int unpacked = Unpack7Bit(message + FileDump::kPacketDataAt, data.data(), encoded);
    const int taken = std::min(unpacked, kPictureBytes - m_bytesReceived);
    for (int i = 0; i < taken; ++i)
        for (int bit = kBitsPerByte - 1; bit >= 0; --bit)
            SetPixel((data[static_cast<std::size_t>(i)] >> bit) & 1);
    m_bytesReceived += taken;
    // 100 % only for the whole picture, so a short one never looks complete.
    float percent = std::round(static_cast<float>(m_bytesReceived) * 100.0f / kPictureBytes);
    if (m_bytesReceived < kPictureBytes)
        percent = std::min(percent, 99.0f);
    m_progress->SetProgress(percent);
}

void CScreenShotReceiver::OnEndOfFile()
{
    Finish(m_bytesReceived == kPictureBytes && SaveImage() ? EEnd::kDone : EEnd::kFailed);
}

void CScreenShotReceiver::OnCancel() { Finish(EEnd::kHidden); }

bool CScreenShotReceiver::SaveImage() const
{
    // Encoded first, so that a link at the name is replaced rather than
    // written through (CFolderSaveFile takes bytes, not an image writer).
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !m_image.save(&buffer, "PNG"))
        return false;
    CFolderSaveFile file(m_path);
    return file.Open() && file.Write(png.constData(), png.size()) && file.Commit();
}

void CScreenShotReceiver::Finish(EEnd how)
{
    m_idle = true;
    switch (how) {
    case EEnd::kHidden:
        m_progress->Show(false);
        break;
    case EEnd::kDone:
        m_progress->SetProgress(100.0f);
        m_progress->SetLabel(kDoneLabel);
        m_progress->SetButtonText(kCloseButton);
        break;
    case EEnd::kFailed:
        ShowFailure(kFailedLabel);
        break;
    }
    Registry().GetCommunicator().SetMeterStream(m_captureTarget, true);
}

void CScreenShotReceiver::ShowFailure(const std::string& text)
{
    // The window stays up with the failure until the user closes it.
    m_progress->SetLabel(text);
    m_progress->SetButtonText(kCloseButton);
    m_progress->SetAcknowledgeMode(true);
}

void CScreenShotReceiver::SetPixel(bool set)
{
    if (m_pixel >= kPicturePixels)
        return;
    const int column = m_pixel % kPictureWidth;
    const int row = m_pixel / kPictureWidth;
    m_image.setPixel(column + kFrameWidth, row + kFrameWidth, set ? kSetColour : kClearColour);
    ++m_pixel;
}
