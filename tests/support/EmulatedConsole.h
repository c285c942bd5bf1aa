#pragma once

// The console's side of the protocols, for tests: answers version requests
// (main program or boot loader) and the basic card commands, logs every frame
// it receives with its checksum verdict, and misbehaves by rule. It knows
// nothing of the transport: a frame goes in, reply frames come out when due.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "link/IdTag.h"
#include "link/VersionMessages.h"
#include "tests/support/EmulatedArchiveUnpacker.h"
#include "tests/support/EmulatedCardFileReceiver.h"
#include "tests/support/EmulatedCardFileSender.h"
#include "tests/support/EmulatedConsoleClock.h"
#include "tests/support/EmulatedConsoleStreams.h"
#include "tests/support/EmulatedScreenDump.h"
#include "tests/support/EmulatedFirmwareSide.h"

using Bytes = std::vector<std::uint8_t>;

struct CEmulatedProject
{
    std::string name;
    int year = 2026; // written as year - 2000
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool locked = false;
    std::uint32_t value = 0; // the console's own 32-bit value of the entry
    std::vector<CEmulatedCardFile> files{}; // in the project's folder, in listing order
    // A restored project's archive as it came, held as the pieces between
    // its files' data (so the archive and the files are held once).
    std::vector<CEmulatedArchivePiece> archive{};
};

// Puts a file (or folder) into the project, after an entry for each folder
// its path passes through that the project does not hold yet: the card lists
// a folder's files only under the folder's own entry. Refused (false, the
// reason in `refusal`, nothing changed) for a path that is empty or has an
// empty part, a "." or ".." part, a character a listing can not carry ('<',
// '>', '\\' or a control character), one the project holds already, or one
// under a file.
bool AddProjectFile(CEmulatedProject& project, CEmulatedCardFile file, std::string* refusal = nullptr);

struct CEmulatedConsoleConfig
{
    tModelId modelId = kModelIdVR2200;
    std::string modelName = "VR-2200";
    std::string mixerName = "Studio A";
    std::string mainVersionText = "1.50";
    std::uint32_t mainVersionNumber = 0x00010032;
    std::string bootLoaderVersionText = "1.02";
    std::uint32_t bootLoaderVersionNumber = 0x00010002;
    tIdTag idTag = MakeIdTag({26, 3, 14, 9, 26, 53});
    std::uint8_t deviceByte = 0x10;
    // The console runs its boot loader: the search is answered by it, and a
    // request for the main-program version goes unanswered.
    bool runsBootLoader = false;

    bool cardPresent = true;
    std::uint32_t totalBlocks = 1'000'000;
    std::uint32_t usedBlocks = 250'000;
    std::uint32_t freeBlocks = 750'000;
    std::string volumeLabel = "VRCARD";
    std::uint32_t serialNumber = 0x1234;
    std::uint32_t clusterSize = 32768;
    std::vector<CEmulatedProject> projects;
    std::string currentProject;
    // The count 'C' announces; -1 announces the number of projects.
    std::int64_t announcedProjectCount = -1;
    // After its first current-project reply the console announces, once, that
    // its project list changed (notice 'A' CardNotice::kNoticeListChanged),
    // 100 ms later.
    bool announceListChangeOnce = false;
    // Transfer mode 0 (the end of a transfer session) is answered by the
    // "operation ended" notice ('A' CardNotice::kNoticeOperationEnded,
    // sub-code 0) instead of status 0.
    bool noticeOnTransferEnd = false;
    // Directory listings (0x10) go out in 'P' parts of this many text bytes;
    // the n-th part (from 1, 0 for none) carries a wrong part counter.
    int listingPartBytes = 100;
    int listingMiscountNth = 0;
    // A card folder's listing text as given here, in place of the one its
    // project's files give.
    std::map<std::string, std::string> listingTexts;
    // The card's clock: the time (seconds since 1970, UTC) a file written
    // onto the card gets; 0 takes the computer's clock at the write.
    std::uint32_t cardClock = 0;

    CEmulatedScreenConfig screen;
    CEmulatedClockConfig clock;
    // Behind a socket (CEmulatedConsoleServer): once this many messages have
    // come, the console reads nothing more, as a console that hangs while
    // plugged in; the host's bytes pile up in the socket. 0: it always reads.
    int stopReadingAfter = 0;
    CEmulatedStreamsConfig streams;

    CEmulatedFirmwareConfig firmware;

    static CEmulatedConsoleConfig VR4400(std::string mixerName = "Studio B");
};

// Which replies a fault rule applies to.
inline constexpr int kAnyReply = -1;
inline constexpr int kVersionReplyKey = 0x100; // version replies (card replies use their letter)

