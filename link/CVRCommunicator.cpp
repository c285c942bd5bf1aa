/*
 * Builds the host's system-exclusive frames for the consoles and reads their replies. Every
 * builder takes m_lock, starts the shared frame buffer with BeginFrame, appends with Put,
 * PutBytes, PutValue32 or PutText, and ends with FinishAndSend. FinishAndSend refuses an
 * overflowed frame with -2, stores the checksum and hands the frame to the console's link. A link
 * is made on first use for a registered token and keeps the sequence, the last frame sent, a
 * cached output device and any request awaiting a resend. On the event queue, system-exclusive
 * input clears a matching pending resend and goes to the card reply handler or the registry, and
 * each tick resends overdue requests and lets the handler check its timeouts.
 */
#include "link/CVRCommunicator.h"

#include <algorithm>
#include <mutex>
#include <random>

#include "core/CEventQueueList.h"
#include "core/PortingTime.h"
#include "link/CCardReplyHandler.h"
#include "link/CMidiAccess.h"
#include "link/CMidiManager.h"
#include "link/CMixerRegistry.h"
#include "link/FrameCodec.h"
#include "link/SysExEvent.h"
#include "link/VersionMessages.h"

namespace {

// The byte that follows the sequence in the directory, download, restore and upload requests.
constexpr std::uint8_t kAnswerTag = 'A';
// Sent in the system group as a six-byte message with no checksum byte (see SendReboot).
constexpr std::uint8_t kRebootCommand = 0x0B;

} // namespace

CVRCommunicator::CVRCommunicator(CMixerRegistry& registry, CMidiAccess& midi, std::uint32_t queueId)
    : m_registry(registry)
    , m_midi(midi)
    , m_queueId(queueId)
{
    AttachToEventQueue();
}

CVRCommunicator::~CVRCommunicator()
{
    // No delivery may reach a communicator being destroyed.
    UnregisterAll();
}

// Returns 0 when either registration returned 0, and -1 only when both failed.
int CVRCommunicator::AttachToEventQueue()
{
    CEventQueueList& queues = GetEventQueueList();
    const int midi = queues.RegisterReceiver(m_queueId, this, kEventClassMidi);
    const int ticks = queues.RegisterReceiver(m_queueId, this, kEventClassTick);
    return midi == 0 || ticks == 0 ? 0 : -1;
}

void CVRCommunicator::OnEvent(const CRefHandle<CEvent>& event)
{
    if (!event)
        return;
    if (event->GetClass() == kEventClassMidi) {
        OnMidiEvent(*event);
    } else if (event->GetClass() == kEventClassTick) {
        std::uint64_t time = 0;
        // A tick that carries no time is ignored rather than timed with the current clock.
        if (GetInt64Parameter(kEventParmTickTime, *event, time) == kStatusOk)
            OnTick(time);
    }
}

void CVRCommunicator::OnMidiEvent(const CEvent& event)
{
    const std::optional<CMidiEventFields> fields = ReadMidiEvent(event);
    if (!fields)
        return;
    // A closed port goes to the port-closed handler, and anything readable as system-exclusive
    // goes to OnSysEx; other MIDI events are dropped.
    if (fields->kind == kMidiPortClosed) {
        OnPortClosed(fields->record.GetDirection(), fields->record.deviceIndex);
    } else if (const std::optional<CSysExEvent> sysEx = ReadSysExEvent(*fields)) {
        OnSysEx(sysEx->inputDevice, sysEx->bytes, sysEx->length);
    }
}

// ---- frame building (all under the lock) ----

void CVRCommunicator::BeginFrame(std::uint8_t subGroup, std::uint8_t command)
{
    const std::uint8_t header[kHeaderLength] = {FrameByte::kSysExStart, FrameByte::kManufacturer, FrameByte::kAnyDevice,
                                                FrameByte::kGroupConsole, subGroup, command};
    std::copy_n(header, kHeaderLength, m_frame.begin());
    m_frameLength = kHeaderLength;
    // Cleared at each new frame, so one oversized frame does not cause the next to be refused.
    m_frameOverflow = false;
}

void CVRCommunicator::Put(std::uint8_t byte)
{
    // A byte past the buffer is dropped, and the flag makes FinishFrame refuse the whole frame.
    if (m_frameLength >= kFrameBufferSize) {
        m_frameOverflow = true;
        return;
    }
    m_frame[static_cast<std::size_t>(m_frameLength++)] = byte;
}

