#include "link/CFirmwareReceiver.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include <QString>

#include "core/CBaseError.h"
#include "core/CEventQueueList.h"
#include "core/COFIFile.h"
#include "core/CProgress.h"
#include "core/CStorage.h"
#include "core/PortingTime.h"
#include "core/StringConversions.h"
#include "link/CFirmwareUpdater.h"
#include "link/CMidiAccess.h"
#include "link/CMixerRegistry.h"
#include "link/CProjectEvent.h"
#include "link/FrameCodec.h"
#include "link/VersionMessages.h"

namespace {

constexpr std::uint8_t kAnyDevice = FrameByte::kAnyDevice;
constexpr std::size_t kMaxProtocolText = 126;
constexpr std::size_t kCutProtocolText = 125;
constexpr int kMidiRecordSize = 24;
constexpr int kHeaderLength = 5; // F0 mid dev 20 cmd
constexpr int kPacketHeaderLength = 11; // F0 mid dev 20 05 q, packed length (5)
constexpr int kPacketFrameOverhead = 13;
constexpr int kFullBurn = 100;

// The table of Part texts, by code.
const char* const kErrorTexts[] = {
    "Firmware update cancelled.",
    "Bad data transfer.",
    "Flash programming failed.",
    "Unexpected message received.",
    "Firmware image is too big.",
    "Unable to resend data packet.",
    "An error has occurred.",
    "Protocol timed out.",
    "Malformed message.",
    "Memory allocation failed.",
    nullptr,
    "Unable to load OFI file.",
    "OFI file intended for different target.",
};

struct CReplyLength
{
    std::uint8_t command;
    int minimum;
    int maximum;
};

constexpr CReplyLength kReplyLengths[] = {
    {FirmwareCommand::kVersionReply, kMinVersionReplyLength, kMaxVersionReplyLength},
    {FirmwareCommand::kStartAgain, 6, 6},
    {FirmwareCommand::kReady, 16, 16},
    {FirmwareCommand::kAcknowledged, 7, 7},
    {FirmwareCommand::kSendAgain, 7, 7},
    {FirmwareCommand::kBurnProgress, 7, 7},
    {FirmwareCommand::kError, 8, 135},
};

bool HasReplyLength(std::uint8_t command, int length)
{
    for (const CReplyLength& entry : kReplyLengths)
        if (entry.command == command)
            return length >= entry.minimum && length <= entry.maximum;
    return false;
}

} // namespace

const char* FirmwareErrorText(int code)
{
    constexpr int count = static_cast<int>(std::size(kErrorTexts));
    if (code < 0 || code >= count || !kErrorTexts[code])
        return "Undefined error code!";
    return kErrorTexts[code];
}

std::string MakeProtocolText(const std::string& text)
{
    std::string made = text.size() > kMaxProtocolText ? text.substr(0, kCutProtocolText) : text;
    // A byte of 0x80 or more would end the system-exclusive message early.
    for (char& c : made)
        if (static_cast<std::uint8_t>(c) >= 0x80)
            c = '?';
    return made;
}

CFirmwareReceiver::CFirmwareReceiver(CMixerRegistry& registry, std::uint32_t queueId, CProgress* progress,
                                     std::uint8_t acceptedDevice, std::function<void()> clearBusy)
    : m_registry(registry)
    , m_midi(registry.GetMidiAccess())
    , m_queueId(queueId)
    , m_progress(progress)
    , m_acceptedDevice(acceptedDevice)
    , m_clearBusy(std::move(clearBusy))
{
    {
        std::lock_guard lock(m_mutex);
        Reset();
    }
    CEventQueueList& queues = GetEventQueueList();
    queues.RegisterReceiver(m_queueId, this, kEventClassMidi);
    queues.RegisterReceiver(m_queueId, this, kEventClassTick);
}

CFirmwareReceiver::~CFirmwareReceiver()
{
    // No delivery may reach a receiver being destroyed.
    UnregisterAll();
}

void CFirmwareReceiver::AttachToMixer(tToken token)
{
    std::lock_guard lock(m_mutex);
    m_target = token;
}

