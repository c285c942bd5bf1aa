/*
 * Plays the console's side of the link for tests. Receive logs each frame with its framing and
 * checksum verdict, drops what the console would ignore, and passes the rest to Answer. Answer
 * offers the frame to the firmware side first, then dispatches version requests, card commands and
 * stream frames. Each answer goes through Reply, where the fault rules may drop, delay, repeat,
 * corrupt or replace it, into m_outbox with a due time. TakeReplies hands out what is due, feeds
 * in stream frames, and advances the storing of a restored project.
 */
#include "tests/support/EmulatedConsole.h"

#include "link/FrameCodec.h"

namespace {

void PutValue32(Bytes& out, std::uint32_t value)
{
    // EncodeValue32 writes five bytes per value, as every 32-bit field in these replies takes.
    std::uint8_t encoded[5];
    EncodeValue32(value, encoded);
    out.insert(out.end(), encoded, encoded + 5);
}

void PutText(Bytes& out, const std::string& text)
{
    for (const char c : text)
        out.push_back(static_cast<std::uint8_t>(c));
}
} // namespace

CEmulatedConsoleConfig CEmulatedConsoleConfig::VR4400(std::string mixerName)
{
    CEmulatedConsoleConfig config;
    config.modelId = kModelIdVR4400;
    config.modelName = "VR-4400";
    config.mixerName = std::move(mixerName);
    config.idTag = MakeIdTag({25, 11, 2, 17, 5, 9});
    config.deviceByte = 0x11;
    return config;
}

CEmulatedConsole::CEmulatedConsole(CEmulatedConsoleConfig config)
    : m_config(std::move(config))
    , m_streams(m_config.streams, m_config.modelId == kModelIdVR4400)
{
}

void CEmulatedConsole::Receive(const std::uint8_t* message, int length, std::uint64_t now)
{
    CLoggedFrame logged;
    // A negative length logs an empty frame, which then counts as unframed.
    logged.bytes.assign(message, message + std::max(length, 0));
    logged.time = now;
    const Bytes& f = logged.bytes;
    logged.framed = f.size() >= 2 && f.front() == FrameByte::kSysExStart && f.back() == FrameByte::kSysExEnd;
    // A frame of group 0x21 carries a checksum that is checked here; for other frames checksumOk
    // stays true.
    logged.hasChecksum = f.size() >= 4 && f[3] == FrameByte::kGroupConsole;
    if (logged.hasChecksum)
        logged.checksumOk = HasValidFrameChecksum(f.data(), static_cast<int>(f.size()));
    // A firmware data packet uses its own checksum rule, and that verdict replaces the one above.
    if (CEmulatedFirmwareSide::IsDataPacket(f)) {
        logged.hasChecksum = true;
        logged.checksumOk = CEmulatedFirmwareSide::HasValidPacketChecksum(f);
    }
    m_log.push_back(logged);

    // Frames are logged even by a silent or vanished console, but such a console answers nothing,
    // and neither does an unframed frame.
    if (m_vanished || m_silent || !logged.framed)
        return;
    // A screen dump request is answered before the manufacturer and length checks below.
    if (IsScreenDumpRequest(f)) {
        AnswerScreenDump(now);
        return;
    }
    if (f.size() < 6 || f[1] != FrameByte::kManufacturer)
        return;
    // Only a group 0x21 frame is dropped for its checksum; a data packet of another group that
    // fails its own check still goes on to Answer.
    if (logged.hasChecksum && !logged.checksumOk && f[3] == FrameByte::kGroupConsole)
        return; // the console's firmware drops a frame with a bad checksum
    Answer(f, now);
}

void CEmulatedConsole::Answer(const Bytes& frame, std::uint64_t now)
{
    // The firmware side gets the first chance at each frame; when it takes it, nothing else
    // answers.
    if (m_firmware.Receive(*this, frame, now))
        return;
    // A version request is answered only at exactly kVersionRequestLength bytes; any other length
    // goes unanswered.
    if (frame[3] == FrameByte::kGroupSystem && frame[4] == 0x00 && frame.size() == kVersionRequestLength)
        AnswerVersionRequest(frame, now);
    else if (frame[3] == FrameByte::kGroupConsole && frame[4] == FrameByte::kSubGroupCard)
        AnswerCardCommand(frame, now);
    else if (frame[3] == FrameByte::kGroupConsole && frame[4] == FrameByte::kSubGroupStream)
        m_streams.Receive(frame, now);
}