void CVRCommunicator::PutBytes(const std::uint8_t* bytes, int count)
{
    const int room = kFrameBufferSize - m_frameLength;
    // As much as fits is copied, so the frame length never passes the buffer even when the frame
    // will be refused.
    if (count > room) {
        m_frameOverflow = true;
        count = room;
    }
    std::copy_n(bytes, count, m_frame.begin() + m_frameLength);
    m_frameLength += count;
}

void CVRCommunicator::PutValue32(std::uint32_t value)
{
    constexpr int kEncodedBytes = 5;
    // The direct write needs room for five bytes, the size of the temporary buffer below. Near the
    // end of the buffer the value is encoded aside and copied through PutBytes, which truncates
    // and flags the overflow.
    if (m_frameLength + kEncodedBytes <= kFrameBufferSize) {
        m_frameLength += EncodeValue32(value, m_frame.data() + m_frameLength);
        return;
    }
    std::uint8_t encoded[kEncodedBytes];
    EncodeValue32(value, encoded);
    PutBytes(encoded, kEncodedBytes);
}

void CVRCommunicator::PutText(std::string_view text)
{
    // Bytes of 0x80 and above would end the system-exclusive message early.
    // Project names are refused beforehand (CProjectManager::IsValidProjectName);
    // the replacement only keeps the message valid.
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        Put(byte >= 0x80 ? kTextReplacement : byte);
    }
    // The zero byte ends each text, which is how the console can tell apart the two names of
    // RequestRename.
    Put(0x00);
}

bool CVRCommunicator::FinishFrame()
{
    // These two Puts check for room too, so a frame whose payload filled the buffer is refused
    // here.
    Put(0x00); // checksum position
    Put(FrameByte::kSysExEnd);
    return !m_frameOverflow;
}

int CVRCommunicator::FinishAndSend(tToken token)
{
    // A refused frame is neither checksummed nor sent, and the link's last frame is left
    // unchanged.
    if (!FinishFrame())
        return -2;
    StoreFrameChecksum(m_frame.data(), m_frameLength);
    SendChecksummedFrame(token, LinkLocked(token));
    return 0;
}

// For callers that already hold the link, such as the data-packet senders, which saves a second
// lookup.
int CVRCommunicator::FinishAndSend(tToken token, CMixerLink* link)
{
    if (!FinishFrame())
        return -2;
    StoreFrameChecksum(m_frame.data(), m_frameLength);
    SendChecksummedFrame(token, link);
    return 0;
}

bool CVRCommunicator::IsRegistered(tToken token) const { return m_registry.IndexOfToken(token) >= 0; }

CMixerLink* CVRCommunicator::FindLink(tToken token)
{
    // Links live as long as the communicator: the one found last is tried
    // first (every frame of a transfer looks its link up).
    if (m_lastLink && m_lastLink->token == token)
        return m_lastLink;
    const auto it = m_links.find(token);
    if (it == m_links.end())
        return nullptr;
    m_lastLink = it->second.get();
    return m_lastLink;
}

CMixerLink* CVRCommunicator::GetLink(tToken token)
{
    CPortingLocker hold(m_lock);
    return LinkLocked(token);
}

CMixerLink* CVRCommunicator::LinkLocked(tToken token)
{
    if (CMixerLink* link = FindLink(token))
        return link;
    if (!IsRegistered(token))
        return nullptr;
    // Links are made only for tokens the registry knows. For any other token the result is null,
    // so a frame built for it is dropped in SendChecksummedFrame.
    return m_links.emplace(token, std::make_unique<CMixerLink>(token)).first->second.get();
}

std::uint8_t CVRCommunicator::NextSequence(tToken token)
{
    CPortingLocker hold(m_lock);
    CMixerLink* link = LinkLocked(token);
    // Without a link the sequence is 0.
    return link ? link->NextSequence() : 0;
}

std::uint8_t CVRCommunicator::CurrentSequence(tToken token)
{
    CPortingLocker hold(m_lock);
    CMixerLink* link = LinkLocked(token);
    return link ? link->CurrentSequence() : 0;
}

// The flag byte that follows the command in the project count, entry, rename and delete requests:
// 1 for a large model, else 0.
std::uint8_t CVRCommunicator::LargeModelFlag(tToken token) const { return m_registry.IsLargeModel(token) ? 1 : 0; }

// ---- group 0x21 builders ----

