#pragma once

#include <cstdint>

#include "projects/CFileTransferJob.h"

class CCardReply;

// Writes one computer file onto the card (the record's states
// kUploadRequested to kUploadEnd), the card list's way to store a project's
// memo: the file write request (HostCommand::kFileUpload, kUploadRequested),
// on its status the restore/receive request (HostCommand::kRestore,
// kUploadSending), on the console's 'R' the
// file in 'T' packets of up to 256 bytes, each acknowledged by number, then
// 'U' (kUploadEnd), whose status ends it.
//
// Threads: Start on the user-interface thread, the replies and time-outs on
// the event-queue thread; every caller holds the console record's lock.
// One job per console record, which owns it.
class CUploadJob : public CFileTransferJob
{
public:
    CUploadJob(CProjectManager& manager, CProjectManagerData& data);

    // From an idle console: the local file opened before anything is sent
    // (a missing file never empties the card's), kUploadRequested, busy, the
    // deadline, the request. False, with nothing sent, when it does not open.
    bool Start(int command, const QString& cardPath, const QString& localFileName);

    // CCardJob, in kUploadRequested to kUploadEnd: the status replies, and
    // 'R' in kUploadSending.
    bool OnReply(const CCardReply& reply) override;

private:
    // The next packet of the file (or its end); in kUploadSending only.
    void SendUploadPacket();
    void OnUploadReady(const CCardReply& reply);
    void OnUploadStatus(const CCardReply& reply);
    // The last frame again.
    void AskAgain() override;
    // kUploadSending opens with the restore request: until the console's 'R' has
    // come, nothing of the file was read and no packet went out.
    bool AwaitsUploadReady() const;

    // The packet being sent.
    std::uint8_t m_packet = 0;
};
