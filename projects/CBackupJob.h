#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QStringList>

#include "link/MixerToken.h"
#include "projects/CCardJob.h"
#include "projects/CProjectDirEntry.h"

class CCardReply;
class CFolderSaveFile;
class CJobProgress;
class CProjectManager;
class CProjectManagerData;

// Copies projects from a console's card into OPI archives, one per project
// ("folder + name + .opi"), in one transfer session: TransferMode::kStart, then
// per project the listing of its folder and sub-folders (tag text in 'P'
// parts and 'Q'), then every listed file read as a tar member in 'T' packets
// ended by 'U', written as it comes, each member padded to whole blocks and
// the archive ended by two zero blocks; TransferMode::kEnd at the end.
//
// An archive is written to a file in its folder that has no name until it
// is complete and on the disk, and only then takes "name.opi", so a failure, Cancel or
// time-out leaves any earlier archive as it was; archives finished earlier
// in the run stay. A symbolic link at "name.opi" is replaced itself, never
// written through. Every way out goes through Fail, which gives back the
// console's mode and the meter streams.
//
// One job per console record; the record's lock is held by every caller.
// Start runs on the user-interface thread, the replies and time-outs on the
// event-queue thread, Cancel polling on the user-interface thread.
class CBackupJob : public CCardJob
{
public:
    enum EState : int { kIdle = 0, kAwaitingMode = 1, kListing = 2, kListingSubFolders = 3, kReadingFiles = 4 };

    // A listing longer than this is not a listing.
    static constexpr std::size_t kMaxListingText = 4 * 1024 * 1024;

    CBackupJob(CProjectManager& manager, CProjectManagerData& data);
    ~CBackupJob();
    CBackupJob(const CBackupJob&) = delete;
    CBackupJob& operator=(const CBackupJob&) = delete;

    int State() const { return m_state; }
    bool IsRunning() const { return m_state != kIdle; }

    // Enters the record's state kBackup (busy) and asks for TransferMode::kStart.
    void Start(const QStringList& names, const QString& folder);

    // CCardJob, while it runs in the record's state kBackup: the listing's
    // 'P' and 'Q', the files' 'T' and 'U', the status replies, and the
    // console's cancel (whose end of the operation is left to the manager).
    bool OnReply(const CCardReply& reply) override;
    void OnBadChecksum() override { OnTimeout(); }
    void OnDeadline() override { OnTimeout(); }
    void EndOperation() override;
    // The progress window's Cancel: Abort, and the console idle.
    void PollCancel() override;
    // Once a backup has been made on the console, whatever runs: a listing
    // part is dropped, a 'T' puts a backup still reading files to rest (the
    // console's state was changed under it), and a 'U' is still acknowledged.
    bool OnLateReply(const CCardReply& reply) override;

    // File list (listing side). The job feeds and reads it itself as the
    // listing's parts come in; these are public only for the tag parser's
    // tests and benchmark, which give a listing text straight to the parser
    // and read the file list back.
    std::string EntryName(std::size_t i) const;
    std::uint64_t EntrySize(std::size_t i) const;
    std::size_t EntryCount() const { return m_entries.size(); }
    const std::vector<CProjectDirEntry>& Entries() const { return m_entries; }
    void SetListingText(std::string text) { m_listingText = std::move(text); }
    void SetRequestedPath(std::string path) { m_requestedPath = std::move(path); }
    // Reads the listing text into the file list. A path longer than any card
    // path, or entries outgrowing the listing many times over (a value given
    // once and repeated into entry after entry), store nothing.
    enum class EListing { kRead, kPathTooLong, kTooLarge };
    EListing ParseDirectoryListing();
    void AppendListingText(std::string text);

private:
    void AddDirEntry(CProjectDirEntry entry);
    // From the walk index, the next sub-folder to list; none when the
    // entries ran out (the project files are then appended last).
    std::optional<CProjectDirEntry> FindProjectFile();
    void OnStatus(const CCardReply& reply);
    void OnFileData(const CCardReply& reply);
    void OnFileEnd(const CCardReply& reply);
    void OnDirectoryPart(const CCardReply& reply);
    void OnListingEnd(const CCardReply& reply);
    // A time-out, or a reply whose checksum fails: the request or the packet
    // asked for again, or the job given up.
    void OnTimeout();
    void Abort(const std::string& message);
    void Fail(const std::string& message);
    // PollCancel with the window already asked for (null: none).
    bool PollCancel(CJobProgress* progress);
    tToken Token() const;
    CJobProgress* Progress() const;
    void BeginProject(const QString& name);
    void RequestDirectory(const std::string& path);
    void ResendDirectoryRequest();
    void StartFileTransfers();
    void RequestFile();
    void OnErrorStatus(int code);
    // Whether a data packet is the one the current member expects next: the
    // first is numbered 0 and starts with the member's own name, each later
    // one follows the last written.
    bool IsNextPacketOfFile(std::uint8_t packet, const std::vector<std::uint8_t>& bytes, int count) const;
    // The member's name field opens the packet: the tail of the card path
    // asked for (or the packet is too short to tell).
    bool OpensThisFilesMember(const std::vector<std::uint8_t>& bytes, int count) const;
    // The packet just unpacked (count bytes) has the number of the one
    // written last but other bytes, and is not plainly another member's first.
    bool IsConflictingRepeat(std::uint8_t packet, int count) const;
    // The member received for the current entry is whole: its head names
    // the entry, and head plus data are exactly the listed size.
    bool IsMemberWhole() const;
    void FinishFile();
    void FinishProject();
    void FinishRun();
    bool WriteArchive(const char* data, std::int64_t count);
    bool OpenArchive();
    void DiscardArchive();
    void UpdateProgress(float percent, const std::string& label);
    // UpdateProgress for a caller that has just polled Cancel.
    void ShowProgress(CJobProgress& progress, float percent, const std::string& label);
    void PostBackupDone();
    void SendStatus(std::uint8_t packet, int code, std::string_view text);

    CProjectManager& m_manager;
    CProjectManagerData& m_data;

    // Listing.
    std::vector<CProjectDirEntry> m_entries;
    std::string m_listingText;
    std::string m_requestedPath;
    std::vector<CProjectDirEntry> m_projectFiles; // ".prj" entries, listed last
    std::uint8_t m_partCounter = 0;
    std::size_t m_walkIndex = 0;
    int m_resends = 0;

    // Transfers.
    std::string m_cardFolder;
    std::string m_cardFilePath;
    std::string m_copyingLabel;         // of the current project
    std::uint8_t m_fileSequence = 0;    // of the current file's request
    std::vector<std::uint8_t> m_unpacked; // one packet's data, kept for the next
    QString m_archivePath;
    bool m_openArchiveAtFirstData = false;
    std::size_t m_fileIndex = 0;
    std::uint64_t m_bytesOfFile = 0;
    std::unique_ptr<CFolderSaveFile> m_archive;
    QString m_folder;
    std::uint64_t m_totalBytes = 0;
    std::uint64_t m_bytesDone = 0;
    QStringList m_names;
    float m_progressBase = 10;
    float m_lastPercent = -1;
    float m_projectStep = 0;
    float m_projectBase = 0;
    std::string m_lastLabel;
    // m_lastLabel is the copying label, unchanged since it was shown.
    bool m_copyingLabelShown = false;
    int m_state = kIdle;
    std::uint8_t m_lastPacket = 0;
    std::optional<std::uint8_t> m_lastWrittenPacket; // of the current file
    std::vector<std::uint8_t> m_lastWrittenBytes;      // that packet's data
    std::vector<char> m_memberHeader;                  // its head, as received
    int m_retryCount = 0;
};