int CVRCommunicator::RequestCardInfo(tToken token, std::uint8_t part)
{
    CPortingLocker hold(m_lock);
    BeginFrame(FrameByte::kSubGroupCard, HostCommand::kCardInfo);
    Put(part);
    return FinishAndSend(token);
}

int CVRCommunicator::RequestProjectCount(tToken token)
{
    CPortingLocker hold(m_lock);
    BeginFrame(FrameByte::kSubGroupCard, HostCommand::kProjectCount);
    Put(LargeModelFlag(token));
    Put(0x00);
    return FinishAndSend(token);
}

int CVRCommunicator::RequestProjectEntry(tToken token, std::uint32_t index)
{
    CPortingLocker hold(m_lock);
    // Before the frame goes, so that no reply can come before it.
    m_resendArmed.store(true);
    BeginFrame(FrameByte::kSubGroupCard, HostCommand::kProjectEntry);
    Put(LargeModelFlag(token));
    Put(0x00);
    PutValue32(index);
    const int result = FinishAndSend(token);
    if (result != 0)
        return result;
    if (CMixerLink* link = LinkLocked(token)) {
        // The request itself is kept for the resend: another frame may well
        // be sent to the console before the entry arrives.
        std::copy_n(m_frame.begin(), m_frameLength, link->pendingFrame.begin());
        link->pendingFrameLength = m_frameLength;
        link->resendPending = true;
        // Example: with a one-second interval the request is sent again by the first tick more
        // than one second from now, until a reply with the expected command clears resendPending.
        link->resendDeadline = GetMicroseconds() + kResendIntervalMicroseconds;
        link->expectedReply = kExpectedProjectEntryReply;
    }
    return 0;
}

int CVRCommunicator::RequestCurrentProjectName(tToken token)
{
    CPortingLocker hold(m_lock);
    BeginFrame(FrameByte::kSubGroupCard, HostCommand::kCurrentProjectName);
    return FinishAndSend(token);
}

int CVRCommunicator::SendCommand0F(tToken token)
{
    // Eight bytes ending in the checksum and a final byte; the final byte is
    // F7 so that the console sees a complete message.
    CPortingLocker hold(m_lock);
    BeginFrame(FrameByte::kSubGroupCard, HostCommand::kCommand0F);
    return FinishAndSend(token);
}

int CVRCommunicator::RequestDirectory(tToken token, const std::string& path)
{
    CPortingLocker hold(m_lock);
    CMixerLink* link = LinkLocked(token);
    // The following sequence is only computed here, and it is stored in the link only once the
    // frame has proved to fit.
    const std::uint8_t sequence = link ? CMixerLink::Following(link->sequence) : 0;
    BeginFrame(FrameByte::kSubGroupCard, HostCommand::kDirectory);
    Put(sequence);
    Put(kAnswerTag);
    PutText(path);
    if (!FinishFrame())
        return -2; // a refused request leaves the sequence and the kept path alone
    if (link) {
        link->sequence = sequence;
        link->directoryPath = path;
    }
    SendFrame(token);
    return 0;
}

int CVRCommunicator::ResendDirectoryRequest(tToken token)
{
    CPortingLocker hold(m_lock);
    CMixerLink* link = LinkLocked(token);
    // Repeats the last kept path under a new sequence; a token with no link gets an empty path.
    const std::string path = link ? link->directoryPath : std::string();
    return RequestDirectory(token, path);
}

int CVRCommunicator::RequestFileDownload(tToken token, const std::string& path)
{
    CPortingLocker hold(m_lock);
    CMixerLink* link = LinkLocked(token);
    BeginFrame(FrameByte::kSubGroupCard, HostCommand::kFileDownload);
    // Download and upload reuse the current sequence, whereas restore (below) and the directory
    // request advance it.
    Put(link ? link->CurrentSequence() : 0);
    Put(kAnswerTag);
    PutText(path);
    return FinishAndSend(token);
}

int CVRCommunicator::RequestRestore(tToken token)
{
    CPortingLocker hold(m_lock);
    CMixerLink* link = LinkLocked(token);
    const std::uint8_t sequence = link ? link->NextSequence() : 0;
    BeginFrame(FrameByte::kSubGroupCard, HostCommand::kRestore);
    Put(sequence);
    Put(kAnswerTag);
    return FinishAndSend(token); // ten bytes: never refused
}