tToken CFirmwareReceiver::GetTarget() const
{
    std::lock_guard lock(m_mutex);
    return m_target;
}

CFirmwareReceiver::CTransfer CFirmwareReceiver::Transfer() const
{
    std::lock_guard lock(m_mutex);
    return {m_startAddress, m_imageSize, m_blockSize, m_payloadSize, m_packetCount};
}

int CFirmwareReceiver::ReadImageFile(const std::u16string& path, COFIData& data)
{
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CStorageFile> file;
    try {
        storage = CreateStorage();
        file = storage->OpenFile(path, 0);
    } catch (...) {
        return FirmwareError::kGeneral;
    }
    int result = 0;
    try {
        COFIFile reader(*file, data);
        reader.ReadImage(true);
    } catch (const CBaseError&) {
        result = FirmwareError::kBadFile;
    } catch (const std::bad_alloc&) {
        result = FirmwareError::kNoMemory;
    } catch (...) {
        result = FirmwareError::kGeneral;
    }
    try {
        storage->CloseFile(std::move(file));
    } catch (...) {
        // The file was only read: a failing close loses nothing.
    }
    return result;
}

// ---- starting ----

bool CFirmwareReceiver::Begin(const std::u16string& path, bool bootLoader, std::uint8_t device)
{
    std::lock_guard lock(m_mutex);
    const int state = m_state.load();
    if (state != FirmwareState::kIdle && state != FirmwareState::kSucceeded && state != FirmwareState::kClosed
        && state != FirmwareState::kFailed)
        return false;

    if (m_progress) {
        m_progress->Reset();
        m_progress->SetCaption("Firmware Update");
        m_progress->SetLabel("Reading Firmware Image File.");
        m_progress->SetButtonText("Cancel");
        m_progress->Show(true);
    }
    FreeImage();
    Reset();
    m_device = device;
    m_bootLoader = bootLoader;
    m_startAgainCount = 0;
    if (path.empty())
        return true;

    int code = 0;
    try {
        m_image = std::make_unique<COFIData>();
        code = ReadImageFile(path, *m_image);
        if (code == 0)
            code = VerifyLayouts();
    } catch (const std::bad_alloc&) {
        code = FirmwareError::kNoMemory;
    }
    if (code != 0) {
        FreeImage();
        SetError(code, FirmwareState::kFailed, false);
        return false;
    }
    m_manufacturer = m_image->header.manufacturerId & 0x7F;
    SetState(FirmwareState::kVersionAsked);
    SendVersionRequest();
    return true;
}

// The console decides later whether the boot loader goes too: both spans must
// be sendable before anything is sent. Both are kept for that decision.
int CFirmwareReceiver::VerifyLayouts()
{
    const bool hasBootLoader = std::any_of(m_image->images.begin(), m_image->images.end(),
                                           [](const COFIImage& image) { return image.bootLoader; });
    m_mainLayout.Compute(*m_image, false, 0);
    if (hasBootLoader)
        m_fullLayout.Compute(*m_image, true, 0);
    else
        m_fullLayout = m_mainLayout;
    for (const COFIImageLayout* layout : {&m_mainLayout, &m_fullLayout})
        if (!layout->IsCrcValid() || layout->Span() == 0
            || layout->Span() > std::numeric_limits<std::uint32_t>::max())
            return FirmwareError::kBadFile;
    return 0;
}

void CFirmwareReceiver::Reset()
{
    m_waiting = false;
    m_deadline = 0;
    m_cancelSeen = false;
    m_firstTimeout = true;
    m_restartCount = 0;
    m_startAddress = 0;
    m_imageSize = 0;
    m_blockSize = 0;
    m_payloadSize = 0;
    m_packetCount = 0;
    m_packetLength = 0;
    m_lastBurnPercent = -1;
    m_crc = 0;
    RewindPackets(0);
    SetState(FirmwareState::kIdle);
}