struct CFaultRule
{
    enum class EKind {
        kDrop,            // the reply is not sent
        kDelay,           // sent delayMicroseconds later
        kRepeat,          // sent twice
        kCorruptChecksum, // its checksum byte is wrong
        kTruncate,        // cut to keepBytes, then F7
        kNak,             // answered with status CardStatus::kResend instead
        kBusy,            // answered with status CardStatus::kBusy instead
        kSilent,          // from this reply on nothing is answered
        kVanish,          // from this reply on the console is gone (close notice)
        kOperationEnded,  // answered with the notice "operation ended" ('A' kNoticeOperationEnded, sub-code 0) instead
        kLateCopy,        // sent, and sent once more delayMicroseconds later (into a later file or project)
    };
    EKind kind = EKind::kDrop;
    int reply = kAnyReply; // kAnyReply, kVersionReplyKey or a card reply letter
    int nth = 1;           // the n-th matching reply (from 1); 0 = every one
    std::uint64_t delayMicroseconds = 0;
    int keepBytes = 0;
    int seen = 0; // matching replies so far
};

struct CLoggedFrame
{
    Bytes bytes;
    std::uint64_t time = 0;
    // Group 0x21 frames carry a checksum; it is checked on arrival.
    bool hasChecksum = false;
    bool checksumOk = true;
    // Starts with F0 and ends with F7.
    bool framed = true;
};

class CEmulatedConsole
{
public:
    explicit CEmulatedConsole(CEmulatedConsoleConfig config = {});

    // One complete message from the host, at time `now` (microseconds).
    void Receive(const std::uint8_t* message, int length, std::uint64_t now);
    void Receive(const Bytes& message, std::uint64_t now) { Receive(message.data(), static_cast<int>(message.size()), now); }
    // Replies due at `now`, in order. Each call is a step of the console's
    // own loop: a restored project is stored on the step after the one that
    // took its end of data's status.
    std::vector<Bytes> TakeReplies(std::uint64_t now);
    bool HasPendingReplies() const { return !m_outbox.empty() || m_pendingStore.has_value(); }
    // Forgets the replies not yet taken (the host that was to read them is gone).
    void DropPendingReplies() { m_outbox.clear(); }
    // Earliest due time of a pending reply (0 when none).
    std::uint64_t NextDueTime() const;
    // Queues a message the console sends on its own (or a malformed one).
    void SendUnsolicited(Bytes message, std::uint64_t due = 0);
    // The console's own card messages: a notice 'A' of any kind and sub-code,
    // and the project flag 'O'.
    void SendNotice(std::uint8_t kind, std::uint8_t subCode = 0, std::uint64_t due = 0);
    void SendProjectFlag(std::uint8_t flag, std::uint64_t due = 0);
    // 0x03 and 0x04 requests whose model byte (1 for the VR-4400, else 0) was
    // wrong; the console does not answer them.
    int WrongModelRequests() const { return m_wrongModelRequests; }

    // A real-time byte from the host (active sensing).
    void ReceiveRealTime(std::uint8_t status, std::uint64_t now);
    void AddFault(CFaultRule rule) { m_faults.push_back(rule); }
    // Forgets every fault rule and the silence they caused; a vanished
    // console stays gone.
    void ClearFaults();
    bool HasVanished() const { return m_vanished; }
    // The host's data packets (EmulatedConsoleRestore.cpp).
    CEmulatedCardFileReceiver& FileReceiver() { return m_fileReceiver; }
    CEmulatedRestoreSettings& RestoreSettings() { return m_restore; }
    // The archive stream of each restored project on the card, by project
    // name, put together from the pieces it keeps and the project's files
    // (as the card holds them now).
    std::map<std::string, Bytes> RestoredArchives() const;
    // A restored project whose end of data has been answered and which is
    // not stored yet: the card does not list it until its next step.
    bool IsStoringProject() const { return m_pendingStore.has_value(); }
    // Stores such a project now (the host that would take the notice is gone).
    void FinishStoring(std::uint64_t now);
    // Restored streams that were no sound archive.
    int RejectedArchives() const { return m_rejectedArchives; }
    // Single-file uploads (EmulatedConsoleUpload.cpp): each completed one's
    // file by its card path, as it arrived. The card itself holds the file
    // in its project's files, and lists and sends it from there.
    CEmulatedUploadSettings& UploadSettings() { return m_upload; }
    const std::map<std::string, Bytes>& UploadedFiles() const { return m_uploadedFiles; }
    // The card file reads (EmulatedConsoleCardFiles.cpp).
    CEmulatedCardFileSender& FileSender() { return m_fileSender; }
    // The project's folder on the card: "/ORVANT_VR-2200/bank001/NAME".
    std::string ProjectFolder(const std::string& name) const;
    // The listing text of a card folder as the console sends it; empty for
    // an unknown folder.
    std::string ListingText(const std::string& cardFolder) const;

    const std::vector<CLoggedFrame>& Log() const { return m_log; }
    // Frames that arrived unframed or with a wrong checksum.
    std::vector<CLoggedFrame> BadFrames() const;
    // Received frames of group 0x21 with that sub-group and command.
    std::vector<Bytes> FramesOf(std::uint8_t subGroup, std::uint8_t command) const;
    // Received version requests (group 0x20, command 0x00).
    std::vector<Bytes> VersionRequests() const;
    void ClearLog() { m_log.clear(); }