int CVRCommunicator::RequestFileUpload(tToken token, std::uint8_t b1, std::uint8_t b2, const std::string& path)
{
    CPortingLocker hold(m_lock);
    CMixerLink* link = LinkLocked(token);
    BeginFrame(FrameByte::kSubGroupCard, HostCommand::kFileUpload);
    Put(link ? link->CurrentSequence() : 0);
    Put(kAnswerTag);
    Put(b1);
    Put(b2);
    PutText(path);
    return FinishAndSend(token);
}

int CVRCommunicator::SendTransferMode(tToken token, std::uint8_t mode)
{
    CPortingLocker hold(m_lock);
    BeginFrame(FrameByte::kSubGroupCard, HostCommand::kTransferMode);
    Put(mode);
    return FinishAndSend(token);
}

int CVRCommunicator::RequestRename(tToken token, const std::string& oldName, const std::string& newName)
{
    CPortingLocker hold(m_lock);
    BeginFrame(FrameByte::kSubGroupCard, HostCommand::kRename);
    Put(LargeModelFlag(token));
    Put(0x00);
    PutText(oldName);
    PutText(newName);
    return FinishAndSend(token);
}

int CVRCommunicator::RequestDelete(tToken token, const std::string& name)
{
    CPortingLocker hold(m_lock);
    BeginFrame(FrameByte::kSubGroupCard, HostCommand::kDelete);
    Put(LargeModelFlag(token));
    Put(0x00);
    PutText(name);
    return FinishAndSend(token);
}

int CVRCommunicator::SendStatusReply(tToken token, std::uint8_t packet, std::uint8_t code, std::string_view text)
{
    // The text's length travels in one data byte.
    if (text.size() > 0x7F)
        return -2;
    CPortingLocker hold(m_lock);
    CMixerLink* link = LinkLocked(token);
    // A transfer acknowledges every packet with the same text: the frame is
    // built once for it, and only the sequence, packet and code change.
    if (m_statusLength == 0 || text != m_statusText)
        PrepareStatusFrame(text);
    std::copy_n(m_statusFrame.begin(), m_statusLength, m_frame.begin());
    m_frameLength = m_statusLength;
    const std::uint8_t sequence = link ? link->CurrentSequence() : 0;
    m_frame[kStatusSequenceAt] = sequence;
    m_frame[kStatusPacketAt] = packet;
    m_frame[kStatusCodeAt] = code;
    // XOR is its own inverse, so XOR-ing the new bytes into the checksum taken with zeros in their
    // place gives the full checksum. Example: cached 0x15, sequence 0x03, packet 0x10, code 0x01
    // gives 0x15 ^ 0x12 = 0x07.
    m_frame[static_cast<std::size_t>(m_frameLength - 2)] = (m_statusChecksum ^ sequence ^ packet ^ code) & 0x7F;
    SendChecksummedFrame(token, link);
    return 0;
}

void CVRCommunicator::PrepareStatusFrame(std::string_view text)
{
    BeginFrame(FrameByte::kSubGroupCard, HostCommand::kStatus);
    Put(0); // sequence
    Put(0); // packet
    Put(0); // code
    Put(static_cast<std::uint8_t>(text.size()));
    PutText(text);
    // The frame is a six-byte header, three zeros, the length byte, up to 127 text bytes, the
    // terminating zero, the checksum and F7: at most 140 bytes.
    FinishFrame(); // at most 140 bytes
    // The checksum of the frame with zeros in the three bytes that change.
    m_statusChecksum = XorChecksum(m_frameLength - 3, m_frame.data() + 1);
    std::copy_n(m_frame.begin(), m_frameLength, m_statusFrame.begin());
    m_statusLength = m_frameLength;
    m_statusText = text;
}

// Under m_lock: a data packet's frame up to its packed bytes.
void CVRCommunicator::BeginDataPacket(CMixerLink* link, std::uint8_t packet, int packedLength)
{
    BeginFrame(FrameByte::kSubGroupCard, HostCommand::kDataPacket);
    Put(link ? link->CurrentSequence() : 0);
    Put(packet);
    // The packed length travels as a five-byte value and the packed bytes follow it.
    PutValue32(static_cast<std::uint32_t>(packedLength));
}

int CVRCommunicator::SendDataPacket(tToken token, int packedLength, const std::uint8_t* packedData, std::uint8_t packet)
{
    // Refused before the lock is taken, with the same -2 as an oversized frame.
    if (packedLength < 0 || (packedLength > 0 && !packedData))
        return -2;
    CPortingLocker hold(m_lock);
    CMixerLink* link = LinkLocked(token);
    BeginDataPacket(link, packet, packedLength);
    PutBytes(packedData, packedLength);
    return FinishAndSend(token, link);
}

