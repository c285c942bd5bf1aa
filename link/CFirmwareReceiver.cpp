// The firmware receiver: starting an update, its states, events and
// time-outs. The console's replies and the frames sent have files of their own.

#include "link/CFirmwareReceiver.h"

#include <algorithm>
#include <limits>
#include <new>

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
#include "link/SysExEvent.h"

namespace {

constexpr std::size_t kMaxProtocolText = 126;
constexpr std::size_t kCutProtocolText = 125;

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

} // namespace

const char* FirmwareErrorText(int code)
{
    constexpr int count = static_cast<int>(std::size(kErrorTexts));
    // Index 10 holds null, so code 10 gets the undefined text, as do negative codes and codes of
    // 13 and above.
    if (code < 0 || code >= count || !kErrorTexts[code])
        return "Undefined error code!";
    return kErrorTexts[code];
}

std::string MakeProtocolText(const std::string& text)
{
    // A 200-byte text is cut to its first 125 bytes, while one of exactly 126 stays whole.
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
        // Reset writes the state and the fields the event thread reads, so it runs under the lock.
        // Registration comes after it, so no event can arrive before the state is set.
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
        // If the storage cannot be created or the file cannot be opened, kGeneral is returned
        // before any reading, with nothing to close.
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
    // The close runs whatever the read produced, so every path past a successful open closes the
    // file.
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
    // StartOver refuses while a transfer runs and otherwise clears everything. An empty path stops
    // there, leaving the receiver idle with the progress display shown.
    if (!StartOver(bootLoader, device))
        return false;
    if (path.empty())
        return true;
    // The path is captured by reference, which holds because fill runs inside BeginWithImage
    // before Begin returns.
    return BeginWithImage([&path](COFIData& image) { return ReadImageFile(path, image); });
}

bool CFirmwareReceiver::Begin(const COFIData& image, bool bootLoader, std::uint8_t device)
{
    std::lock_guard lock(m_mutex);
    if (!StartOver(bootLoader, device))
        return false;
    // The image is copied into the receiver's own COFIData, so the caller's copy may change or go
    // away after Begin returns.
    return BeginWithImage([&image](COFIData& copy) {
        copy = image;
        return 0;
    });
}

bool CFirmwareReceiver::StartOver(bool bootLoader, std::uint8_t device)
{
    // Only idle or an end state may start over. Any state from kVersionAsked through kBurning
    // means a transfer is under way.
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
    return true;
}

bool CFirmwareReceiver::BeginWithImage(const std::function<int(COFIData&)>& fill)
{
    int code = 0;
    try {
        // Only bad_alloc is caught here. Anything else that make_unique or fill throws leaves
        // Begin, and the lock_guard releases the lock.
        m_image = std::make_unique<COFIData>();
        code = fill(*m_image);
    } catch (const std::bad_alloc&) {
        code = FirmwareError::kNoMemory;
    }
    if (code == 0)
        code = VerifyLayouts();
    if (code != 0) {
        FreeImage();
        SetError(code, FirmwareState::kFailed, false);
        return false;
    }
    // Only the low seven bits of the manufacturer id are kept, because a data byte inside a
    // system-exclusive message may not have bit 7 set.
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
    // Each layout needs valid CRCs and a span from 1 up to the uint32 maximum, because the
    // transfer keeps the size in 32 bits (CTransfer::imageSize).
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
    // The packet reader is rewound first. SetState comes last, so the display shows idle only
    // after every field is cleared.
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
    // Layouts, image and both buffers are emptied, so nothing from an earlier transfer carries
    // into the next.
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
    // The state is stored before the display is touched, because GetState reads it without the
    // lock.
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
        // Cancel is disabled while burning, and CheckCancel also ignores a press in this state.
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
    // The text is shown, and possibly reported to the console, only on the first move into
    // kFailed. A later error while already failed only sets the state and re-enables Cancel.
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
    // Cancel is re-enabled after every call, including the failure that ends a burn, where
    // SetState had disabled it.
    if (m_progress)
        m_progress->EnableCancel(true);
}

void CFirmwareReceiver::Arm(std::uint64_t milliseconds)
{
    m_waiting = true;
    // The deadline is in microseconds: Arm(5000) at time 1,000,000 gives 6,000,000.
    m_deadline = GetMicroseconds() + milliseconds * 1000;
}

// ---- events ----

void CFirmwareReceiver::OnEvent(const CRefHandle<CEvent>& event)
{
    if (!event)
        return;
    std::lock_guard lock(m_mutex);
    // Before the first Begin, or after a Reset, every event is ignored.
    if (m_state.load() == FirmwareState::kIdle)
        return;
    // Cancel is checked on every event, ticks included, so a press is noticed on the next tick
    // even when the console is silent.
    CheckCancel();
    const int state = m_state.load();
    // CheckCancel may just have ended the transfer, so the state is read again here.
    if (state == FirmwareState::kSucceeded || state == FirmwareState::kClosed || state == FirmwareState::kFailed)
        return;

    if (event->GetClass() == kEventClassTick) {
        std::uint64_t time = 0;
        // A tick without a time parameter is dropped.
        if (GetInt64Parameter(kEventParmTickTime, *event, time) == kStatusOk)
            OnTick(time);
        return;
    }
    if (const std::optional<CSysExEvent> sysEx = ReadSysExEvent(*event))
        OnSysEx(sysEx->inputDevice, sysEx->bytes, sysEx->length);
}

void CFirmwareReceiver::CheckCancel()
{
    // m_cancelSeen makes one press act once, however many events follow.
    if (m_cancelSeen || !m_progress || !m_progress->IsCancelled())
        return;
    const int state = m_state.load();
    if (state == FirmwareState::kBurning)
        return; // the console's flash cannot be left half written
    m_cancelSeen = true;
    // After an end, where the button reads Close, the press hides the display instead of reporting
    // an error.
    if (state == FirmwareState::kSucceeded || state == FirmwareState::kFailed)
        SetState(FirmwareState::kClosed);
    else
        SetError(FirmwareError::kCancelled, FirmwareState::kFailed, false);
}

void CFirmwareReceiver::OnTick(std::uint64_t now)
{
    // The time must be strictly later than the deadline. With m_waiting off (SetError clears it),
    // nothing is overdue.
    if (m_waiting && now > m_deadline)
        OnTimeout();
}

// A silent console is woken once by a ping, then the update starts over once
// from the version request, then it has timed out.
void CFirmwareReceiver::OnTimeout()
{
    // Successive time-outs go through a ping, then one restart from the version request, then
    // failure. m_firstTimeout is set again only at the failure.
    if (m_firstTimeout) {
        m_firstTimeout = false;
        SendPing();
    } else if (m_restartCount == 0) {
        // Once counted, the restart is not taken again until Reset clears the count.
        ++m_restartCount;
        SetState(FirmwareState::kVersionAsked);
        SendVersionRequest();
    } else {
        m_firstTimeout = true;
        SetError(FirmwareError::kTimedOut, FirmwareState::kFailed, false);
    }
}