    CEmulatedConsoleConfig& Config() { return m_config; }
    const CEmulatedConsoleConfig& Config() const { return m_config; }
    const CEmulatedFirmwareSide& Firmware() const { return m_firmware; }
    bool MeterStreamOn() const { return m_streams.MeterStreamOn(); }
    // Meter frames, meter points, transport and MIDI time code.
    CEmulatedConsoleStreams& Streams() { return m_streams; }
    int LastTransferMode() const { return m_transferMode; }

    // The reply frames themselves, for tests that feed them by hand.
    Bytes VersionReply(std::uint8_t program, std::uint32_t token) const;
    Bytes CardReply(std::uint8_t letter, const Bytes& data) const;
    Bytes StatusReply(std::uint8_t sequence, std::uint8_t packet, std::int8_t code) const;

private:
    friend class CEmulatedFirmwareSide;
    struct CPending
    {
        Bytes bytes;
        std::uint64_t due;
    };

    void Answer(const Bytes& frame, std::uint64_t now);
    void AnswerVersionRequest(const Bytes& frame, std::uint64_t now);
    void AnswerCardCommand(const Bytes& frame, std::uint64_t now);
    void Reply(Bytes reply, int key, std::uint64_t now);
    Bytes CardInfoReply(std::uint8_t part) const;
    Bytes ProjectEntryReply(std::uint32_t index) const;
    // EmulatedScreenDump.cpp and EmulatedConsoleClock.cpp
    void AnswerScreenDump(std::uint64_t now);
    void ScheduleClockMessages(std::uint64_t searchTime);
    // Byte 6 of a 0x03 or 0x04 request names this console's model.
    bool HasOwnModelByte(const Bytes& frame);
    std::uint32_t AnnouncedProjectCount() const;
    void AfterCurrentProjectName(std::uint64_t now);
    // EmulatedConsoleRename.cpp
    void AnswerRename(const Bytes& frame, std::uint64_t now);
    // EmulatedConsoleRestore.cpp
    void AnswerRestoreRequest(const Bytes& frame, std::uint64_t now);
    void AnswerReceivedFrame(const Bytes& frame, std::uint64_t now);
    void AnswerDelete(const Bytes& frame, std::uint64_t now);
    // The reception's end: the unpacked project, or a rejected stream.
    void EndRestoredArchive();
    void StorePendingProject(std::uint64_t now);
    void StoreRestoredProject(CEmulatedUnpackedProject project);
    bool MaySendNotice() const;
    // EmulatedConsoleUpload.cpp
    void AnswerFileWrite(const Bytes& frame, std::uint64_t now);
    // True when the 0x12 opened the reception of an upload.
    bool StartUploadReception(const Bytes& frame, std::uint64_t now);
    void StoreUploadedFile(const std::string& cardPath, const CEmulatedReceivedBytes& bytes);
    // EmulatedConsoleCardFiles.cpp
    void AnswerFileRead(const Bytes& frame, std::uint64_t now);
    void AnswerHostStatus(const Bytes& frame, std::uint64_t now);
    void AnswerDirectory(const Bytes& frame, std::uint64_t now);
    // The project whose folder holds a card path, and the path inside that
    // folder (empty for the folder itself).
    struct CCardPlace
    {
        std::size_t project = 0;
        std::string inside;
    };
    std::optional<CCardPlace> PlaceOf(const std::string& cardPath) const;
    // The file or folder at a card path; none for a project's own folder.
    const CEmulatedCardFile* CardFile(const std::string& cardPath) const;
    std::optional<CEmulatedCardFileSender::CMember> CardFileMember(const std::string& cardPath) const;
    void ReadCardFile(const std::string& cardPath, std::size_t offset, std::size_t count, std::uint8_t* out) const;
    // Writes a file into its project's folder, replacing one of that path.
    void WriteCardFile(const std::string& cardPath, Bytes data, std::uint32_t mtime);
    std::uint32_t CardTime() const;

    CEmulatedConsoleConfig m_config;
    std::vector<CFaultRule> m_faults;
    std::vector<CLoggedFrame> m_log;
    std::deque<CPending> m_outbox;
    bool m_silent = false;
    bool m_vanished = false;
    CEmulatedConsoleStreams m_streams;
    int m_transferMode = -1;
    int m_wrongModelRequests = 0;
    bool m_listChangeAnnounced = false;
    CEmulatedFirmwareSide m_firmware;
    CEmulatedCardFileReceiver m_fileReceiver;
    CEmulatedRestoreSettings m_restore;
    CEmulatedArchiveUnpacker m_unpacker; // of the restore under way
    std::optional<CEmulatedUnpackedProject> m_endedProject; // by the end of data just taken
    // A restored project whose end of data was answered, to be stored on
    // the next step, and when its notice is due at the earliest.
    struct CPendingStore
    {
        CEmulatedUnpackedProject project;
        std::uint64_t noticeDue = 0;
        bool stepTaken = false; // the step that took the status is over
    };
    std::optional<CPendingStore> m_pendingStore;
    int m_rejectedArchives = 0;
    CEmulatedUploadSettings m_upload;
    std::string m_uploadPath; // of the accepted 0x13 whose data are awaited
    std::map<std::string, Bytes> m_uploadedFiles;
    CEmulatedCardFileSender m_fileSender;
    int m_listingParts = 0;
};