void CFirmwareReceiver::RewindPackets(std::uint64_t firstAddress)
{
    m_taken = 0;
    m_packetIndex = 0;
    m_lastBuilt = kNoPacket;
    m_allTaken = false;
    m_allAcknowledged = false;
    m_sendAgainCount = 0;
    m_section = 0;
    m_address = firstAddress;
}

void CFirmwareReceiver::FreeImage()
{
    m_layout = COFIImageLayout();
    m_mainLayout = COFIImageLayout();
    m_fullLayout = COFIImageLayout();
    m_image.reset();
    m_packet = {};
    m_payload = {};
}

// ---- states ----

void CFirmwareReceiver::SetState(int state)
{
    m_state.store(state);
    if (!m_progress)
        return;
    switch (state) {
    case FirmwareState::kIdle:
        m_progress->SetLabel("Awaiting Start.");
        m_progress->SetProgress(1);
        break;
    case FirmwareState::kVersionAsked:
        m_progress->SetLabel("Requested current version from target.");
        m_progress->SetProgress(5);
        break;
    case FirmwareState::kWaitingReady:
        m_progress->SetLabel("Waiting for target to be ready.");
        m_progress->SetProgress(5);
        break;
    case FirmwareState::kDownloading:
        m_progress->SetLabel("Downloading firmware image to target.");
        break;
    case FirmwareState::kBurning:
        m_progress->SetLabel("Burning firmware image.");
        m_progress->SetProgress(50);
        m_progress->EnableCancel(false);
        break;
    case FirmwareState::kSucceeded:
        m_progress->SetLabel("Firmware update successful.");
        m_progress->SetProgress(100);
        m_progress->SetButtonText("Close");
        break;
    case FirmwareState::kClosed:
        m_progress->Show(false);
        break;
    case FirmwareState::kFailed:
        m_progress->SetButtonText("Close");
        break;
    default:
        m_progress->SetLabel("Illegal CFirmwareReceiver\nstate!");
        break;
    }
}

void CFirmwareReceiver::SetError(int code, int newState, bool fromConsole)
{
    m_waiting = false;
    const int state = m_state.load();
    if (state != FirmwareState::kFailed && newState == FirmwareState::kFailed) {
        const char* text = FirmwareErrorText(code);
        if (m_progress)
            m_progress->SetLabel(text);
        // The console hears of it only while it takes part in the transfer.
        if (!fromConsole && state >= FirmwareState::kWaitingReady && state <= FirmwareState::kBurning)
            SendErrorReport(code, text);
    }
    // Not busy before the end shows: whoever sees the final state or 100 %
    // (the application quits on it) must find the update over.
    if ((newState == FirmwareState::kSucceeded || newState == FirmwareState::kClosed
         || newState == FirmwareState::kFailed)
        && m_clearBusy)
        m_clearBusy();
    SetState(newState);
    if (m_progress)
        m_progress->EnableCancel(true);
}

void CFirmwareReceiver::Arm(std::uint64_t timeout)
{
    m_waiting = true;
    m_deadline = GetMicroseconds() + timeout;
}

// ---- events ----

void CFirmwareReceiver::OnEvent(const CRefHandle<CEvent>& event)
{
    if (!event)
        return;
    std::lock_guard lock(m_mutex);
    if (m_state.load() == FirmwareState::kIdle)
        return;
    CheckCancel();
    const int state = m_state.load();
    if (state == FirmwareState::kSucceeded || state == FirmwareState::kClosed || state == FirmwareState::kFailed)
        return;

    if (event->GetClass() == kEventClassTick) {
        std::uint64_t time = 0;
        if (GetInt64Parameter(kEventParmTickTime, *event, time) == kStatusOk)
            OnTick(time);
        return;
    }
    if (event->GetClass() != kEventClassMidi)
        return;
    int kind = -1;
    if (GetIntParameter(kEventParmMidiKind, *event, kind) != kStatusOk || kind != kMidiSystemExclusive)
        return;
    std::uint8_t record[kMidiRecordSize] = {};
    if (GetRecordParameter(kEventParmMidiRecord, *event, record) != kStatusOk)
        return;
    std::int32_t device = 0;
    std::int32_t length = 0;
    std::memcpy(&device, record, sizeof device);
    std::memcpy(&length, record + 16, sizeof length);
    CEventParameter bytes(kEventParmMidiBytes, 0, nullptr);
    if (event->GetParameter(bytes) != kStatusOk || length < 0)
        return;
    // Never read past the bytes the event holds, whatever the record says.
    OnSysEx(device, static_cast<const std::uint8_t*>(bytes.data), std::min(length, bytes.size));
}