int CVRCommunicator::SendUnpackedDataPacket(tToken token, int count, const std::uint8_t* data, std::uint8_t packet)
{
    if (count < 0 || (count > 0 && !data))
        return -2;
    CPortingLocker hold(m_lock);
    CMixerLink* link = LinkLocked(token);
    const int packedLength = Packed7BitSize(count);
    BeginDataPacket(link, packet, packedLength);
    // Checked before packing, so Pack7Bit never writes past the frame buffer.
    if (packedLength > kFrameBufferSize - m_frameLength)
        m_frameOverflow = true; // refused below, as an oversized packed form is
    else
        m_frameLength += Pack7Bit(data, m_frame.data() + m_frameLength, count);
    return FinishAndSend(token, link);
}

int CVRCommunicator::SendEndOfData(tToken token, std::uint8_t packet)
{
    CPortingLocker hold(m_lock);
    CMixerLink* link = LinkLocked(token);
    BeginFrame(FrameByte::kSubGroupCard, HostCommand::kEndOfData);
    Put(link ? link->CurrentSequence() : 0);
    Put(packet);
    return FinishAndSend(token);
}

int CVRCommunicator::SetMeterStream(tToken token, bool on)
{
    CPortingLocker hold(m_lock);
    // The only builder in the stream subgroup; the screen-shot capture turns the stream off and
    // back on through it.
    BeginFrame(FrameByte::kSubGroupStream, HostCommand::kMeterStream);
    Put(on ? 1 : 0);
    return FinishAndSend(token);
}

// ---- group 0x20 ----

void CVRCommunicator::RequestVersion(std::uint8_t what, int outputDevice, tToken token)
{
    CPortingLocker hold(m_lock);
    std::uint8_t request[kVersionRequestLength];
    // Built from the token and sent straight to the given output device, bypassing the links, so
    // the version request also reaches consoles not yet registered.
    BuildVersionRequest(what, token, request);
    m_midi.SendSysEx(outputDevice, request, kVersionRequestLength);
}

void CVRCommunicator::RequestVersionsOnAllPorts()
{
    // Position i of the token list belongs to output device i, so each port is asked with its own
    // token.
    const std::vector<tToken> tokens = m_registry.GetPortTokens();
    for (std::size_t i = 0; i < tokens.size(); ++i)
        RequestVersion(kAskSearch, static_cast<int>(i), tokens[i]);
}

void CVRCommunicator::RequestBootLoaderVersionFromAll()
{
    // Each registered console is asked on its own output device, with 0 in place of a token.
    for (const tToken token : m_registry.GetMixerTokens())
        RequestVersion(kAskBootLoaderVersion, m_registry.OutputDeviceOf(token), 0);
}

void CVRCommunicator::SendReboot(tToken token)
{
    const int device = m_registry.OutputDeviceOf(token);
    // A console with no known output device gets no reboot message.
    if (device < 0)
        return;
    CPortingLocker hold(m_lock);
    const std::uint8_t reboot[] = {FrameByte::kSysExStart, FrameByte::kManufacturer, FrameByte::kAnyDevice,
                                   FrameByte::kGroupSystem, kRebootCommand, FrameByte::kSysExEnd};
    m_midi.SendSysEx(device, reboot, static_cast<int>(sizeof reboot));
}

// ---- sending ----

void CVRCommunicator::SendFrame(tToken token)
{
    CPortingLocker hold(m_lock);
    StoreFrameChecksum(m_frame.data(), m_frameLength);
    SendChecksummedFrame(token, LinkLocked(token));
}

void CVRCommunicator::SendChecksummedFrame(tToken token, CMixerLink* link)
{
    if (!link)
        return;
    // Kept so that ResendLastFrame can send this frame again.
    std::copy_n(m_frame.begin(), m_frameLength, link->lastFrame.begin());
    link->lastFrameLength = m_frameLength;
    // Asked of the registry again only after its devices changed: every
    // packet of a transfer is sent here. The count is read before the device,
    // so a change in between is seen at the next frame.
    const std::uint32_t changes = m_registry.DeviceChanges();
    if (link->outputDeviceChanges != changes) {
        link->outputDevice = m_registry.OutputDeviceOf(token);
        link->outputDeviceChanges = changes;
    }
    const int device = link->outputDevice;
    // When no device is known the frame is not sent, but it is still kept as the last frame.
    if (device >= 0)
        m_midi.SendSysEx(device, m_frame.data(), m_frameLength);
}