void CEmulatedConsole::ReceiveRealTime(std::uint8_t status, std::uint64_t now)
{
    if (!m_vanished && !m_silent)
        m_firmware.ReceiveRealTime(*this, status, now);
}

void CEmulatedConsole::AnswerVersionRequest(const Bytes& frame, std::uint64_t now)
{
    // The token sits at bytes 6..10 and is echoed in the reply, so the host can pair the answer
    // with its request.
    const std::uint32_t token = DecodeValue32(frame.data() + 6);
    std::uint8_t program = 0;
    switch (frame[5]) {
    case kAskSearch:
        program = m_config.runsBootLoader ? kProgramBootLoader : kProgramMain;
        // Only the search starts the console's clock messages.
        ScheduleClockMessages(now);
        break;
    case kAskMainVersion:
        // A console in its boot loader has no main program to answer for it.
        if (m_config.runsBootLoader)
            return;
        program = kProgramMain;
        break;
    case kAskBootLoaderVersion:
        program = kProgramBootLoader;
        break;
    default:
        return;
    }
    Reply(VersionReply(program, token), kVersionReplyKey, now);
}

void CEmulatedConsole::AnswerCardCommand(const Bytes& frame, std::uint64_t now)
{
    const int n = static_cast<int>(frame.size());
    // The plain success status: sequence 0, packet 0, code 0. Each case checks its exact frame
    // length and drops the frame silently on a mismatch.
    const auto ok = [&] { return StatusReply(0, 0, 0); };
    switch (frame[5]) {
    case 0x02:
        if (n == 9)
            Reply(CardInfoReply(frame[6]), 'B', now);
        break;
    case 0x03:
        if (n == 10 && HasOwnModelByte(frame)) {
            Bytes data;
            // The announced count can differ from the number of projects, so the host may ask for
            // an index past the end; 0x04 answers that with status 4.
            PutValue32(data, AnnouncedProjectCount());
            Reply(CardReply('C', data), 'C', now);
        }
        break;
    case 0x04:
        if (n == 15 && HasOwnModelByte(frame)) {
            const std::uint32_t index = DecodeValue32(frame.data() + 8);
            if (index < m_config.projects.size())
                Reply(ProjectEntryReply(index), 'D', now);
            else
                Reply(StatusReply(0, 0, 4), 'S', now);
        }
        break;
    case 0x05: {
        Bytes data;
        PutText(data, m_config.currentProject);
        // The current project's name goes NUL-terminated, and an empty name is a lone NUL.
        data.push_back(0);
        Reply(CardReply('E', data), 'E', now);
        AfterCurrentProjectName(now);
        break;
    }
    case 0x10:
        AnswerDirectory(frame, now);
        break;
    case 0x11:
        AnswerFileRead(frame, now);
        break;
    case 0x53:
        AnswerHostStatus(frame, now);
        break;
    case 0x13:
        AnswerFileWrite(frame, now);
        break;
    case 0x14:
        if (n == 9) {
            // Mode 0 ends a transfer session, and only it can draw the operation-ended notice in
            // place of the status.
            m_transferMode = frame[6];
            if (m_transferMode == 0 && m_config.noticeOnTransferEnd)
                Reply(CardReply('A', {4, 0}), 'A', now);
            else
                Reply(ok(), 'S', now);
        }
        break;
    case 0x15:
        AnswerRename(frame, now);
        break;
    case 0x12:
        AnswerRestoreRequest(frame, now);
        break;
    case 0x16:
        AnswerDelete(frame, now);
        break;
    case 0x54:
    case 0x55:
        AnswerReceivedFrame(frame, now);
        break;
    default:
        break; // the transfers are answered by later additions
    }
}