void CFirmwareReceiver::CheckCancel()
{
    if (m_cancelSeen || !m_progress || !m_progress->IsCancelled())
        return;
    const int state = m_state.load();
    if (state == FirmwareState::kBurning)
        return; // the console's flash cannot be left half written
    m_cancelSeen = true;
    if (state == FirmwareState::kSucceeded || state == FirmwareState::kFailed)
        SetState(FirmwareState::kClosed);
    else
        SetError(FirmwareError::kCancelled, FirmwareState::kFailed, false);
}

void CFirmwareReceiver::OnTick(std::uint64_t now)
{
    if (m_waiting && now > m_deadline)
        OnTimeout();
}

// A silent console is woken once by a ping, then the update starts over once
// from the version request, then it has timed out.
void CFirmwareReceiver::OnTimeout()
{
    if (m_firstTimeout) {
        m_firstTimeout = false;
        SendPing();
    } else if (m_restartCount == 0) {
        ++m_restartCount;
        SetState(FirmwareState::kVersionAsked);
        SendVersionRequest();
    } else {
        m_firstTimeout = true;
        SetError(FirmwareError::kTimedOut, FirmwareState::kFailed, false);
    }
}

bool CFirmwareReceiver::IsHandledInState(std::uint8_t command) const
{
    using namespace FirmwareCommand;
    if (command == kError)
        return true;
    switch (m_state.load()) {
    case FirmwareState::kVersionAsked:
        return command == kVersionReply || command == kStartAgain || command == kReady || command == kAcknowledged
               || command == kSendAgain || command == kBurnProgress;
    case FirmwareState::kWaitingReady:
    case FirmwareState::kDownloading:
    case FirmwareState::kBurning:
        return command == kStartAgain || command == kReady || command == kAcknowledged || command == kSendAgain
               || command == kBurnProgress;
    default:
        return false;
    }
}

void CFirmwareReceiver::OnSysEx(int inputDevice, const std::uint8_t* message, int length)
{
    using namespace FirmwareCommand;
    if (!message || length < 6 || message[0] != FrameByte::kSysExStart || message[length - 1] != FrameByte::kSysExEnd)
        return;
    // Another console's replies are not the target's.
    if (m_target == kNoToken || inputDevice != m_registry.InputDeviceOf(m_target))
        return;
    if (message[1] != m_manufacturer || (message[2] != kAnyDevice && message[2] != m_acceptedDevice)
        || message[3] != FrameByte::kGroupSystem)
        return;
    const std::uint8_t command = message[4];
    if (!IsHandledInState(command))
        return;
    if (!HasReplyLength(command, length)) {
        SetError(FirmwareError::kMalformed, FirmwareState::kFailed, false);
        return;
    }
    if (command == kError) {
        SetError(message[5], FirmwareState::kFailed, true);
        return;
    }

    const int state = m_state.load();
    if (command == kAcknowledged && IsStaleAcknowledgement(state, message[5]))
        return;
    const bool expected = (state == FirmwareState::kVersionAsked && command == kVersionReply)
                          || (state == FirmwareState::kWaitingReady && (command == kReady || command == kStartAgain))
                          || (state == FirmwareState::kDownloading
                              && (command == kAcknowledged || command == kSendAgain))
                          || (state == FirmwareState::kBurning && command == kBurnProgress);
    if (!expected) {
        SetError(FirmwareError::kUnexpectedMessage, FirmwareState::kFailed, false);
        return;
    }
    switch (command) {
    case kVersionReply:
        OnVersionReply(message, length);
        break;
    case kReady:
        OnReady(message);
        break;
    case kStartAgain:
        OnStartAgain(inputDevice);
        break;
    case kAcknowledged:
        OnAcknowledged();
        break;
    case kSendAgain:
        OnSendAgain(message[5]);
        break;
    case kBurnProgress:
        OnBurnProgress(message[5]);
        break;
    default:
        break;
    }
}