void CVRCommunicator::ResendLastFrame(tToken token)
{
    CPortingLocker hold(m_lock);
    // FindLink rather than LinkLocked, so a resend never creates a link.
    CMixerLink* link = FindLink(token);
    if (!link || link->lastFrameLength <= 0)
        return;
    std::copy_n(link->lastFrame.begin(), link->lastFrameLength, m_frame.begin());
    // The kept frame already carries its checksum, so storing it again in SendFrame leaves the
    // same bytes.
    m_frameLength = link->lastFrameLength;
    SendFrame(token);
}

// ---- input ----

void CVRCommunicator::OnSysEx(int inputDevice, const std::uint8_t* message, int length)
{
    if (!message || length <= 0)
        return;
    // Most replies come while no request waits to be sent again: they pass
    // without the lookup and the lock.
    if (m_resendArmed.load()) {
        // Looked up before the lock is taken, because the registry guards its console map with its
        // own mutex.
        const tToken token = m_registry.TokenOfInputDevice(inputDevice);
        CPortingLocker hold(m_lock);
        CMixerLink* link = token == kNoToken ? nullptr : FindLink(token);
        // Only a reply whose command matches the one the pending request awaits ends its resends.
        if (link && link->resendPending && ReplyCommand(length, message) == link->expectedReply)
            link->resendPending = false;
        // The flag is recomputed over every link, so it stays set while any console still has a
        // request pending.
        m_resendArmed.store(std::any_of(m_links.begin(), m_links.end(),
                                        [](const auto& entry) { return entry.second->resendPending; }));
    }
    // Card replies (group 0x21) first: every packet of a transfer is one.
    // A version reply is of group 0x20, so the order changes nothing else.
    if (IsCommandReply(length, message)) {
        if (CCardReplyHandler* handler = m_replyHandler.load())
            handler->DispatchReply(message, inputDevice, length);
    } else if (IsVersionReply(message, length)) {
        m_registry.OnVersionReply(message, length, inputDevice);
    }
}

void CVRCommunicator::OnPortClosed(int direction, int device)
{
    // Only input, output and stalled ports reach the handler.
    if (direction != kPortInput && direction != kPortOutput && direction != kPortStalled)
        return;
    std::function<void(int, int)> handler;
    {
        CPortingLocker hold(m_lock);
        // Copied under the lock and called after it is released, so the handler is not run while
        // the lock is held.
        handler = m_portClosedHandler;
    }
    if (handler)
        handler(direction, device);
}

void CVRCommunicator::SetPortClosedHandler(std::function<void(int direction, int device)> handler)
{
    CPortingLocker hold(m_lock);
    m_portClosedHandler = std::move(handler);
}

void CVRCommunicator::OnTick(std::uint64_t now)
{
    // The lock is taken per console, and the tokens are a copy from the registry.
    for (const tToken token : m_registry.GetMixerTokens()) {
        CPortingLocker hold(m_lock);
        CMixerLink* link = FindLink(token);
        // A request is resent only once the tick time passes its deadline, and the new deadline
        // counts from the current clock.
        if (!link || !link->resendPending || now <= link->resendDeadline)
            continue;
        link->resendDeadline = GetMicroseconds() + kResendIntervalMicroseconds;
        std::copy_n(link->pendingFrame.begin(), link->pendingFrameLength, m_frame.begin());
        m_frameLength = link->pendingFrameLength;
        SendFrame(token);
    }
    // Runs after the resends on each tick that carries a time, and only while a reply handler is
    // set.
    if (CCardReplyHandler* handler = m_replyHandler.load())
        handler->CheckTimeouts(now);
}

CMixerRecord CVRCommunicator::GetOwnRecord() const
{
    CPortingLocker hold(m_lock);
    // Returned as a copy, so the caller never reads the record while another thread changes it.
    return m_ownRecord;
}

std::uint8_t RandomSequence()
{
    // Seeded once from the clock on the first call; the mutex serialises use of the shared
    // generator across threads.
    static std::mt19937 random(static_cast<std::mt19937::result_type>(GetMicroseconds()));
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // One of 127 values from 0 to 126, so the result always fits a 7-bit data byte.
    return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 126)(random));
}