void CEmulatedConsole::Reply(Bytes reply, int key, std::uint64_t now)
{
    // Each rule whose key matches counts this reply in `seen` before its nth is checked, so nth 2
    // on 'S' hits the second 'S' reply. Drop, silent and vanish return at once, and later rules do
    // not count that reply. Other effects stack: delay plus repeat sends two copies, both delayed.
    std::uint64_t due = now;
    int copies = 1;
    std::optional<std::uint64_t> lateCopyDue;
    for (CFaultRule& rule : m_faults) {
        if (rule.reply != kAnyReply && rule.reply != key)
            continue;
        ++rule.seen;
        if (rule.nth != 0 && rule.seen != rule.nth)
            continue;
        switch (rule.kind) {
        case CFaultRule::EKind::kDrop:
            return;
        case CFaultRule::EKind::kDelay:
            due += rule.delayMicroseconds;
            break;
        case CFaultRule::EKind::kRepeat:
            copies = 2;
            break;
        case CFaultRule::EKind::kCorruptChecksum:
            // Flips the low bit of the byte before F7, where CardReply stores the checksum.
            if (reply.size() >= 4)
                reply[reply.size() - 2] ^= 0x01;
            break;
        case CFaultRule::EKind::kTruncate:
            // Keeps the first keepBytes bytes and appends F7; a value at or past the reply's
            // length leaves it whole.
            if (rule.keepBytes >= 0 && static_cast<std::size_t>(rule.keepBytes) < reply.size()) {
                reply.resize(static_cast<std::size_t>(rule.keepBytes));
                reply.push_back(FrameByte::kSysExEnd);
            }
            break;
        case CFaultRule::EKind::kNak:
            // The replacement is seen by the rules after this one, so a later corrupt or truncate
            // rule alters the status that replaced the reply.
            reply = StatusReply(0, 0, 1);
            break;
        case CFaultRule::EKind::kBusy:
            reply = StatusReply(0, 0, 2);
            break;
        case CFaultRule::EKind::kSilent:
            m_silent = true;
            return;
        case CFaultRule::EKind::kVanish:
            m_vanished = true;
            // Vanishing also drops the replies already queued.
            m_outbox.clear();
            return;
        case CFaultRule::EKind::kOperationEnded:
            reply = CardReply('A', {4, 0});
            break;
        case CFaultRule::EKind::kLateCopy:
            // The extra copy is due from now and ignores any delay added above; the main copies
            // keep `due`.
            lateCopyDue = now + rule.delayMicroseconds;
            break;
        }
    }
    for (int i = 0; i < copies; ++i)
        m_outbox.push_back({reply, due});
    if (lateCopyDue)
        m_outbox.push_back({reply, *lateCopyDue});
}

void CEmulatedConsole::ClearFaults()
{
    m_faults.clear();
    // m_vanished is left set: a console that vanished stays gone.
    m_silent = false;
}

std::vector<Bytes> CEmulatedConsole::TakeReplies(std::uint64_t now)
{
    // stepTaken is set at the end of each call. A project pending before call k is therefore
    // stored at the start of call k + 1, the step after the one that took its status.
    if (m_pendingStore && m_pendingStore->stepTaken)
        StorePendingProject(now);
    std::deque<std::pair<Bytes, std::uint64_t>> streamed;
    m_streams.TakeDue(now, streamed);
    // Stream frames are taken even from a silent or vanished console, so they do not pile up, and
    // are then discarded.
    if (!m_silent && !m_vanished)
        for (auto& [bytes, at] : streamed)
            m_outbox.push_back({std::move(bytes), at});
    std::vector<Bytes> due;
    // Scans in queue order, not due order: a delayed reply does not hold back later ones, and
    // replies due together leave in the order they were queued.
    for (auto it = m_outbox.begin(); it != m_outbox.end();) {
        if (it->due <= now) {
            due.push_back(std::move(it->bytes));
            it = m_outbox.erase(it);
        } else {
            ++it;
        }
    }
    if (m_pendingStore)
        m_pendingStore->stepTaken = true;
    return due;
}

std::uint64_t CEmulatedConsole::NextDueTime() const
{
    std::uint64_t next = 0;
    for (const CPending& p : m_outbox)
        if (next == 0 || p.due < next)
            next = p.due;
    return next;
}

void CEmulatedConsole::SendUnsolicited(Bytes message, std::uint64_t due)
{
    m_outbox.push_back({std::move(message), due});
}

std::vector<CLoggedFrame> CEmulatedConsole::BadFrames() const
{
    std::vector<CLoggedFrame> bad;
    // checksumOk defaults to true, so a frame without a checksum is bad only when it is unframed.
    for (const CLoggedFrame& f : m_log)
        if (!f.framed || !f.checksumOk)
            bad.push_back(f);
    return bad;
}

std::vector<Bytes> CEmulatedConsole::FramesOf(std::uint8_t subGroup, std::uint8_t command) const
{
    std::vector<Bytes> frames;
    for (const CLoggedFrame& f : m_log)
        if (f.bytes.size() >= 6 && f.bytes[3] == FrameByte::kGroupConsole && f.bytes[4] == subGroup
            && f.bytes[5] == command)
            frames.push_back(f.bytes);
    return frames;
}