void CFirmwareReceiver::OnVersionReply(const std::uint8_t* message, int length)
{
    const COFIHeaderInfo& header = m_image->header;
    const std::uint8_t imageModel[] = {header.familyCodeHigh, header.familyCodeLow, header.memberCodeHigh,
                                       header.memberCodeLow};
    if (!std::equal(std::begin(imageModel), std::end(imageModel), message + 11)) {
        SetError(FirmwareError::kWrongTarget, FirmwareState::kFailed, false);
        return;
    }
    const std::optional<CVersionReply> reply = ReadVersionReplyFields(message, length);
    const std::string consoleText = reply ? reply->versionText : std::string();
    // Versions are compared as numbers, so "BL1.20" and "1.20" are the same.
    const bool bootLoader =
        m_bootLoader || header.forceBootLoaderUpdate
        || (!consoleText.empty() && IsOtherVersion(consoleText, WideToNarrow(header.bootLoaderVersion)));
    m_layout = bootLoader ? m_fullLayout : m_mainLayout;
    m_startAddress = m_layout.FirstAddress();
    m_imageSize = static_cast<std::uint32_t>(m_layout.Span());
    m_crc = m_layout.Crc16();
    SetState(FirmwareState::kWaitingReady);
    SendStart();
}

void CFirmwareReceiver::OnReady(const std::uint8_t* message)
{
    const std::uint32_t capacity = DecodeValue32(message + 5);
    const std::uint32_t blockSize = DecodeValue32(message + 10);
    if (capacity < m_imageSize) {
        SetError(FirmwareError::kImageTooBig, FirmwareState::kFailed, false);
        return;
    }
    if (blockSize < kMinBlockSize || blockSize > kMaxBlockSize) {
        SetError(FirmwareError::kMalformed, FirmwareState::kFailed, false);
        return;
    }
    m_blockSize = blockSize;
    if (!PrepareTransfer()) {
        SetError(FirmwareError::kNoMemory, FirmwareState::kFailed, false);
        return;
    }
    SendDataPacket();
    if (m_state.load() == FirmwareState::kWaitingReady)
        SetState(FirmwareState::kDownloading);
}

void CFirmwareReceiver::OnStartAgain(int inputDevice)
{
    if (++m_startAgainCount > kMaxRepeatRequests) {
        SetError(FirmwareError::kTimedOut, FirmwareState::kFailed, false);
        return;
    }
    PostToApplication(new CProjectEvent(CProjectEvent::kFirmwareResendRequest, QStringLiteral("kFirmwareResendReq"),
                                        0, m_registry.TokenOfInputDevice(inputDevice)));
    SendStart();
}

// An acknowledgement the console repeated: one naming a packet before the
// current one, or any once every packet was acknowledged and the burn runs.
// Counting those as new would send the burn before the last packet was taken.
bool CFirmwareReceiver::IsStaleAcknowledgement(int state, std::uint8_t packet) const
{
    if (state == FirmwareState::kBurning)
        return true;
    if (state != FirmwareState::kDownloading || packet == m_lastBuilt)
        return false;
    const std::uint32_t back = (m_lastBuilt - packet) & 0x7F;
    return back <= std::min<std::uint32_t>(m_packetIndex, 0x7F);
}

void CFirmwareReceiver::OnAcknowledged()
{
    if (!m_allTaken) {
        ++m_packetIndex;
        SendDataPacket();
        return;
    }
    m_allAcknowledged = true;
    m_lastBurnPercent = -1;
    SetState(FirmwareState::kBurning);
    SendBurn();
    m_packet = {};
    m_payload = {};
}

