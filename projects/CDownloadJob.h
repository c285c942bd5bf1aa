#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "projects/CFileTransferJob.h"

class CCardReply;

// Reads one card file into a file on the computer (the record's state
// kDownload), the card list's way to fetch a project's memo: the file
// request (HostCommand::kFileDownload), the console's tar member in 'T'
// packets, each acknowledged by number and written as it comes, and its
// 'U'. The download succeeds only when the member is whole: its header and
// exactly the data size the header gives.
// A packet the console repeats (its acknowledgement was lost) is
// acknowledged again and not written twice.
//
// Threads: Start on the user-interface thread, the replies and time-outs on
// the event-queue thread; every caller holds the console record's lock.
// One job per console record, which owns it.
class CDownloadJob : public CFileTransferJob
{
public:
    CDownloadJob(CProjectManager& manager, CProjectManagerData& data);

    // From an idle console: the local file truncated, kDownload, busy, the
    // deadline, the request. False, with nothing sent, when the local file
    // does not open. A file larger than maxDataBytes (as its member header
    // lists it, or as its data come) ends the download as soon as that is
    // known: the local file never holds more than the header and maxDataBytes.
    bool Start(int command, const QString& cardPath, const QString& localFileName, std::uint64_t maxDataBytes);

    // CCardJob, in the record's state kDownload: 'T', 'U' and the status replies.
    bool OnReply(const CCardReply& reply) override;

private:
    void OnDownloadData(const CCardReply& reply);
    void OnDownloadEnd(const CCardReply& reply);
    void OnDownloadStatus(const CCardReply& reply);
    // The console sends the last packet again.
    void AskAgain() override;
    bool HasPackets() const;
    // The packet taken last; 0 before the first.
    std::uint8_t LastPacket() const;
    // The member's head as received so far.
    std::span<const char> Head() const;
    // The data size the member header lists; none before the whole head
    // has come, or when it lists none.
    std::optional<std::uint64_t> ListedSize() const;
    bool IsWholeMember() const;
    // Whether a download that would hold `written` bytes has more data than
    // it may take: as its header lists them, or beyond the limit whatever the
    // header says.
    bool ExceedsLimit(std::uint64_t written) const;

    // The packet expected next.
    std::uint8_t m_expectedPacket = 0;
    // The member's head as received (its header, behind a long-name member
    // for a long path), and the data of the packet written last.
    std::vector<std::uint8_t> m_header;
    std::vector<std::uint8_t> m_lastBytes;
    // The most data bytes the download takes, besides the header.
    std::uint64_t m_limit = UINT64_MAX;
};