std::vector<Bytes> CEmulatedConsole::VersionRequests() const
{
    std::vector<Bytes> frames;
    for (const CLoggedFrame& f : m_log)
        if (f.bytes.size() >= 6 && f.bytes[3] == FrameByte::kGroupSystem && f.bytes[4] == 0x00)
            frames.push_back(f.bytes);
    return frames;
}

Bytes CEmulatedConsole::VersionReply(std::uint8_t program, std::uint32_t token) const
{
    const bool main = program == kProgramMain;
    const std::string& versionText = main ? m_config.mainVersionText : m_config.bootLoaderVersionText;
    Bytes r{FrameByte::kSysExStart, FrameByte::kManufacturer, m_config.deviceByte, FrameByte::kGroupSystem, 0x01,
            program};
    PutValue32(r, token);
    r.insert(r.end(), m_config.modelId.begin(), m_config.modelId.end());
    // Each text goes with a length byte that counts its terminating NUL.
    r.push_back(static_cast<std::uint8_t>(m_config.modelName.size() + 1));
    PutText(r, m_config.modelName);
    r.push_back(0);
    std::uint8_t packedTag[7];
    // The ID tag goes out 7-bit packed, and seven packed bytes are copied into the reply.
    Pack7Bit(m_config.idTag.data(), packedTag, static_cast<int>(m_config.idTag.size()));
    r.insert(r.end(), packedTag, packedTag + 7);
    PutValue32(r, main ? m_config.mainVersionNumber : m_config.bootLoaderVersionNumber);
    r.push_back(static_cast<std::uint8_t>(versionText.size() + 1));
    PutText(r, versionText);
    r.push_back(0);
    r.push_back(static_cast<std::uint8_t>(m_config.mixerName.size() + 1));
    PutText(r, m_config.mixerName);
    r.push_back(0);
    r.push_back(FrameByte::kSysExEnd);
    return r;
}

Bytes CEmulatedConsole::CardReply(std::uint8_t letter, const Bytes& data) const
{
    // Six header bytes, the data, one byte left for StoreFrameChecksum, then F7.
    Bytes r(data.size() + 8, 0);
    const std::uint8_t head[] = {FrameByte::kSysExStart, FrameByte::kManufacturer, m_config.deviceByte,
                                 FrameByte::kGroupConsole, FrameByte::kSubGroupCard, letter};
    std::copy(std::begin(head), std::end(head), r.begin());
    std::copy(data.begin(), data.end(), r.begin() + 6);
    r.back() = FrameByte::kSysExEnd;
    StoreFrameChecksum(r.data(), static_cast<int>(r.size()));
    return r;
}

Bytes CEmulatedConsole::StatusReply(std::uint8_t sequence, std::uint8_t packet, std::int8_t code) const
{
    return CardReply('S', {sequence, packet, static_cast<std::uint8_t>(code)});
}

Bytes CEmulatedConsole::CardInfoReply(std::uint8_t part) const
{
    Bytes data{part};
    // Part 0 is card presence, part 1 its sizes, label and numbers, part 2 the model name; any
    // other part echoes only its own byte.
    if (part == 0) {
        data.push_back(m_config.cardPresent ? 1 : 0);
    } else if (part == 1) {
        PutValue32(data, m_config.totalBlocks);
        PutValue32(data, m_config.usedBlocks);
        PutValue32(data, m_config.freeBlocks);
        data.push_back(0);
        std::string label = m_config.volumeLabel;
        // The label is cut or NUL-padded to exactly 12 bytes, so the fields after it keep fixed
        // offsets.
        label.resize(12, '\0');
        PutText(data, label);
        PutValue32(data, m_config.serialNumber);
        PutValue32(data, m_config.clusterSize);
    } else if (part == 2) {
        std::string model = m_config.modelName;
        model.resize(64, '\0');
        PutText(data, model);
    }
    return CardReply('B', data);
}

Bytes CEmulatedConsole::ProjectEntryReply(std::uint32_t index) const
{
    const CEmulatedProject& p = m_config.projects[index];
    Bytes data;
    PutValue32(data, p.value);
    // Each date field is one byte, the year as an offset from 2000.
    for (const int field : {p.year - 2000, p.month, p.day, p.hour, p.minute, p.second})
        data.push_back(static_cast<std::uint8_t>(field));
    data.push_back(p.locked ? 1 : 0);
    // The name is cut to 255 bytes and NUL-terminated only when shorter, so a name of 255 bytes or
    // more ends at the checksum with no NUL.
    PutText(data, p.name.substr(0, 255));
    if (p.name.size() < 255)
        data.push_back(0);
    return CardReply('D', data);
}