void CFirmwareReceiver::OnSendAgain(std::uint8_t packet)
{
    // Only the packet last built can be sent again; the console naming any
    // other has lost the thread of the transfer.
    if (packet != m_lastBuilt || ++m_sendAgainCount > kMaxRepeatRequests) {
        SetError(FirmwareError::kResendFailed, FirmwareState::kFailed, false);
        return;
    }
    SendDataPacket();
}

void CFirmwareReceiver::OnBurnProgress(std::uint8_t percent)
{
    // A console repeating itself must not hold the update (and the program) forever.
    if (percent <= m_lastBurnPercent)
        return;
    m_lastBurnPercent = percent;
    Arm(kBurnTimeout);
    if (percent < kFullBurn) {
        if (m_progress)
            m_progress->SetProgress(50.0f + static_cast<float>(percent) / 2.0f);
        return;
    }
    if (!m_allAcknowledged)
        return;
    SendFinishLocked();
    SetError(FirmwareError::kGeneral, FirmwareState::kSucceeded, false);
}

// ---- the image ----

bool CFirmwareReceiver::PrepareTransfer()
{
    m_payloadSize = std::min(static_cast<std::uint32_t>(Unpacked7BitSize(static_cast<int>(m_blockSize)
                                                                           - kPacketFrameOverhead)),
                             m_imageSize);
    m_packetCount = m_imageSize / m_payloadSize + 1;
    // A restart sends the whole image again from its first packet.
    RewindPackets(m_startAddress);
    try {
        m_payload.assign(m_payloadSize, 0);
        m_packet.assign(static_cast<std::size_t>(Packed7BitSize(static_cast<int>(m_payloadSize)))
                            + kPacketFrameOverhead,
                        0);
    } catch (const std::bad_alloc&) {
        m_payload = {};
        m_packet = {};
        return false;
    }
    return true;
}

// One contiguous span from the first address up: the sections' bytes, zeros
// in the gaps, in the unstored ends of regions and past the last section.
void CFirmwareReceiver::TakeImageBytes(std::uint8_t* out, std::uint32_t count)
{
    const std::vector<const COFIMemoryBlock*>& blocks = m_layout.Blocks();
    while (count > 0) {
        while (m_section < blocks.size() && m_address >= blocks[m_section]->End())
            ++m_section;
        std::uint64_t run = count;
        if (m_section >= blocks.size()) {
            std::memset(out, 0, count);
        } else {
            const COFIMemoryBlock& block = *blocks[m_section];
            if (m_address < block.address) {
                run = std::min<std::uint64_t>(run, block.address - m_address);
                std::memset(out, 0, static_cast<std::size_t>(run));
            } else {
                const std::uint64_t offset = m_address - block.address;
                if (offset < block.data.size()) {
                    run = std::min<std::uint64_t>(run, block.data.size() - offset);
                    std::memcpy(out, block.data.data() + offset, static_cast<std::size_t>(run));
                } else {
                    run = std::min<std::uint64_t>(run, block.End() - m_address);
                    std::memset(out, 0, static_cast<std::size_t>(run));
                }
            }
        }
        out += run;
        m_address += run;
        count -= static_cast<std::uint32_t>(run);
    }
}

// ---- senders ----

void CFirmwareReceiver::Send(const std::uint8_t* bytes, int length)
{
    const int device = m_registry.OutputDeviceOf(m_target);
    if (device >= 0)
        m_midi.SendSysEx(device, bytes, length);
}

void CFirmwareReceiver::SendVersionRequest()
{
    const std::uint8_t request[] = {FrameByte::kSysExStart, m_manufacturer, m_device, FrameByte::kGroupSystem,
                                    FirmwareCommand::kVersionRequest, kAskBootLoaderVersion,
                                    0x01, 0x02, 0x03, 0x04, 0x04, FrameByte::kSysExEnd};
    Send(request, static_cast<int>(sizeof request));
    Arm(kVersionTimeout);
}

void CFirmwareReceiver::SendStart()
{
    const std::string text = MakeProtocolText(WideToNarrow(m_image->header.mainVersion));
    std::vector<std::uint8_t> start{FrameByte::kSysExStart, m_manufacturer, m_device, FrameByte::kGroupSystem,
                                    FirmwareCommand::kStart};
    std::uint8_t value[5];
    for (const std::uint32_t number : {m_startAddress, m_imageSize, m_image->header.buildNumber}) {
        EncodeValue32(number, value);
        start.insert(start.end(), value, value + 5);
    }
    start.push_back(text.empty() ? 0 : static_cast<std::uint8_t>(text.size() + 1));
    if (!text.empty()) {
        start.insert(start.end(), text.begin(), text.end());
        start.push_back(0);
    }
    start.push_back(FrameByte::kSysExEnd);
    Send(start.data(), static_cast<int>(start.size()));
    Arm(kStartTimeout);
}

void CFirmwareReceiver::SendDataPacket()
{
    const std::uint8_t number = static_cast<std::uint8_t>(m_packetIndex & 0x7F);
    if (number == static_cast<std::uint8_t>((m_lastBuilt + 1) & 0x7F)) {
        if (m_progress)
            m_progress->SetProgress(static_cast<float>(m_packetIndex + 1) / static_cast<float>(m_packetCount + 1)
                                        * 45.0f
                                    + 5.0f);
        const std::uint32_t take = std::min(m_payloadSize, m_imageSize - m_taken);
        TakeImageBytes(m_payload.data(), take);
        m_taken += take;
        std::uint8_t* p = m_packet.data();
        const int packed = Pack7Bit(m_payload.data(), p + kPacketHeaderLength, static_cast<int>(take));
        const std::uint8_t head[] = {FrameByte::kSysExStart, m_manufacturer, m_device, FrameByte::kGroupSystem,
                                     FirmwareCommand::kDataPacket, number};
        std::copy(std::begin(head), std::end(head), p);
        EncodeValue32(static_cast<std::uint32_t>(packed), p + 6);
        m_packetLength = packed + kPacketFrameOverhead;
        p[m_packetLength - 1] = FrameByte::kSysExEnd;
        StoreFrameChecksum(p, m_packetLength);
        m_allTaken = m_taken == m_imageSize;
        m_lastBuilt = number;
        m_sendAgainCount = 0;
    } else if (number != m_lastBuilt) {
        SetError(FirmwareError::kResendFailed, FirmwareState::kFailed, false);
        return;
    }
    Send(m_packet.data(), m_packetLength);
    Arm(kPacketTimeout);
}

void CFirmwareReceiver::SendBurn()
{
    std::uint8_t burn[9] = {FrameByte::kSysExStart, m_manufacturer, m_device, FrameByte::kGroupSystem,
                            FirmwareCommand::kBurn};
    EncodeValue16(m_crc, burn + kHeaderLength);
    burn[8] = FrameByte::kSysExEnd;
    Send(burn, static_cast<int>(sizeof burn));
    Arm(kBurnTimeout);
}

void CFirmwareReceiver::SendErrorReport(int code, const std::string& text)
{
    const std::string sent = MakeProtocolText(text);
    std::vector<std::uint8_t> report{FrameByte::kSysExStart, m_manufacturer, m_device, FrameByte::kGroupSystem,
                                     FirmwareCommand::kError, static_cast<std::uint8_t>(code & 0x7F),
                                     static_cast<std::uint8_t>(sent.size() + 1)};
    report.insert(report.end(), sent.begin(), sent.end());
    report.push_back(0);
    report.push_back(FrameByte::kSysExEnd);
    Send(report.data(), static_cast<int>(report.size()));
}

void CFirmwareReceiver::SendFinish()
{
    std::lock_guard lock(m_mutex);
    SendFinishLocked();
}

void CFirmwareReceiver::SendFinishLocked()
{
    const std::uint8_t finish[] = {FrameByte::kSysExStart, m_manufacturer, m_device, FrameByte::kGroupSystem,
                                   FirmwareCommand::kFinish, FrameByte::kSysExEnd};
    Send(finish, static_cast<int>(sizeof finish));
}

void CFirmwareReceiver::SendPing()
{
    // Active sensing, as one byte.
    const std::uint8_t ping = kPingByte;
    Send(&ping, 1);
    Arm(kPingTimeout);
}
